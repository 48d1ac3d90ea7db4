// The game's navigation in the browser: Detour's mesh, queries and crowd from @recast-navigation/wasm,
// behind the few calls the game's Detour glue makes (src/platform/web/detour/Detour.cpp). Objects are
// known by small integer ids; 0 is none. Used by the page and by the node tests alike.

export function createNavigation(R) {
  const objects = [null];
  const keep = (o) => objects.push(o) - 1;
  const get = (id) => {
    const o = objects[id];
    if (!o) throw new Error(`navigation: no object ${id}`);
    return o;
  };
  const drop = (id) => {
    const o = objects[id];
    objects[id] = null;
    return o;
  };
  const detour = new R.Detour();
  const failed = (status) => detour.statusFailed(status);
  const filter = new R.dtQueryFilter();
  const moved = new R.Vec3(), visited = new R.UnsignedIntArray(), height = new R.FloatRef();
  const vec = (v) => [v.x, v.y, v.z];

  function agentParams(p) {
    const params = new R.dtCrowdAgentParams();
    params.radius = p[0];
    params.height = p[1];
    params.maxAcceleration = p[2];
    params.maxSpeed = p[3];
    params.collisionQueryRange = p[4];
    params.pathOptimizationRange = p[5];
    params.separationWeight = p[6];
    params.updateFlags = p[7];
    params.obstacleAvoidanceType = 0;
    params.queryFilterType = 0;
    return params;
  }

  // The agent block layout of Detour.cpp's AgentBlock.
  const kCorners = 4;
  const at = {active: 0, npos: 1, vel: 4, nvel: 7, dvel: 10, ncorners: 13, targetState: 14, cornerVerts: 15,
    cornerFlags: 15 + kCorners * 3, changed: 15 + kCorners * 4};

  // What the page did, for tests and figures: tiles taken into meshes, tiles the game asked to bake here.
  const stats = {tilesAdded: 0, tilesBaked: 0};

  // dtNavMeshCreateParams as the library's wasm32 build lays it out: the arrays are pointers the bindings
  // cannot set, so they are written into the struct at these byte offsets. The counts between them are
  // checked once through the bindings, so a library laid out otherwise is caught, not written over.
  const builder = new R.DetourNavMeshBuilder();
  const create = {verts: 0, polys: 8, polyFlags: 12, polyAreas: 16, detailMeshes: 28, detailVerts: 32, detailTris: 40,
    offMeshConVerts: 48, offMeshConUserID: 68};
  const counts = {vertCount: 4, polyCount: 20, nvp: 24, detailVertsCount: 36, detailTriCount: 44, offMeshConCount: 72,
    userId: 76, tileX: 80, tileY: 84, tileLayer: 88};
  let layoutChecked = false;
  function createParams() {
    const p = new R.dtNavMeshCreateParams();
    R.HEAPU8.fill(0, p.ptr, p.ptr + 140);  // every pointer null, every count zero (the struct is 140 bytes)
    if (!layoutChecked) {
      for (const [name, offset] of Object.entries(counts)) {
        p[name] = 0x1357;
        const ok = R.HEAP32[(p.ptr + offset) >> 2] === 0x1357;
        p[name] = 0;
        if (!ok) {
          R.destroy(p);
          throw new Error(`navigation: the library's tile parameters are not laid out as expected (${name})`);
        }
      }
      layoutChecked = true;
    }
    return p;
  }

  // Where the fields the game reads and writes sit in the library's agents: found once per crowd by
  // setting each through its binding on an agent not yet in use and seeing which bytes changed, so no
  // layout is assumed. Offsets are in bytes from the agent; `moved` pairs the game's block (floats) with
  // the agent's float index for the four vectors.
  function agentLayout(crowd, maxAgents) {
    const first = crowd.getAgent(0), last = crowd.getAgent(maxAgents - 1);
    const agent0 = first.ptr;
    const stride = (last.ptr - agent0) / (maxAgents - 1);
    // The first byte that changes when the field is set to a value other than its own; `size` rounds it
    // down to the field's start.
    const probe = (field, index, values, size) => {
      const args = index === undefined ? [] : [index];
      const current = first[`get_${field}`](...args);
      const value = values.find((v) => v !== current);
      const before = R.HEAPU8.slice(agent0, agent0 + stride);
      first[`set_${field}`](...args, value);
      const after = R.HEAPU8.subarray(agent0, agent0 + stride);
      let found = -1;
      for (let k = 0; k < stride && found < 0; ++k) if (before[k] !== after[k]) found = k;
      first[`set_${field}`](...args, current);
      if (found < 0) throw new Error(`navigation: cannot find the crowd agent's ${field}`);
      return found - (found % size);
    };
    const vector = (name) => probe(name, 0, [1234.5, -987.25], 4) >> 2;
    const layout = {
      agent0, stride,
      active: probe('active', undefined, [true, false], 1),
      ncorners: probe('ncorners', undefined, [3, 2], 4),
      targetState: probe('targetState', undefined, [5, 4], 1),
      cornerVerts: probe('cornerVerts', 0, [1234.5, -987.25], 4),
      cornerFlags: probe('cornerFlags', 0, [7, 6], 1),
      moved: ['npos', 'vel', 'nvel', 'dvel'].map((name) => [at[name], vector(name)]),
    };
    if (!Number.isInteger(stride) || stride % 4 || agent0 % 4) throw new Error('navigation: unexpected crowd agent layout');
    // The corridor (dtPathCorridor: the position, the target, then the path's buffer, length and room),
    // checked through its own reset on the unused agent.
    const corridor = first.get_corridor();
    layout.corridor = corridor.ptr - agent0;
    corridor.reset(0x2468ace, [1234.5, -987.25, 55.5]);
    const c = corridor.ptr;
    const ok = R.HEAPF32[c >> 2] === 1234.5 && R.HEAPF32[(c >> 2) + 2] === 55.5 && R.HEAP32[(c + 28) >> 2] === 1 &&
        R.HEAPU32[R.HEAPU32[(c + 24) >> 2] >> 2] === 0x2468ace;
    corridor.reset(0, [0, 0, 0]);
    if (!ok || layout.corridor < 0 || layout.corridor >= stride) throw new Error('navigation: unexpected corridor layout');
    return layout;
  }

  // Detour's dtMergeCorridorStartMoved: the path's front replaced by the polygons visited on the way to
  // the furthest one the path and the visit share; the new length.
  function mergeStartMoved(path, npath, maxPath, seen) {
    let furthestPath = -1, furthestVisited = -1;
    for (let i = npath - 1; i >= 0 && furthestPath < 0; --i)
      for (let j = seen.length - 1; j >= 0; --j)
        if (path[i] === seen[j]) [furthestPath, furthestVisited] = [i, j];
    if (furthestPath < 0) return npath;
    const req = seen.length - furthestVisited;
    const orig = Math.min(furthestPath + 1, npath);
    let size = Math.max(0, npath - orig);
    if (req + size > maxPath) size = maxPath - req;
    if (size > 0) path.copyWithin(req, orig, orig + size);
    for (let i = 0; i < req; ++i) path[i] = seen[seen.length - 1 - i];
    return req + size;
  }

  return {
    stats,
    meshInit(orig, tileWidth, tileHeight, maxTiles, maxPolys) {
      const params = new R.dtNavMeshParams();
      for (let i = 0; i < 3; ++i) params.set_orig(i, orig[i]);
      params.tileWidth = tileWidth;
      params.tileHeight = tileHeight;
      params.maxTiles = maxTiles;
      params.maxPolys = maxPolys;
      const mesh = new R.NavMesh();
      const ok = mesh.initTiled(params);
      R.destroy(params);
      return ok ? keep({mesh, queries: []}) : 0;
    },
    meshFree(id) {
      const m = drop(id);
      if (m) m.mesh.destroy();
    },
    // The mesh owns the tile's copy from here on (freed when the tile is removed).
    meshAddTile(id, bytes) {
      const data = new R.UnsignedCharArray();
      data.resize(bytes.length);
      R.HEAPU8.set(bytes, data.getDataPointer());
      const ref = new R.UnsignedIntRef();
      const status = get(id).mesh.addTile(data, R.DT_TILE_FREE_DATA, 0, ref);
      if (failed(status)) {
        R.destroy(data);
        return 0;
      }
      ++stats.tilesAdded;
      return ref.value;
    },
    meshRemoveTile(id, ref) {
      return failed(get(id).mesh.removeTile(ref).status) ? 0 : 1;
    },
    meshTileRefAt(id, x, y, layer) {
      return get(id).mesh.getTileRefAt(x, y, layer);
    },

    queryInit(meshId, maxNodes) {
      const query = new R.NavMeshQuery();
      if (failed(query.init(get(meshId).mesh, maxNodes))) return 0;
      return keep(query);
    },
    queryFree(id) {
      const q = drop(id);
      if (q) q.destroy();
    },
    queryNearest(id, center, halfExtents) {
      const ref = new R.UnsignedIntRef();
      const point = new R.Vec3();
      const over = new R.BoolRef();
      const status = get(id).findNearestPoly(center, halfExtents, filter, ref, point, over);
      const out = {status, ref: ref.value, point: vec(point)};
      R.destroy(ref), R.destroy(point), R.destroy(over);
      return out;
    },
    queryFindPath(id, startRef, endRef, start, end, maxPath) {
      const path = new R.UnsignedIntArray();
      path.resize(maxPath);
      const status = get(id).findPath(startRef, endRef, start, end, filter, path, maxPath);
      const n = Math.min(path.size, maxPath);
      const polys = new Uint32Array(n);
      for (let i = 0; i < n; ++i) polys[i] = path.get(i);
      path.free(), R.destroy(path);
      return {status, path: polys};
    },
    queryClosestOnPoly(id, ref, pos) {
      const closest = new R.Vec3();
      const over = new R.BoolRef();
      const status = get(id).closestPointOnPoly(ref, pos, closest, over);
      const out = {status, point: vec(closest)};
      R.destroy(closest), R.destroy(over);
      return out;
    },
    queryStraightPath(id, start, end, polys, maxCorners, options) {
      const path = new R.UnsignedIntArray();
      path.resize(polys.length);
      for (let i = 0; i < polys.length; ++i) path.set(i, polys[i]);
      const corners = new R.FloatArray();
      corners.resize(maxCorners * 3);
      const flags = new R.UnsignedCharArray();
      flags.resize(maxCorners);
      const refs = new R.UnsignedIntArray();
      refs.resize(maxCorners);
      const count = new R.IntRef();
      const status = get(id).findStraightPath(start, end, path, corners, flags, refs, count, maxCorners, options);
      const n = count.value;
      const out = {status, corners: new Float32Array(n * 3), flags: new Uint8Array(n), refs: new Uint32Array(n)};
      for (let i = 0; i < n * 3; ++i) out.corners[i] = corners.get(i);
      for (let i = 0; i < n; ++i) {
        out.flags[i] = flags.get(i);
        out.refs[i] = refs.get(i);
      }
      for (const a of [path, corners, flags, refs]) a.free(), R.destroy(a);
      R.destroy(count);
      return out;
    },

    crowdInit(meshId, maxAgents, maxRadius) {
      const crowd = detour.allocCrowd();
      if (!crowd.init(maxAgents, maxRadius, get(meshId).mesh.getNavMesh())) {
        detour.freeCrowd(crowd);
        return 0;
      }
      return keep({crowd, layout: agentLayout(crowd, maxAgents)});
    },
    // Detour's dtPathCorridor::movePosition on the library's agent `idx`, which its bindings lack: the
    // corridor's position moves along the mesh toward `to` (as far as the walls let it), the polygons
    // crossed join the front of its path, and the position sits on the mesh's height there. Returns the
    // new position, or null when the move fails (the corridor stays as it was).
    corridorMove(id, queryId, idx, to) {
      const L = get(id).layout;
      const query = get(queryId);
      const c = L.agent0 + idx * L.stride + L.corridor;
      const path = R.HEAPU32[(c + 24) >> 2], npath = R.HEAP32[(c + 28) >> 2], maxPath = R.HEAP32[(c + 32) >> 2];
      if (npath <= 0) return null;
      const from = Array.from(R.HEAPF32.subarray(c >> 2, (c >> 2) + 3));
      const status = query.moveAlongSurface(R.HEAPU32[path >> 2], from, to, filter, moved, visited, 16);
      if (failed(status)) return null;
      const seen = Array.from({length: visited.size}, (_, i) => visited.get(i));
      const refs = R.HEAPU32.subarray(path >> 2, (path >> 2) + maxPath);
      R.HEAP32[(c + 28) >> 2] = mergeStartMoved(refs, npath, maxPath, seen);
      const result = vec(moved);
      height.value = from[1];
      query.getPolyHeight(refs[0], result, height);
      result[1] = height.value;
      R.HEAPF32.set(result, c >> 2);
      return result;
    },
    // The library's own agent `idx` (its address in the library's memory), for tests.
    agentPointer(id, idx) {
      const L = get(id).layout;
      return L.agent0 + idx * L.stride;
    },
    crowdFree(id) {
      const c = drop(id);
      if (c) detour.freeCrowd(c.crowd);
    },
    crowdAvoidance(id, idx, v) {
      const p = new R.dtObstacleAvoidanceParams();
      [p.velBias, p.weightDesVel, p.weightCurVel, p.weightSide, p.weightToi, p.horizTime] = v;
      [p.gridSize, p.adaptiveDivs, p.adaptiveRings, p.adaptiveDepth] = [v[6], v[7], v[8], v[9]];
      get(id).crowd.setObstacleAvoidanceParams(idx, p);
      R.destroy(p);
    },
    crowdAdd(id, pos, p) {
      const params = agentParams(p);
      const idx = get(id).crowd.addAgent(pos, params);
      R.destroy(params);
      return idx;
    },
    crowdParams(id, idx, p) {
      const params = agentParams(p);
      get(id).crowd.updateAgentParameters(idx, params);
      R.destroy(params);
    },
    crowdRemove(id, idx) {
      get(id).crowd.removeAgent(idx);
    },
    crowdRequest(id, idx, ref, pos) {
      return get(id).crowd.requestMoveTarget(idx, ref, pos) ? 1 : 0;
    },
    crowdReset(id, idx) {
      return get(id).crowd.resetMoveTarget(idx) ? 1 : 0;
    },
    // Agents' blocks in `heap` (floats) from `base`, `stride` floats each: what the game changed goes in
    // before the update, the agents' states come back after it. Both ways are copies between the two
    // modules' memories, straight into the library's agents (see agentLayout), not a call per field.
    crowdUpdate(id, dt, heap, base, count, stride) {
      const {crowd, layout: L} = get(id);
      let f32 = R.HEAPF32;
      for (let i = 0; i < count; ++i) {
        const b = base + i * stride;
        if (!heap[b + at.active] || !heap[b + at.changed]) continue;
        const a = (L.agent0 + i * L.stride) >> 2;
        for (const [from, to] of L.moved) f32.set(heap.subarray(b + from, b + from + 3), a + to);
      }
      crowd.update(dt, null);
      f32 = R.HEAPF32;  // the update may have grown the library's memory
      const u8 = R.HEAPU8, i32 = R.HEAP32;
      for (let i = 0; i < count; ++i) {
        const b = base + i * stride;
        const a = L.agent0 + i * L.stride;
        const active = u8[a + L.active] !== 0;
        heap[b + at.active] = active ? 1 : 0;
        if (!active) continue;
        for (const [to, from] of L.moved) heap.set(f32.subarray((a >> 2) + from, (a >> 2) + from + 3), b + to);
        const n = Math.min(i32[(a + L.ncorners) >> 2], kCorners);
        heap[b + at.ncorners] = n;
        heap[b + at.targetState] = u8[a + L.targetState];
        heap.set(f32.subarray((a + L.cornerVerts) >> 2, ((a + L.cornerVerts) >> 2) + n * 3), b + at.cornerVerts);
        for (let c = 0; c < n; ++c) heap[b + at.cornerFlags + c] = u8[a + L.cornerFlags + c];
      }
    },

    // A tile's Detour data from the polygons the game's Recast made (dtCreateNavMeshData's inputs:
    // `header` holds bmin, bmax, walkable height, radius and climb, cs, ch, tile x and y, and whether to
    // build the tree), or null when it cannot be made. The game bakes a tile in the page whenever the
    // shipped bake lacks it: a level changed since, or an obstacle switched off in play.
    createTileData(header, verts, nverts, polys, polyFlags, polyAreas, npolys, nvp, detailMeshes, detailVerts,
        ndetailVerts, detailTris, ndetailTris) {
      ++stats.tilesBaked;
      const p = createParams();
      const arrays = [];
      const put = (offset, typed) => {
        const at = R._malloc(Math.max(typed.byteLength, 4));
        R.HEAPU8.set(new Uint8Array(typed.buffer, typed.byteOffset, typed.byteLength), at);
        arrays.push(at);
        R.HEAPU32[(p.ptr + offset) >> 2] = at;
      };
      try {
        put(create.verts, verts);
        put(create.polys, polys);
        put(create.polyFlags, polyFlags);
        put(create.polyAreas, polyAreas);
        put(create.detailMeshes, detailMeshes);
        put(create.detailVerts, detailVerts);
        put(create.detailTris, detailTris);
        p.vertCount = nverts;
        p.polyCount = npolys;
        p.nvp = nvp;
        p.detailVertsCount = ndetailVerts;
        p.detailTriCount = ndetailTris;
        p.offMeshConCount = 0;
        p.userId = 0;
        for (let k = 0; k < 3; ++k) p.set_bmin(k, header[k]), p.set_bmax(k, header[3 + k]);
        [p.walkableHeight, p.walkableRadius, p.walkableClimb, p.cs, p.ch] = header.subarray(6, 11);
        p.tileX = header[11];
        p.tileY = header[12];
        p.tileLayer = 0;
        p.buildBvTree = header[13] !== 0;
        const result = builder.createNavMeshData(p);
        const data = result.navMeshData;
        const bytes = result.success && data.size > 0 ? R.HEAPU8.slice(data.getDataPointer(), data.getDataPointer() + data.size) : null;
        data.free();
        R.destroy(data);
        return bytes;
      } finally {
        for (const at of arrays) R._free(at);
        R.destroy(p);
      }
    },
  };
}
