// The browser's navigation on the shipped level: the bake the page ships (levels/battle.navmesh) loaded
// into @recast-navigation/wasm through web/navigation.js must give the paths native Detour gave on the
// desktop (web/battle-paths.json, recorded by the desktop test ShippedLevelPathsTest). Heights are the
// desktop's ground heights, which the game puts on the corners after Detour: compared in x and z only.
// Then the page's own bake (the game's navigation built for wasm, build/web-build/bin/navigation-check)
// on the level's boxes, before and after the first fence opens, must give the desktop's paths too.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {existsSync, mkdtempSync, readFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';
import Recast from '@recast-navigation/wasm/wasm-compat';
import {createNavigation} from './navigation.js';

const here = dirname(fileURLToPath(import.meta.url));

// The kept bake's tiles (see NavBakeCache: magic, format, tile version, count, then key, size, bytes).
function readBake(path) {
  const buf = readFileSync(path);
  const dv = new DataView(buf.buffer, buf.byteOffset, buf.byteLength);
  assert.equal(buf.subarray(0, 8).toString('latin1'), 'CAMPNAVB', `${path} is not a kept bake`);
  const count = dv.getUint32(16, true);
  const tiles = [];
  let off = 20;
  for (let i = 0; i < count; ++i) {
    const size = dv.getUint32(off + 8, true);
    off += 12;
    if (size) tiles.push(buf.subarray(off, off + size));
    off += size;
  }
  return tiles;
}

// The mesh's grid from the tiles' headers: each tile's bounds start at the origin plus its place.
function gridOf(tiles) {
  const header = (t) => {
    const dv = new DataView(t.buffer, t.byteOffset, t.byteLength);
    return {x: dv.getInt32(8, true), y: dv.getInt32(12, true), bmin: [0, 1, 2].map((k) => dv.getFloat32(72 + 4 * k, true)),
      bmax: [0, 1, 2].map((k) => dv.getFloat32(84 + 4 * k, true))};
  };
  const hs = tiles.map(header);
  const first = hs[0];
  const width = first.bmax[0] - first.bmin[0];
  const tilesX = Math.max(...hs.map((h) => h.x)) + 1;
  const tilesZ = Math.max(...hs.map((h) => h.y)) + 1;
  const maxTiles = tilesX * tilesZ;
  const tileBits = Math.ceil(Math.log2(maxTiles));
  return {orig: [first.bmin[0] - first.x * width, first.bmin[1], first.bmin[2] - first.y * width], width, maxTiles,
    maxPolys: 1 << (22 - tileBits)};
}

// The shipped bake loaded into the library as the page loads it: the mesh and a query over it.
function shippedMesh(nav) {
  const tiles = readBake(join(here, '..', 'levels', 'battle.navmesh'));
  const grid = gridOf(tiles);
  const mesh = nav.meshInit(grid.orig, grid.width, grid.width, grid.maxTiles, grid.maxPolys);
  for (const t of tiles) nav.meshAddTile(mesh, t);
  return {mesh, query: nav.queryInit(mesh, 4096)};
}

// The game's CalculatePath: nearest polygons, the polygon path, the corners.
function calculatePath(nav, query, from, to) {
  const ext = [2, 4, 2];
  const start = nav.queryNearest(query, from, ext);
  const end = nav.queryNearest(query, to, ext);
  if (!start.ref || !end.ref) return {status: 'invalid', corners: []};
  const found = nav.queryFindPath(query, start.ref, end.ref, start.point, end.point, 256);
  if ((found.status & 0x80000000) || found.path.length === 0) return {status: 'invalid', corners: []};
  let last = end.point;
  const lastPoly = found.path[found.path.length - 1];
  if (lastPoly !== end.ref) last = nav.queryClosestOnPoly(query, lastPoly, end.point).point;
  const straight = nav.queryStraightPath(query, start.point, last, found.path, 256, 0);
  const corners = [];
  for (let i = 0; i < straight.flags.length; ++i) corners.push(Array.from(straight.corners.subarray(i * 3, i * 3 + 3)));
  const partial = lastPoly !== end.ref || (found.status & 0x40);  // DT_PARTIAL_RESULT
  return {status: partial ? 'partial' : 'complete', corners};
}

const answersFile = join(here, 'battle-paths.json');
const answers = JSON.parse(readFileSync(answersFile, 'utf8'));

function assertSamePath(got, want, what) {
  assert.equal(got.status, want.status, what);
  assert.equal(got.corners.length, want.corners.length, `${what}: corners`);
  got.corners.forEach((c, i) => {
    assert.ok(Math.abs(c[0] - want.corners[i][0]) < 1e-4 && Math.abs(c[2] - want.corners[i][2]) < 1e-4,
        `${what}: corner ${i} at ${c}, the desktop's at ${want.corners[i]}`);
  });
}

test('paths on the shipped bake are the desktop\'s', async () => {
  const tiles = readBake(join(here, '..', 'levels', 'battle.navmesh'));
  const nav = createNavigation(await Recast());
  const grid = gridOf(tiles);
  const mesh = nav.meshInit(grid.orig, grid.width, grid.width, grid.maxTiles, grid.maxPolys);
  assert.ok(mesh, 'the mesh takes the grid');
  for (const t of tiles) assert.ok(nav.meshAddTile(mesh, t), 'every tile of the bake goes in');
  const query = nav.queryInit(mesh, 4096);
  let complete = 0;
  for (const want of answers.paths) {
    const got = calculatePath(nav, query, want.from, want.to);
    assertSamePath(got, want, `${want.from} -> ${want.to}`);
    if (got.status === 'complete') ++complete;
  }
  assert.ok(complete > 10, `${complete} whole paths`);
});

// The crowd's agents go to and from the game as blocks of floats (Detour.cpp's AgentBlock) copied
// straight between the two memories: what the game wrote must reach the library's agents, and what comes
// back must be the agents as the library's own bindings read them.
test('the crowd\'s agents cross to the game and back as the library holds them', async () => {
  const R = await Recast();
  const nav = createNavigation(R);
  const {mesh, query} = shippedMesh(nav);
  const crowd = nav.crowdInit(mesh, 8, 2);
  assert.ok(crowd, 'the crowd is made');
  nav.crowdAvoidance(crowd, 0, [0.5, 2, 0.75, 0.75, 2.5, 2.5, 33, 5, 2, 2]);
  const params = [0.5, 2, 8, 3.5, 6, 15, 2, 1 | 2 | 4 | 8 | 16];
  const stride = 32;  // floats per block, as Detour.cpp's AgentBlock
  const heap = new Float32Array(8 * stride + 4);
  const base = 4;  // the blocks need not start at the array's start
  const starts = [[0, 0, 0], [10, 0, -30], [-10, 0, -30]];
  const idx = starts.map((p) => nav.crowdAdd(crowd, nav.queryNearest(query, p, [2, 4, 2]).point, params));
  assert.deepEqual(idx, [0, 1, 2]);
  for (const i of idx) {
    const goal = nav.queryNearest(query, [5, 0, -60], [2, 4, 2]);
    assert.equal(nav.crowdRequest(crowd, i, goal.ref, goal.point), 1);
  }
  const agent = (i) => R.wrapPointer(nav.agentPointer(crowd, i), R.dtCrowdAgent);
  const vec = (a, name) => [0, 1, 2].map((k) => a[`get_${name}`](k));
  for (let step = 0; step < 60; ++step) nav.crowdUpdate(crowd, 1 / 60, heap, base, 8, stride);
  for (const i of idx) {
    const b = base + i * stride;
    const a = agent(i);
    assert.equal(heap[b], 1, `agent ${i} is active`);
    assert.deepEqual(Array.from(heap.subarray(b + 1, b + 4)), vec(a, 'npos'), `agent ${i}: position`);
    assert.deepEqual(Array.from(heap.subarray(b + 4, b + 7)), vec(a, 'vel'), `agent ${i}: velocity`);
    assert.deepEqual(Array.from(heap.subarray(b + 10, b + 13)), vec(a, 'dvel'), `agent ${i}: desired velocity`);
    assert.equal(heap[b + 13], a.get_ncorners(), `agent ${i}: corners`);
    assert.equal(heap[b + 14], a.get_targetState(), `agent ${i}: target state`);
    for (let c = 0; c < a.get_ncorners() * 3; ++c) assert.equal(heap[b + 15 + c], a.get_cornerVerts(c));
    for (let c = 0; c < a.get_ncorners(); ++c) assert.equal(heap[b + 27 + c], a.get_cornerFlags(c));
    assert.ok(Math.hypot(...vec(a, 'vel')) > 1, `agent ${i} walks`);
  }
  assert.equal(heap[base + 3 * stride], 0, 'an agent never added is not active');
  // The game moves agent 1 (marked changed); agent 2 it leaves alone, whatever its block says.
  const moved = [heap[base + stride + 1] + 0.5, heap[base + stride + 2], heap[base + stride + 3]];
  heap.set(moved, base + stride + 1);
  heap[base + stride + 31] = 1;
  heap.set([0, 0, 0], base + 2 * stride + 4);
  const before = vec(agent(2), 'vel');
  nav.crowdUpdate(crowd, 1e-6, heap, base, 8, stride);
  assert.ok(Math.abs(vec(agent(1), 'npos')[0] - moved[0]) < 0.01, 'the move reached the library');
  assert.ok(Math.hypot(...vec(agent(2), 'vel')) > 0.5 * Math.hypot(...before), 'an unchanged block is not written');
});

// Tiles the page bakes itself: every tile of the level (no kept bake beside these boxes), then the tiles
// under the first fence again once it is switched off, as when it opens in play.
const check = process.env.CAMP_NAVIGATION_CHECK || join(here, '..', 'build', 'web-build', 'bin', 'navigation-check.mjs');
test('the page\'s own bake gives the desktop\'s paths, through an opened fence too', {skip: !existsSync(check) &&
    `no ${check}: scripts/web.sh builds it`}, async () => {
  const nav = createNavigation(await Recast());
  const errors = [];
  const {default: start} = await import(check);
  const game = await start({campNav: nav, printErr: (l) => errors.push(l)});
  const outFile = join(mkdtempSync(join(tmpdir(), 'camp-navigation-')), 'paths.json');
  const rc = game.callMain([join(here, 'battle-navigation'), 'Battle Navigation', answersFile, outFile]);
  assert.equal(rc, 0, errors.join('\n'));
  const out = JSON.parse(readFileSync(outFile, 'utf8'));
  assert.ok(nav.stats.tilesBaked > 400, `the page baked the level's tiles (${nav.stats.tilesBaked})`);
  assert.ok(!errors.some((l) => /error|cannot/i.test(l)), errors.join('\n'));
  answers.paths.forEach((want, i) => assertSamePath(out.paths[i], want, `${want.from} -> ${want.to}`));
  assert.ok(out.tilesBaked > 0, 'the open fence\'s tiles were baked again');
  answers.openedFence.paths.forEach((want, i) =>
    assertSamePath(out.openedFence[i], want, `through the open fence: ${want.from} -> ${want.to}`));
});

// The game's moves of an agent (Detour's corridor.movePosition, which the library does not bind): along
// the mesh, stopped by walls, the corridor's path following.
test('an agent moved by the game moves its corridor along the mesh', async () => {
  const R = await Recast();
  const nav = createNavigation(R);
  const {mesh, query} = shippedMesh(nav);
  const crowd = nav.crowdInit(mesh, 4, 2);
  const start = nav.queryNearest(query, [0, 0, 0], [2, 4, 2]).point;
  const idx = nav.crowdAdd(crowd, start, [0.5, 2, 8, 3.5, 6, 15, 2, 31]);
  const corridorAt = () => {
    const c = nav.agentPointer(crowd, idx) + R.wrapPointer(nav.agentPointer(crowd, 0), R.dtCrowdAgent).get_corridor().ptr -
        nav.agentPointer(crowd, 0);
    return {pos: Array.from(R.HEAPF32.subarray(c >> 2, (c >> 2) + 3)), first: R.HEAPU32[R.HEAPU32[(c + 24) >> 2] >> 2]};
  };
  // A short step inside the camp: it gets there, and the path starts on the polygon it stands on.
  const step = nav.corridorMove(crowd, query, idx, [start[0] + 2, start[1], start[2] + 1]);
  assert.ok(step && Math.abs(step[0] - (start[0] + 2)) < 1e-3 && Math.abs(step[2] - (start[2] + 1)) < 1e-3, `${step}`);
  assert.deepEqual(corridorAt().pos, step);
  assert.equal(corridorAt().first, nav.queryNearest(query, step, [0.1, 2, 0.1]).ref);
  // Toward the camp's west wall (x = -15, half a metre thick, the mesh kept an agent's radius off it):
  // it stops short of the wall, never through it.
  const blocked = nav.corridorMove(crowd, query, idx, [-25, start[1], step[2]]);
  assert.ok(blocked && blocked[0] > -15 && blocked[0] < -13, `stopped at ${blocked}`);
  assert.ok(Math.abs(blocked[2] - step[2]) < 0.5, `${blocked}`);
});
