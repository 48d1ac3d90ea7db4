// The browser's navigation on the shipped level: the bake the page ships (levels/battle.navmesh) loaded
// into @recast-navigation/wasm through web/navigation.js must give the paths native Detour gave on the
// desktop (web/battle-paths.json, recorded by the desktop test ShippedLevelPathsTest). Heights are the
// desktop's ground heights, which the game puts on the corners after Detour: compared in x and z only.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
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

test('paths on the shipped bake are the desktop\'s', async () => {
  const answers = JSON.parse(readFileSync(join(here, 'battle-paths.json'), 'utf8'));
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
    const what = `${want.from} -> ${want.to}`;
    assert.equal(got.status, want.status, what);
    assert.equal(got.corners.length, want.corners.length, `${what}: corners`);
    got.corners.forEach((c, i) => {
      assert.ok(Math.abs(c[0] - want.corners[i][0]) < 1e-4 && Math.abs(c[2] - want.corners[i][2]) < 1e-4,
          `${what}: corner ${i} at ${c}, the desktop's at ${want.corners[i]}`);
    });
    if (got.status === 'complete') ++complete;
  }
  assert.ok(complete > 10, `${complete} whole paths`);
});
