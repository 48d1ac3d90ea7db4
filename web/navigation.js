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
  const stats = {tilesAdded: 0, tilesToBake: 0};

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
      return keep(crowd);
    },
    crowdFree(id) {
      const c = drop(id);
      if (c) detour.freeCrowd(c);
    },
    crowdAvoidance(id, idx, v) {
      const p = new R.dtObstacleAvoidanceParams();
      [p.velBias, p.weightDesVel, p.weightCurVel, p.weightSide, p.weightToi, p.horizTime] = v;
      [p.gridSize, p.adaptiveDivs, p.adaptiveRings, p.adaptiveDepth] = [v[6], v[7], v[8], v[9]];
      get(id).setObstacleAvoidanceParams(idx, p);
      R.destroy(p);
    },
    crowdAdd(id, pos, p) {
      const params = agentParams(p);
      const idx = get(id).addAgent(pos, params);
      R.destroy(params);
      return idx;
    },
    crowdParams(id, idx, p) {
      const params = agentParams(p);
      get(id).updateAgentParameters(idx, params);
      R.destroy(params);
    },
    crowdRemove(id, idx) {
      get(id).removeAgent(idx);
    },
    crowdRequest(id, idx, ref, pos) {
      return get(id).requestMoveTarget(idx, ref, pos) ? 1 : 0;
    },
    crowdReset(id, idx) {
      return get(id).resetMoveTarget(idx) ? 1 : 0;
    },
    // Agents' blocks in `heap` (floats) from `base`, `stride` floats each: what the game changed goes in
    // before the update, the agents' states come back after it.
    crowdUpdate(id, dt, heap, base, count, stride) {
      const crowd = get(id);
      for (let i = 0; i < count; ++i) {
        const b = base + i * stride;
        if (!heap[b + at.active] || !heap[b + at.changed]) continue;
        const ag = crowd.getEditableAgent(i);
        for (let k = 0; k < 3; ++k) {
          ag.set_npos(k, heap[b + at.npos + k]);
          ag.set_vel(k, heap[b + at.vel + k]);
          ag.set_nvel(k, heap[b + at.nvel + k]);
          ag.set_dvel(k, heap[b + at.dvel + k]);
        }
      }
      crowd.update(dt, null);
      for (let i = 0; i < count; ++i) {
        const b = base + i * stride;
        const ag = crowd.getAgent(i);
        const active = ag.get_active();
        heap[b + at.active] = active ? 1 : 0;
        if (!active) continue;
        for (let k = 0; k < 3; ++k) {
          heap[b + at.npos + k] = ag.get_npos(k);
          heap[b + at.vel + k] = ag.get_vel(k);
          heap[b + at.nvel + k] = ag.get_nvel(k);
          heap[b + at.dvel + k] = ag.get_dvel(k);
        }
        const n = ag.get_ncorners();
        heap[b + at.ncorners] = n;
        heap[b + at.targetState] = ag.get_targetState();
        for (let c = 0; c < n * 3; ++c) heap[b + at.cornerVerts + c] = ag.get_cornerVerts(c);
        for (let c = 0; c < n; ++c) heap[b + at.cornerFlags + c] = ag.get_cornerFlags(c);
      }
    },

    // Baking a tile in the browser is not offered: the page ships the bake made on the desktop.
    createTileData() {
      ++stats.tilesToBake;
      return null;
    },
  };
}
