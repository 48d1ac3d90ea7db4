// Detour in the browser. No Detour source is at hand for a wasm build, but the page carries a wasm build
// of Recast and Detour for JavaScript (web/navigation.js over npm's @recast-navigation/wasm). This file
// defines the part of Detour's API the navigation code calls, on Detour's own headers, by handing each call
// to that script: the mesh, its queries and the crowd live there; the crowd's agents are copied here after
// each update and what the game changed in them goes back before the next. A tile the game bakes here
// (Recast runs in this module) is made into Detour data by the script as well.
#include <emscripten.h>

#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "DetourAlloc.h"
#include "DetourCommon.h"
#include "DetourCrowd.h"
#include "DetourNavMesh.h"
#include "DetourNavMeshBuilder.h"
#include "DetourNavMeshQuery.h"
#include "DetourPathCorridor.h"
#include "DetourPathQueue.h"

// ---- the script's side ----
// Each function below reaches Module.campNav (web/navigation.js); pointers are into this module's heap.

EM_JS(int, camp_nav_mesh_init,
      (const float* orig, float tileWidth, float tileHeight, int maxTiles, int maxPolys), {
          return Module.campNav.meshInit(
              [ HEAPF32[orig >> 2], HEAPF32[(orig >> 2) + 1], HEAPF32[(orig >> 2) + 2] ], tileWidth,
              tileHeight, maxTiles, maxPolys);
      });
EM_JS(void, camp_nav_mesh_free, (int mesh), { Module.campNav.meshFree(mesh); });
// `subarray` is a window on this module's heap, not a copy, so `data` must stay allocated for the
// length of the call. `>>> 0` turns JavaScript's signed 32-bit result back into an unsigned ref:
// -2147483648 becomes 2147483648.
EM_JS(unsigned, camp_nav_mesh_add_tile, (int mesh, const unsigned char* data, int size),
      { return Module.campNav.meshAddTile(mesh, HEAPU8.subarray(data, data + size)) >>> 0; });
EM_JS(int, camp_nav_mesh_remove_tile, (int mesh, unsigned ref),
      { return Module.campNav.meshRemoveTile(mesh, ref); });
EM_JS(unsigned, camp_nav_mesh_tile_ref_at, (int mesh, int x, int y, int layer),
      { return Module.campNav.meshTileRefAt(mesh, x, y, layer) >>> 0; });
EM_JS(int, camp_nav_query_init, (int mesh, int maxNodes),
      { return Module.campNav.queryInit(mesh, maxNodes); });
EM_JS(void, camp_nav_query_free, (int query), { Module.campNav.queryFree(query); });
// Float triples in and out: `io` holds the inputs and receives the outputs.
EM_JS(unsigned, camp_nav_query_nearest, (int query, float* io, unsigned* ref), {
    const f = io >> 2;
    const r = Module.campNav.queryNearest(query, [ HEAPF32[f], HEAPF32[f + 1], HEAPF32[f + 2] ],
                                          [ HEAPF32[f + 3], HEAPF32[f + 4], HEAPF32[f + 5] ]);
    HEAPU32[ref >> 2] = r.ref;
    HEAPF32.set(r.point, f + 6);
    return r.status >>> 0;
});
// `ends` is six floats, the start and then the end. As many refs are written to `path` as the
// script returns, so the buffer needs room for `maxPath` of them. Shifting by two turns a byte
// address into an index of a 4-byte array: address 4096 is element 1024.
EM_JS(unsigned, camp_nav_query_find_path,
      (int query, unsigned startRef, unsigned endRef, const float* ends, unsigned* path, int* count,
       int maxPath),
      {
          const f = ends >> 2;
          const r = Module.campNav.queryFindPath(query, startRef, endRef,
                                                 [ HEAPF32[f], HEAPF32[f + 1], HEAPF32[f + 2] ],
                                                 [ HEAPF32[f + 3], HEAPF32[f + 4], HEAPF32[f + 5] ], maxPath);
          HEAPU32.set(r.path, path >> 2);
          HEAP32[count >> 2] = r.path.length;
          return r.status >>> 0;
      });
// `io` is six floats: the position goes in at 0..2 and the closest point comes back at 3..5.
EM_JS(unsigned, camp_nav_query_closest_on_poly, (int query, unsigned ref, float* io), {
    const f = io >> 2;
    const r = Module.campNav.queryClosestOnPoly(query, ref, [ HEAPF32[f], HEAPF32[f + 1], HEAPF32[f + 2] ]);
    HEAPF32.set(r.point, f + 3);
    return r.status >>> 0;
});
// The number of flags decides how many corners there are, and the other two arrays are cut to it.
// With three flags, nine floats, three flag bytes and three refs are copied. `corners`, `flags`
// and `refs` may each be null and are then skipped; `count` is written regardless and may not be
// null.
EM_JS(unsigned, camp_nav_query_straight_path,
      (int query, const float* ends, const unsigned* path, int npath, float* corners, unsigned char* flags,
       unsigned* refs, int* count, int maxCorners, int options),
      {
          const f = ends >> 2;
          const r = Module.campNav.queryStraightPath(query, [ HEAPF32[f], HEAPF32[f + 1], HEAPF32[f + 2] ],
                                                     [ HEAPF32[f + 3], HEAPF32[f + 4], HEAPF32[f + 5] ],
                                                     HEAPU32.subarray(path >> 2, (path >> 2) + npath),
                                                     maxCorners, options);
          const n = r.flags.length;
          if (corners) HEAPF32.set(r.corners.subarray(0, n * 3), corners >> 2);
          if (flags) HEAPU8.set(r.flags, flags);
          if (refs) HEAPU32.set(r.refs.subarray(0, n), refs >> 2);
          HEAP32[count >> 2] = n;
          return r.status >>> 0;
      });
EM_JS(int, camp_nav_crowd_init, (int mesh, int maxAgents, float maxRadius),
      { return Module.campNav.crowdInit(mesh, maxAgents, maxRadius); });
EM_JS(void, camp_nav_crowd_free, (int crowd), { Module.campNav.crowdFree(crowd); });
// Parameters go as float arrays; the layouts are the ones Params() and Avoidance() below write.
EM_JS(void, camp_nav_crowd_avoidance, (int crowd, int idx, const float* p, int n),
      { Module.campNav.crowdAvoidance(crowd, idx, HEAPF32.slice(p >> 2, (p >> 2) + n)); });
// `slice` copies the parameters out of the heap, where the position is read float by float. The
// result is the agent's index, which dtCrowd::addAgent checks before using it.
EM_JS(int, camp_nav_crowd_add, (int crowd, const float* pos, const float* p, int n), {
    return Module.campNav.crowdAdd(crowd,
                                   [ HEAPF32[pos >> 2], HEAPF32[(pos >> 2) + 1], HEAPF32[(pos >> 2) + 2] ],
                                   HEAPF32.slice(p >> 2, (p >> 2) + n));
});
EM_JS(void, camp_nav_crowd_params, (int crowd, int idx, const float* p, int n),
      { Module.campNav.crowdParams(crowd, idx, HEAPF32.slice(p >> 2, (p >> 2) + n)); });
EM_JS(void, camp_nav_crowd_remove, (int crowd, int idx), { Module.campNav.crowdRemove(crowd, idx); });
EM_JS(int, camp_nav_crowd_request, (int crowd, int idx, unsigned ref, const float* pos), {
    return Module.campNav.crowdRequest(
        crowd, idx, ref, [ HEAPF32[pos >> 2], HEAPF32[(pos >> 2) + 1], HEAPF32[(pos >> 2) + 2] ]);
});
EM_JS(int, camp_nav_crowd_reset, (int crowd, int idx), { return Module.campNav.crowdReset(crowd, idx); });
// The agents' states go both ways through one block of floats per agent (see AgentBlock).
EM_JS(void, camp_nav_crowd_update, (int crowd, float dt, float* blocks, int count, int stride),
      { Module.campNav.crowdUpdate(crowd, dt, HEAPF32, blocks >> 2, count, stride); });
// The corridor of agent `idx` moved toward io[0..2]; the position it reaches in io[0..2].
EM_JS(int, camp_nav_corridor_move, (int crowd, int query, int idx, float* io), {
    const f = io >> 2;
    const r = Module.campNav.corridorMove(crowd, query, idx, [ HEAPF32[f], HEAPF32[f + 1], HEAPF32[f + 2] ]);
    if (!r) return 0;
    HEAPF32.set(r, f);
    return 1;
});
// Returns the tile's size in bytes, or 0 on failure, when `out` is left as it was. The array
// lengths follow Recast's layout: each polygon takes `nvp` * 2 shorts (its vertices, then its
// neighbours), so ten polygons of six take 120. Each detail mesh takes four integers and each
// detail triangle four bytes.
EM_JS(int, camp_nav_create_tile,
      (const float* header, const unsigned short* verts, int nverts, const unsigned short* polys,
       const unsigned short* polyFlags, const unsigned char* polyAreas, int npolys, int nvp,
       const unsigned* detailMeshes, const float* detailVerts, int ndetailVerts,
       const unsigned char* detailTris, int ndetailTris, unsigned char** out),
      {
          let bytes = null;
          try {
            // The 14 is the length of the header array that dtCreateNavMeshData fills below; a
            // value added there must be added here and in the script too.
            bytes = Module.campNav.createTileData(
              HEAPF32.slice(header >> 2, (header >> 2) + 14),
              HEAPU16.slice(verts >> 1, (verts >> 1) + nverts * 3), nverts,
              HEAPU16.slice(polys >> 1, (polys >> 1) + npolys * nvp * 2),
              HEAPU16.slice(polyFlags >> 1, (polyFlags >> 1) + npolys),
              HEAPU8.slice(polyAreas, polyAreas + npolys), npolys, nvp,
              HEAPU32.slice(detailMeshes >> 2, (detailMeshes >> 2) + npolys * 4),
              HEAPF32.slice(detailVerts >> 2, (detailVerts >> 2) + ndetailVerts * 3), ndetailVerts,
              HEAPU8.slice(detailTris, detailTris + ndetailTris * 4), ndetailTris);
          } catch (e) {
            // The exception ends here: `bytes` stays null, the function returns 0, and the caller
            // sees an ordinary failure to build the tile instead of a JavaScript error passing
            // through the C++ frames.
            console.error('navigation: cannot bake a tile in the page (' + e.message + ')');
          }
          if (!bytes) return 0;
          const p = _malloc(bytes.length);
          HEAPU8.set(bytes, p);
          HEAPU32[out >> 2] = p;
          return bytes.length;
      });

namespace {

// What the script knows each object by.
std::unordered_map<const void*, int>& Ids() {
    // Made on the first call, so the map is ready even if a static initialiser elsewhere needs it
    // first.
    static std::unordered_map<const void*, int> ids;
    return ids;
}
// 0 means the script has no such object. The init functions register only ids above 0, so it
// cannot be mistaken for a real one, and the destructors use it to skip the script's free.
int IdOf(const void* object) {
    auto it = Ids().find(object);
    return it == Ids().end() ? 0 : it->second;
}

// One agent's state, as floats: what the game may change (npos, vel, nvel, dvel) and what the update
// tells (those, the corners, the states).
struct AgentBlock {
    // Every field is a float, so there is no padding and the blocks can be read as one flat float
    // array. The order is shared with the script. npos to dvel must also stay next to each other,
    // because dtCrowd::update compares them as one run of twelve floats.
    float active;
    float npos[3], vel[3], nvel[3], dvel[3];
    float ncorners;
    float targetState;
    float cornerVerts[DT_CROWDAGENT_MAX_CORNERS * 3];
    float cornerFlags[DT_CROWDAGENT_MAX_CORNERS];
    float changed;  // set here when the game moved the agent or changed its velocities
};
// The stride from one agent's block to the next, counted in floats. With four corners per agent it
// is 1 + 12 + 1 + 1 + 12 + 4 + 1 = 32.
constexpr int kBlockFloats = static_cast<int>(sizeof(AgentBlock) / sizeof(float));

constexpr int kParamFloats = 8;
void Params(const dtCrowdAgentParams& p, float* out) {
    // The order is the contract with the script, which receives bare floats without names. The
    // flags survive the conversion, since a float holds whole numbers exactly up to 16777216.
    const float v[kParamFloats] = {p.radius,
                                   p.height,
                                   p.maxAcceleration,
                                   p.maxSpeed,
                                   p.collisionQueryRange,
                                   p.pathOptimizationRange,
                                   p.separationWeight,
                                   static_cast<float>(p.updateFlags)};
    std::memcpy(out, v, sizeof v);
}

// What the crowd keeps here besides its agents.
struct CrowdShadow {
    // The buffer handed to the script in each update and filled by it. All three vectors have one
    // entry per agent slot, under the same index as in `m_agents`.
    std::vector<AgentBlock> blocks;
    std::vector<AgentBlock> written;  // the agents as last copied in, to see what the game changed
    // The parameters the script last had for each agent: the game sets them on every step, and they
    // seldom change.
    std::vector<std::array<float, kParamFloats>> params;
};
std::unordered_map<const dtCrowd*, CrowdShadow>& Shadows() {
    static std::unordered_map<const dtCrowd*, CrowdShadow> shadows;
    return shadows;
}

// Each crowd's agents, to tell whose agent a corridor belongs to.
struct AgentRange {
    // An entry is added once a crowd's init has succeeded and taken out by its destructor. `first`
    // is the start of the crowd's `m_agents`, so that array must not move while the entry exists.
    const dtCrowd* crowd;
    const dtCrowdAgent* first;
    int count;
};
std::vector<AgentRange>& AgentRanges() {
    static std::vector<AgentRange> ranges;
    return ranges;
}

}  // namespace

// ---- allocation ----

void* dtAlloc(size_t size, dtAllocHint) {
    // Must stay the same heap as the `_malloc` in camp_nav_create_tile, because dtFree also
    // releases the tile data made there.
    return std::malloc(size);
}
void dtFree(void* ptr) {
    std::free(ptr);
}

// ---- the mesh ----

dtNavMesh::dtNavMesh()
    : m_tileWidth(0),
      m_tileHeight(0),
      m_maxTiles(0),
      m_tileLutSize(0),
      m_tileLutMask(0),
      m_posLookup(nullptr),
      m_nextFree(nullptr),
      m_tiles(nullptr),
      m_saltBits(0),
      m_tileBits(0),
      m_polyBits(0) {
    std::memset(&m_params, 0, sizeof m_params);
    std::memset(m_orig, 0, sizeof m_orig);
}

dtNavMesh::~dtNavMesh() {
    // Only data added with DT_TILE_FREE_DATA belongs to the mesh; any other tile's bytes are still
    // the caller's to free.
    for (int i = 0; i < m_maxTiles; ++i)
        if (m_tiles[i].data && (m_tiles[i].flags & DT_TILE_FREE_DATA)) dtFree(m_tiles[i].data);
    std::free(m_tiles);
    if (int id = IdOf(this)) camp_nav_mesh_free(id);
    // A later object may be allocated at the same address, and with the entry left behind it would
    // be taken for this mesh under an id already freed.
    Ids().erase(this);
}

dtNavMesh* dtAllocNavMesh() {
    return new dtNavMesh;
}
void dtFreeNavMesh(dtNavMesh* mesh) {
    // The destructor has to run, since it is what releases the script's mesh; freeing the memory
    // alone would leave that one behind.
    delete mesh;
}

dtStatus dtNavMesh::init(const dtNavMeshParams* params) {
    m_params = *params;
    dtVcopy(m_orig, params->orig);
    m_tileWidth = params->tileWidth;
    m_tileHeight = params->tileHeight;
    m_maxTiles = params->maxTiles;
    // Zeroed memory matters here: a null `header` is how addTile recognises a free slot.
    m_tiles = static_cast<dtMeshTile*>(std::calloc(static_cast<size_t>(m_maxTiles), sizeof(dtMeshTile)));
    int id = camp_nav_mesh_init(params->orig, params->tileWidth, params->tileHeight, params->maxTiles,
                                params->maxPolys);
    if (!m_tiles || id <= 0) return DT_FAILURE;
    // Registered on success only, so a mesh whose init failed keeps id 0 and its destructor asks
    // nothing of the script.
    Ids()[this] = id;
    return DT_SUCCESS;
}

// The tiles are kept here too (for the mesh's fingerprint), each in the slot of its grid cell.
dtStatus dtNavMesh::addTile(unsigned char* data, int dataSize, int flags, dtTileRef, dtTileRef* result) {
    const auto* header = reinterpret_cast<const dtMeshHeader*>(data);
    // The size is tested first, so the magic number is not read from a buffer too short to hold a
    // header.
    if (dataSize < static_cast<int>(sizeof(dtMeshHeader)) || header->magic != DT_NAVMESH_MAGIC)
        return DT_FAILURE | DT_WRONG_MAGIC;
    // The script takes the tile before anything is recorded here. If it refuses, the table is
    // unchanged and `data` still belongs to the caller.
    dtTileRef ref = camp_nav_mesh_add_tile(IdOf(this), data, dataSize);
    if (!ref) return DT_FAILURE;
    // The tile goes into the first slot whose header is null, so its index depends on the order of
    // adding and removing, not on its x and y.
    for (int i = 0; i < m_maxTiles; ++i)
        if (!m_tiles[i].header) {
            dtMeshTile& t = m_tiles[i];
            // The header is the start of the same buffer, not a separate allocation: it is valid
            // just as long as `data` is.
            t.header = reinterpret_cast<dtMeshHeader*>(data);
            t.data = data;
            t.dataSize = dataSize;
            t.flags = flags;
            t.salt = static_cast<unsigned>(ref);  // the script's ref, to find the slot again
            break;
        }
    if (result) *result = ref;
    return DT_SUCCESS;
}

dtStatus dtNavMesh::removeTile(dtTileRef ref, unsigned char** data, int* dataSize) {
    // The script removes its tile first; if it does not know the ref, the slot and its data here
    // stay as they are.
    if (!camp_nav_mesh_remove_tile(IdOf(this), static_cast<unsigned>(ref))) return DT_FAILURE;
    for (int i = 0; i < m_maxTiles; ++i)
        if (m_tiles[i].header && m_tiles[i].salt == static_cast<unsigned>(ref)) {
            dtMeshTile& t = m_tiles[i];
            // Who frees the bytes depends on the call. With `data` given, they are handed back and
            // the caller owns them, whatever the flags say. Without it, they are freed here if the
            // mesh owns them.
            if (data) {
                *data = t.data;
                if (dataSize) *dataSize = t.dataSize;
            } else if (t.flags & DT_TILE_FREE_DATA) {
                dtFree(t.data);
            }
            // Clearing the slot sets `header` to null, which makes it free for the next addTile.
            std::memset(&t, 0, sizeof t);
        }
    return DT_SUCCESS;
}

dtTileRef dtNavMesh::getTileRefAt(int x, int y, int layer) const {
    return camp_nav_mesh_tile_ref_at(IdOf(this), x, y, layer);
}

int dtNavMesh::getMaxTiles() const {
    return m_maxTiles;
}

// An unused slot comes back as a tile with a null `header`, not as a null pointer, so a caller
// walking the tiles has to test the header. The index is not checked: it must be from 0 to
// getMaxTiles() - 1.
const dtMeshTile* dtNavMesh::getTile(int i) const {
    return &m_tiles[i];
}

// ---- queries ----

dtQueryFilter::dtQueryFilter() {
    for (float& c : m_areaCost) c = 1.0f;
    m_includeFlags = 0xffff;
    m_excludeFlags = 0;
}

dtNavMeshQuery::dtNavMeshQuery()
    : m_nav(nullptr), m_tinyNodePool(nullptr), m_nodePool(nullptr), m_openList(nullptr) {
    std::memset(&m_query, 0, sizeof m_query);
}

dtNavMeshQuery::~dtNavMeshQuery() {
    if (int id = IdOf(this)) camp_nav_query_free(id);
    Ids().erase(this);
}

dtNavMeshQuery* dtAllocNavMeshQuery() {
    return new dtNavMeshQuery;
}
void dtFreeNavMeshQuery(dtNavMeshQuery* query) {
    delete query;
}

dtStatus dtNavMeshQuery::init(const dtNavMesh* nav, const int maxNodes) {
    m_nav = nav;
    // A query may be initialised again, for instance on another mesh; the script's earlier query
    // is freed first so that it is not left behind.
    if (int id = IdOf(this)) camp_nav_query_free(id);
    // The mesh must have been initialised before the query, as its id is looked up here and would
    // otherwise be 0.
    int id = camp_nav_query_init(IdOf(nav), maxNodes);
    if (id <= 0) return DT_FAILURE;
    Ids()[this] = id;
    return DT_SUCCESS;
}

dtStatus dtNavMeshQuery::findNearestPoly(const float* center, const float* halfExtents, const dtQueryFilter*,
                                         dtPolyRef* nearestRef, float* nearestPt) const {
    // Three triples in one array: the centre at 0..2, the half extents at 3..5 and the point found
    // at 6..8.
    float io[9];
    dtVcopy(io, center);
    dtVcopy(io + 3, halfExtents);
    dtVcopy(io + 6, center);
    unsigned ref = 0;
    dtStatus status = camp_nav_query_nearest(IdOf(this), io, &ref);
    *nearestRef = ref;
    // When nothing is in range the ref is 0 and `nearestPt` keeps whatever the caller had in it,
    // so test the ref before using the point.
    if (nearestPt && ref) dtVcopy(nearestPt, io + 6);
    return status;
}

dtStatus dtNavMeshQuery::findPath(dtPolyRef startRef, dtPolyRef endRef, const float* startPos,
                                  const float* endPos, const dtQueryFilter*, dtPolyRef* path, int* pathCount,
                                  const int maxPath) const {
    float ends[6];
    dtVcopy(ends, startPos);
    dtVcopy(ends + 3, endPos);
    // `path` goes straight through as an array of unsigned, which relies on dtPolyRef being 32
    // bits wide.
    return camp_nav_query_find_path(IdOf(this), startRef, endRef, ends, path, pathCount, maxPath);
}

dtStatus dtNavMeshQuery::closestPointOnPoly(dtPolyRef ref, const float* pos, float* closest,
                                            bool* posOverPoly) const {
    float io[6];
    dtVcopy(io, pos);
    dtVcopy(io + 3, pos);
    dtStatus status = camp_nav_query_closest_on_poly(IdOf(this), ref, io);
    // Copied whatever the status says, so the caller has to look at the status before relying on
    // the point.
    dtVcopy(closest, io + 3);
    if (posOverPoly) *posOverPoly = false;
    return status;
}

dtStatus dtNavMeshQuery::findStraightPath(const float* startPos, const float* endPos, const dtPolyRef* path,
                                          const int pathSize, float* straightPath,
                                          unsigned char* straightPathFlags, dtPolyRef* straightPathRefs,
                                          int* straightPathCount, const int maxStraightPath,
                                          const int options) const {
    float ends[6];
    dtVcopy(ends, startPos);
    dtVcopy(ends + 3, endPos);
    // The script fills the caller's arrays directly. For `maxStraightPath` corners they need three
    // floats, one flag byte and one ref per corner: 16 corners take 48 floats.
    return camp_nav_query_straight_path(IdOf(this), ends, path, pathSize, straightPath, straightPathFlags,
                                        straightPathRefs, straightPathCount, maxStraightPath, options);
}

// ---- the crowd ----

// The crowd's path queue is the script's; its object here stays empty.
dtPathQueue::dtPathQueue() : m_nextHandle(1), m_maxPathSize(0), m_queueHead(0), m_navquery(nullptr) {}
dtPathQueue::~dtPathQueue() = default;

dtCrowd::dtCrowd()
    : m_maxAgents(0),
      m_agents(nullptr),
      m_activeAgents(nullptr),
      m_agentAnims(nullptr),
      m_obstacleQuery(nullptr),
      m_grid(nullptr),
      m_pathResult(nullptr),
      m_maxPathResult(0),
      m_maxAgentRadius(0),
      m_velocitySampleCount(0),
      m_navquery(nullptr) {}

dtCrowd::~dtCrowd() {
    // Must come before the agents are freed. Otherwise movePosition could match a corridor against
    // this crowd's old address range, which the heap may since have given to something else.
    std::erase_if(AgentRanges(), [this](const AgentRange& r) { return r.crowd == this; });
    std::free(m_agents);
    if (int id = IdOf(this)) camp_nav_crowd_free(id);
    Ids().erase(this);
    Shadows().erase(this);
}

dtCrowd* dtAllocCrowd() {
    return new dtCrowd;
}
void dtFreeCrowd(dtCrowd* crowd) {
    delete crowd;
}

bool dtCrowd::init(const int maxAgents, const float maxAgentRadius, dtNavMesh* nav) {
    m_maxAgents = maxAgents;
    m_maxAgentRadius = maxAgentRadius;
    // The agents are plain data here: their corridors and boundaries live in the script.
    m_agents = static_cast<dtCrowdAgent*>(std::calloc(static_cast<size_t>(maxAgents), sizeof(dtCrowdAgent)));
    CrowdShadow& shadow = Shadows()[this];
    shadow.blocks.assign(static_cast<size_t>(maxAgents), AgentBlock{});
    // Both copies start equal, so an agent slot nobody has touched does not count as changed in
    // the first update.
    shadow.written = shadow.blocks;
    shadow.params.assign(static_cast<size_t>(maxAgents), {});
    int id = camp_nav_crowd_init(IdOf(nav), maxAgents, maxAgentRadius);
    if (!m_agents || id <= 0) return false;
    Ids()[this] = id;
    // From here on movePosition can find these agents. The array is neither resized nor moved
    // later, so this address and the pointers given out by getAgent hold until the crowd is
    // destroyed.
    AgentRanges().push_back({this, m_agents, maxAgents});
    return true;
}

void dtCrowd::setObstacleAvoidanceParams(const int idx, const dtObstacleAvoidanceParams* p) {
    // Sent by position, as in Params(): the order and the count of ten have to agree with the
    // script. The whole-number settings travel as floats.
    const float v[10] = {p->velBias,
                         p->weightDesVel,
                         p->weightCurVel,
                         p->weightSide,
                         p->weightToi,
                         p->horizTime,
                         static_cast<float>(p->gridSize),
                         static_cast<float>(p->adaptiveDivs),
                         static_cast<float>(p->adaptiveRings),
                         static_cast<float>(p->adaptiveDepth)};
    m_obstacleQueryParams[idx] = *p;
    camp_nav_crowd_avoidance(IdOf(this), idx, v, 10);
}

const dtCrowdAgent* dtCrowd::getAgent(const int idx) {
    return &m_agents[idx];
}
// Changes to the agent's position and three velocities reach the script at the next update.
// Changes to `params` do not: those have to go through updateAgentParameters. The corners and the
// target state are overwritten by that same update.
dtCrowdAgent* dtCrowd::getEditableAgent(const int idx) {
    return &m_agents[idx];
}

namespace {
// The block of an agent as the game sees it now.
void ToBlock(const dtCrowdAgent& a, AgentBlock& b) {
    // Only what the game may change is filled in. The corners and the target state in the block
    // stay as the script last wrote them.
    b.active = a.active ? 1.0f : 0.0f;
    dtVcopy(b.npos, a.npos);
    dtVcopy(b.vel, a.vel);
    dtVcopy(b.nvel, a.nvel);
    dtVcopy(b.dvel, a.dvel);
}
void FromBlock(const AgentBlock& b, dtCrowdAgent& a) {
    // After an update the script's word replaces the agent's state here, including whether it is
    // active.
    a.active = b.active != 0;
    dtVcopy(a.npos, b.npos);
    dtVcopy(a.vel, b.vel);
    dtVcopy(a.nvel, b.nvel);
    dtVcopy(a.dvel, b.dvel);
    a.ncorners = static_cast<int>(b.ncorners);
    a.targetState = static_cast<unsigned char>(b.targetState);
    std::memcpy(a.cornerVerts, b.cornerVerts, sizeof a.cornerVerts);
    for (int c = 0; c < DT_CROWDAGENT_MAX_CORNERS; ++c)
        a.cornerFlags[c] = static_cast<unsigned char>(b.cornerFlags[c]);
    // getPos() gives a read-only pointer to the corridor's own position. It is written through
    // here so that the corridor and the agent agree after each update, since the real corridor is
    // the script's.
    dtVcopy(const_cast<float*>(a.corridor.getPos()), b.npos);
}
}  // namespace

int dtCrowd::addAgent(const float* pos, const dtCrowdAgentParams* params) {
    std::array<float, kParamFloats> p;
    Params(*params, p.data());
    // The script chooses the slot, and the same index is used here for the agent, its blocks and
    // its parameters, so both sides speak of one agent by one number.
    int idx = camp_nav_crowd_add(IdOf(this), pos, p.data(), kParamFloats);
    if (idx < 0 || idx >= m_maxAgents) return -1;
    dtCrowdAgent& a = m_agents[idx];
    // A slot can be used again after removeAgent, which only clears the `active` flag; this wipes
    // what the earlier agent left.
    std::memset(static_cast<void*>(&a), 0, sizeof a);
    a.active = true;
    a.params = *params;
    dtVcopy(a.npos, pos);
    CrowdShadow& shadow = Shadows()[this];
    ToBlock(a, shadow.blocks[static_cast<size_t>(idx)]);
    // The script already has this position from the add, so both copies are made equal and the
    // next update does not report it as a change by the game.
    shadow.written[static_cast<size_t>(idx)] = shadow.blocks[static_cast<size_t>(idx)];
    shadow.params[static_cast<size_t>(idx)] = p;
    return idx;
}

void dtCrowd::updateAgentParameters(const int idx, const dtCrowdAgentParams* params) {
    m_agents[idx].params = *params;
    std::array<float, kParamFloats> p;
    Params(*params, p.data());
    std::array<float, kParamFloats>& sent = Shadows()[this].params[static_cast<size_t>(idx)];
    // An exact comparison of the eight floats: setting a maximum speed of 3.5 again sends nothing,
    // while going from 3.5 to 4 sends the whole set.
    if (p == sent) return;
    sent = p;
    camp_nav_crowd_params(IdOf(this), idx, p.data(), kParamFloats);
}

void dtCrowd::removeAgent(const int idx) {
    // Cleared at once, so that the game sees the agent gone before the next update; the other
    // fields stay until addAgent wipes the slot.
    m_agents[idx].active = false;
    camp_nav_crowd_remove(IdOf(this), idx);
}

bool dtCrowd::requestMoveTarget(const int idx, dtPolyRef ref, const float* pos) {
    // Shows the request to anyone who reads the agent before the next update, which then replaces
    // it with the state the script reports.
    m_agents[idx].targetState = DT_CROWDAGENT_TARGET_REQUESTING;
    return camp_nav_crowd_request(IdOf(this), idx, ref, pos) != 0;
}

bool dtCrowd::resetMoveTarget(const int idx) {
    m_agents[idx].targetState = DT_CROWDAGENT_TARGET_NONE;
    return camp_nav_crowd_reset(IdOf(this), idx) != 0;
}

void dtCrowd::update(const float dt, dtCrowdAgentDebugInfo*) {
    CrowdShadow& shadow = Shadows()[this];
    for (int i = 0; i < m_maxAgents; ++i) {
        AgentBlock& b = shadow.blocks[static_cast<size_t>(i)];
        ToBlock(m_agents[i], b);
        const AgentBlock& w = shadow.written[static_cast<size_t>(i)];
        // The twelve floats are npos, vel, nvel and dvel, compared with what the last update
        // copied in. If the script left an x of 2.0 and the game made it 2.5, `changed` is 1; an
        // agent left alone gives 0.
        b.changed = std::memcmp(b.npos, w.npos, sizeof(float) * 12) != 0 ? 1.0f : 0.0f;
    }
    // The script sees one float array in which agent i starts at i * stride: with 32 floats to a
    // block, agent 3 begins at float 96.
    camp_nav_crowd_update(IdOf(this), dt, &shadow.blocks[0].active, m_maxAgents, kBlockFloats);
    for (int i = 0; i < m_maxAgents; ++i) {
        FromBlock(shadow.blocks[static_cast<size_t>(i)], m_agents[i]);
        // Without this copy, the movement the script itself just made would look like a change by
        // the game in the next update.
        shadow.written[static_cast<size_t>(i)] = shadow.blocks[static_cast<size_t>(i)];
    }
}

// The corridor of a crowd agent lives in the script, with its path: it moves there, along the mesh, and
// its new position comes back here. (The crowd's update then finds the agent where the corridor is.)
bool dtPathCorridor::movePosition(const float* npos, dtNavMeshQuery* navquery, const dtQueryFilter*) {
    // A corridor does not know its agent, so it is found by address: the corridor's offset within
    // an agent is taken off `this`, and the result is looked up in each crowd's array. Say agents
    // are 600 bytes, the offset is 8 and the array starts at 1000: a corridor at 2208 gives an
    // agent at 2200, which is index 2.
    for (const AgentRange& r : AgentRanges()) {
        const auto* first = reinterpret_cast<const char*>(r.first);
        const auto* agent = reinterpret_cast<const char*>(this) -
                            (reinterpret_cast<const char*>(&r.first->corridor) - first);
        if (agent < first || agent >= first + sizeof(dtCrowdAgent) * static_cast<size_t>(r.count)) continue;
        int idx = static_cast<int>((agent - first) / static_cast<std::ptrdiff_t>(sizeof(dtCrowdAgent)));
        float io[3];
        dtVcopy(io, npos);
        if (!camp_nav_corridor_move(IdOf(r.crowd), IdOf(navquery), idx, io)) return false;
        // Set only when the script has made the move; on failure the old position stays. The
        // agent's own `npos` is not touched here.
        dtVcopy(m_pos, io);
        return true;
    }
    // A corridor that is not part of a crowd's agent has no counterpart in the script, so it
    // cannot be moved and keeps its position.
    return false;
}

// ---- building a tile ----

bool dtCreateNavMeshData(dtNavMeshCreateParams* p, unsigned char** outData, int* outDataSize) {
    // The order and the length of 14 have to match what camp_nav_create_tile slices and the script
    // reads. The tile's coordinates and the tree switch are whole numbers carried as floats.
    const float header[14] = {p->bmin[0],
                              p->bmin[1],
                              p->bmin[2],
                              p->bmax[0],
                              p->bmax[1],
                              p->bmax[2],
                              p->walkableHeight,
                              p->walkableRadius,
                              p->walkableClimb,
                              p->cs,
                              p->ch,
                              static_cast<float>(p->tileX),
                              static_cast<float>(p->tileY),
                              static_cast<float>(p->buildBvTree ? 1 : 0)};
    unsigned char* data = nullptr;
    int size = camp_nav_create_tile(header, p->verts, p->vertCount, p->polys, p->polyFlags, p->polyAreas,
                                    p->polyCount, p->nvp, p->detailMeshes, p->detailVerts,
                                    p->detailVertsCount, p->detailTris, p->detailTriCount, &data);
    // On failure neither output is written, so the caller must go by the return value.
    if (size <= 0) return false;
    *outData = data;
    *outDataSize = size;
    // The data now belongs to the caller, who either releases it with dtFree or passes it to
    // addTile with DT_TILE_FREE_DATA, after which the mesh frees it.
    return true;
}
