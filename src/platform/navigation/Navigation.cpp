/*
 * Keeps a tiled Detour mesh in step with a scene's surfaces and obstacles, and walks the scene's
 * agents over it with a Detour crowd. NavigationModule's Impl gathers the boxes, compares them
 * with those of the present NavWorld, and then does nothing, rebuilds some tiles, or bakes a new
 * world and moves the agents across. Each physics step syncs first and then lets NavWorld prepare
 * the agents, update the crowd and write the results to the transforms. Queries take the same sync
 * before they search, so they see the present scene. A tile is prepared (inputs and key), then
 * taken from the kept bake or baked, then added to the mesh.
 */
#include "platform/navigation/Navigation.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <set>
#include <system_error>
#include <thread>

#include "DetourCommon.h"
#include "DetourCrowd.h"
#include "DetourNavMesh.h"
#include "DetourNavMeshBuilder.h"
#include "DetourNavMeshQuery.h"
#include "Recast.h"
#include "platform/io/Storage.h"
#include "platform/navigation/NavBakeCache.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/LevelFiles.h"
#include "platform/scene/Scene.h"

namespace camp {

namespace {

// The mesh is tiled so that an obstacle switching off rebuilds only the few tiles under it, and the crowd
// (with every agent's velocity and path) survives the change. A change of the ground itself, which
// moves the tile grid, rebuilds everything.

constexpr unsigned short kWalkFlag = 1;
// Used both to set up the crowd and to clamp each agent's radius in Params; the two must agree,
// since the crowd sizes its search structures from this value.
constexpr int kMaxCrowdRadius = 2;
// How far a transform may differ from what the crowd last wrote before Step takes it as moved by
// other code and places the agent anew.
constexpr float kMovedByCode = 1e-3f;
// Part of every tile's key. Raise it whenever BakeTile changes a step (what its config and geometry do not
// already tell), so tiles kept from an older bake are never taken for new ones.
constexpr std::uint32_t kTileRecipe = 1;

// Each Recast and Detour type has its own free function; the overloads let one unique_ptr alias
// serve them all.
struct Free {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
    void operator()(dtNavMesh* p) const { dtFreeNavMesh(p); }
    void operator()(dtNavMeshQuery* p) const { dtFreeNavMeshQuery(p); }
    void operator()(dtCrowd* p) const { dtFreeCrowd(p); }
};
template <class T>
using Owned = std::unique_ptr<T, Free>;

// A surface or obstacle as it stood when last seen: its object's matrix and its own box.
struct Box {
    glm::mat4 toWorld{1};
    vec3 center{0};
    vec3 size{0};
    vec3 lo{0}, hi{0};  // world bounds
    // The world bounds are left out because they follow from the three values compared. The
    // comparison is exact, so the smallest movement of a surface or obstacle counts as a change.
    bool operator==(const Box& o) const {
        return toWorld == o.toWorld && center == o.center && size == o.size;
    }

    // The bits of the index choose the side on each axis: corner 5 is binary 101, so +x, -y, +z.
    // AppendTriangles builds its faces from this numbering.
    std::array<vec3, 8> Corners() const {
        std::array<vec3, 8> c;
        for (int i = 0; i < 8; ++i) {
            vec3 local = center + 0.5f * size * vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
            c[i] = vec3(toWorld * vec4(local, 1));
        }
        return c;
    }
};

Box MakeBox(const Transform& t, vec3 center, vec3 size) {
    Box b;
    b.toWorld = t.localToWorldMatrix();
    b.center = center;
    b.size = glm::abs(size);  // a mirrored box covers the same ground
    // A rotated box can have any of its corners outermost, so the world bounds are taken over all
    // eight.
    auto c = b.Corners();
    b.lo = b.hi = c[0];
    for (vec3 p : c) {
        b.lo = glm::min(b.lo, p);
        b.hi = glm::max(b.hi, p);
    }
    return b;
}

// Adds to `changed` every box that differs between the two lists, in its old and its new form,
// because the tiles it left need a rebuild as much as those it now covers. Lists of equal length
// are compared place by place; a mere reordering then reports more than needed, which costs time
// but not correctness.
void Diff(const std::vector<Box>& before, const std::vector<Box>& after, std::vector<Box>& changed) {
    if (before.size() == after.size()) {
        for (size_t i = 0; i < before.size(); ++i)
            if (!(before[i] == after[i])) {
                changed.push_back(before[i]);
                changed.push_back(after[i]);
            }
        return;
    }
    // With different lengths each box is paired with at most one equal box, so duplicates count:
    // {A, A} becoming {A} pairs the first A and reports the second as gone.
    std::vector<bool> matched(after.size(), false);
    for (const Box& b : before) {
        bool found = false;
        for (size_t j = 0; j < after.size() && !found; ++j)
            if (!matched[j] && after[j] == b) matched[j] = found = true;
        if (!found) changed.push_back(b);
    }
    for (size_t j = 0; j < after.size(); ++j)
        if (!matched[j]) changed.push_back(after[j]);
}

// What the mesh and the crowd are made of, in the scene's listing order.
}  // namespace

// The agents that are enabled, of every scene: a horde's agents are switched off between invasions, and
// each step looks at the few that are on rather than at all of them.
struct EnabledAgents {
    static std::vector<NavMeshAgent*>& List() {
        static std::vector<NavMeshAgent*> list;
        return list;
    }
    static void Add(NavMeshAgent& a) {
        // enabledAt_ is the agent's place in the list plus one, and 0 means it is not listed, so a
        // second Add or Remove does nothing.
        if (a.enabledAt_) return;
        List().push_back(&a);
        a.enabledAt_ = static_cast<std::uint32_t>(List().size());
    }
    static void Remove(NavMeshAgent& a) {
        if (!a.enabledAt_) return;
        auto& list = List();
        size_t i = a.enabledAt_ - 1;
        a.enabledAt_ = 0;
        // The last agent fills the gap, which makes removal cheap but shuffles the list. Removing
        // B from {A, B, C} moves C to index 1 and sets its enabledAt_ to 2.
        if (i + 1 != list.size()) {
            list[i] = list.back();
            list[i]->enabledAt_ = static_cast<std::uint32_t>(i + 1);
        }
        list.pop_back();
    }
    // Those of `scene`, in the scene's listing order.
    static std::vector<NavMeshAgent*> Of(const Scene& scene) {
        std::vector<NavMeshAgent*> out;
        for (NavMeshAgent* a : List())
            if (&a->gameObject().scene() == &scene && !a->gameObject().isDestroyed()) out.push_back(a);
        // The list's own order depends on past removals; sorting gives agents the same order of
        // joining the crowd whatever was switched off before.
        std::sort(out.begin(), out.end(),
                  [](const NavMeshAgent* x, const NavMeshAgent* y) { return Scene::ListedBefore(x, y); });
        return out;
    }
};

namespace {

// Appends the active boxes and agents of the scene; a null pointer skips that kind, so Sync can
// ask for boxes alone and Step for agents alone.
void Gather(Scene& scene, std::vector<Box>* surfaces, std::vector<Box>* obstacles,
            std::vector<NavMeshAgent*>* agents) {
    auto runs = [](const Component& c) {
        return c.isActiveAndEnabled() && c.gameObject().activeInHierarchy();
    };
    if (surfaces)
        for (NavMeshSurface* s : scene.ListedOfType<NavMeshSurface>())
            if (runs(*s)) {
                Box b = MakeBox(s->transform(), s->center, s->size);
                // A surface may be flat, with a height of zero, but an obstacle must have volume
                // on all three axes to be solid.
                if (b.size.x > 0 && b.size.z > 0) surfaces->push_back(b);
            }
    if (obstacles)
        for (NavMeshObstacle* ob : scene.ListedOfType<NavMeshObstacle>())
            if (runs(*ob)) {
                Box b = MakeBox(ob->transform(), ob->center, ob->size);
                if (b.size.x > 0 && b.size.y > 0 && b.size.z > 0) obstacles->push_back(b);
            }
    if (agents)
        for (NavMeshAgent* a : EnabledAgents::Of(scene))
            if (runs(*a)) agents->push_back(a);
}

struct Grid {
    vec3 bmin{0}, bmax{0};
    int tilesX = 0, tilesZ = 0;
    float tileWidth = 0;
    // Sync compares grids to choose between rebuilding some tiles and starting over: a tile's
    // place is counted from bmin, so a moved corner would shift them all.
    bool operator==(const Grid&) const = default;
};

// Needs at least one surface, since the bounds start from the first; Sync turns away an empty list
// before this.
Grid GridFor(const std::vector<Box>& surfaces, const NavBakeSettings& s) {
    Grid g;
    g.bmin = surfaces[0].lo;
    g.bmax = surfaces[0].hi;
    for (const Box& b : surfaces) {
        g.bmin = glm::min(g.bmin, b.lo);
        g.bmax = glm::max(g.bmax, b.hi);
    }
    g.bmin.y -= s.cellHeight * 2;
    g.bmax.y += s.agentHeight + s.cellHeight * 2;  // room to tell whether an agent fits under things
    g.tileWidth = s.tileSize * s.cellSize;
    // Rounded up so that the last, partly covered tile is included: 100 units of ground with tiles
    // 14.4 wide give 6.94, hence 7 tiles. Ground without extent still gets one.
    g.tilesX = std::max(1, static_cast<int>(std::ceil((g.bmax.x - g.bmin.x) / g.tileWidth)));
    g.tilesZ = std::max(1, static_cast<int>(std::ceil((g.bmax.z - g.bmin.z) / g.tileWidth)));
    return g;
}

// The box's twelve triangles, wound outward whatever the transform's handedness, as Recast expects.
void AppendTriangles(const Box& b, std::vector<float>& verts, std::vector<int>& tris) {
    auto c = b.Corners();
    int base = static_cast<int>(verts.size() / 3);
    for (vec3 p : c) verts.insert(verts.end(), {p.x, p.y, p.z});
    vec3 middle(0);
    for (vec3 p : c) middle += p / 8.0f;
    for (int axis = 0; axis < 3; ++axis) {
        // u and v are the corner bits of the two other axes. For axis 0 they are 2 and 4, so the
        // face at f = 0 has the corners 0, 2, 6, 4, in order around its edge.
        int u = 1 << ((axis + 1) % 3), v = 1 << ((axis + 2) % 3);
        for (int side = 0; side < 2; ++side) {
            int f = side ? 1 << axis : 0;
            int quad[4] = {f, f | u, f | u | v, f | v};
            for (int t = 0; t < 2; ++t) {
                int i0 = quad[0], i1 = quad[1 + t], i2 = quad[2 + t];
                // The normal is compared with the direction from the box's middle to the triangle;
                // where they oppose, two corners are swapped. Recast tells walkable tops by the
                // normal's upward part, so a mirrored matrix would otherwise turn floors into
                // ceilings.
                vec3 n = glm::cross(c[i1] - c[i0], c[i2] - c[i0]);
                vec3 out = (c[i0] + c[i1] + c[i2]) / 3.0f - middle;
                if (glm::dot(n, out) < 0) std::swap(i1, i2);
                tris.insert(tris.end(), {base + i0, base + i1, base + i2});
            }
        }
    }
}

// Distance on the ground plane: index 1, the height, is left out.
float Dist2D(const float* a, const float* b) {
    return std::hypot(a[0] - b[0], a[2] - b[2]);
}

std::chrono::steady_clock::time_point Now() {
    return std::chrono::steady_clock::now();
}
double MillisecondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Now() - t0).count();
}

}  // namespace

// One scene's mesh and crowd.
struct NavWorld {
    NavBakeSettings settings;
    // Handed out afresh for each world and copied into the agents placed in it, so that an index
    // left from an earlier world does not pass InCrowd.
    std::uint64_t id = 0;
    Grid grid;
    std::vector<Box> surfaces, obstacles;
    Owned<dtNavMesh> mesh;
    Owned<dtNavMeshQuery> query;
    Owned<dtCrowd> crowd;
    int capacity = 0;
    std::vector<Ref<NavMeshAgent>> slots;  // by crowd index
    rcContext ctx{false};
    // Not owned: it points at the module's map, which has to keep its contents while this world
    // can still build tiles.
    const navcache::Tiles* kept = nullptr;     // tiles of the bake kept on disk, when there is one
    std::vector<navcache::Tile>* record = nullptr;  // while set, every tile built is added to it
    int tilesBaked = 0, tilesKept = 0;

    // What Prepare decides for a crowd slot and Finish acts on once the crowd has moved. It is
    // reset at each Prepare, so nothing carries over between steps.
    struct StepState {
        bool pinned = false;
        bool finishing = false;  // reaches its end point within this step
        // Where the agent stood before the crowd's update; set when it is pinned or finishing.
        float held[3] = {0, 0, 0};
        float end[3] = {0, 0, 0};
    };
    std::vector<StepState> stepStates;

    const dtQueryFilter* filter() const { return crowd->getFilter(0); }

    // Builds mesh, tiles and query in that order from `grid`, `surfaces` and `obstacles`, which
    // must be set by then. On false the mesh is gone, and the caller must drop this world.
    bool Bake() {
        mesh.reset(dtAllocNavMesh());
        dtNavMeshParams p{};
        dtVcopy(p.orig, &grid.bmin.x);
        p.tileWidth = p.tileHeight = grid.tileWidth;
        p.maxTiles = grid.tilesX * grid.tilesZ;
        // Tile and polygon numbers share 22 bits of a reference. 100 tiles round up to 128, which
        // takes 7 bits and leaves 15, so 32768 polygons per tile. At the limit of 14 bits, 16384
        // tiles, there are 8 bits left for 256 polygons each.
        int tileBits = static_cast<int>(dtIlog2(dtNextPow2(static_cast<unsigned>(p.maxTiles))));
        if (tileBits > 14) {
            spdlog::error(
                "navigation: the walkable ground spans {} tiles, more than the mesh can hold; "
                "raise the bake's cell or tile size",
                p.maxTiles);
            mesh.reset();
            return false;
        }
        p.maxPolys = 1 << (22 - tileBits);
        if (dtStatusFailed(mesh->init(&p))) {
            mesh.reset();
            return false;
        }
        BuildAllTiles();
        query.reset(dtAllocNavMeshQuery());
        query->init(mesh.get(), 4096);
        return true;
    }

    void RebuildTilesUnder(const std::vector<Box>& changed) {
        // The same margin that PrepareTile bakes around a tile: geometry this close to an edge
        // still shapes the neighbour. With a radius of 0.5 and cells of 0.25 it is (2 + 3) * 0.25
        // = 1.25.
        const float border = (std::ceil(settings.agentRadius / settings.cellSize) + 3) * settings.cellSize;
        // Marking first means that a tile under several changed boxes is rebuilt once.
        std::vector<bool> dirty(static_cast<size_t>(grid.tilesX * grid.tilesZ), false);
        for (const Box& b : changed) {
            int x0 = static_cast<int>(std::floor((b.lo.x - border - grid.bmin.x) / grid.tileWidth));
            int x1 = static_cast<int>(std::floor((b.hi.x + border - grid.bmin.x) / grid.tileWidth));
            int z0 = static_cast<int>(std::floor((b.lo.z - border - grid.bmin.z) / grid.tileWidth));
            int z1 = static_cast<int>(std::floor((b.hi.z + border - grid.bmin.z) / grid.tileWidth));
            // Boxes may reach beyond the grid, above all obstacles, which do not count towards its
            // bounds.
            for (int z = std::max(z0, 0); z <= std::min(z1, grid.tilesZ - 1); ++z)
                for (int x = std::max(x0, 0); x <= std::min(x1, grid.tilesX - 1); ++x)
                    dirty[static_cast<size_t>(z * grid.tilesX + x)] = true;
        }
        for (int z = 0; z < grid.tilesZ; ++z)
            for (int x = 0; x < grid.tilesX; ++x)
                if (dirty[static_cast<size_t>(z * grid.tilesX + x)]) {
                    // The old tile has to go first, because Detour refuses to add one where
                    // another stands. If BuildTile then finds no ground, the place stays empty.
                    if (dtTileRef ref = mesh->getTileRefAt(x, z, 0)) mesh->removeTile(ref, nullptr, nullptr);
                    BuildTile(x, z);
                }
    }

    // Builds one tile and adds it to the mesh: from the kept bake when it holds the tile's key, else baked.
    // One tile's inputs, its key, and its data once kept or baked.
    struct TileWork {
        int tx = 0, tz = 0;
        rcConfig cfg{};
        std::vector<float> verts;
        std::vector<int> tris;
        std::vector<unsigned char> areas;
        std::uint64_t key = 0;
        std::string data;
        // Set by PrepareTile when `data` is already filled from the kept bake; BakeWork then
        // leaves the tile alone.
        bool fromKept = false;
    };

    // Gathers what lies over the tile; false where nothing walkable does.
    bool PrepareTile(int tx, int tz, TileWork& w) {
        const NavBakeSettings& s = settings;
        w.tx = tx;
        w.tz = tz;
        rcConfig& cfg = w.cfg;
        // The key hashes this struct's raw bytes, so fields not set below must start from zero
        // rather than from leftovers.
        cfg = rcConfig{};
        cfg.cs = s.cellSize;
        cfg.ch = s.cellHeight;
        cfg.walkableSlopeAngle = s.maxSlope;
        // Each rounding takes the stricter side: a height of 1.7 in cells of 0.2 needs 9 cells,
        // while a climb of 0.5 allows 2, so 0.4. The radius rounds up like the height.
        cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
        cfg.walkableClimb = static_cast<int>(std::floor(s.maxClimb / s.cellHeight));
        cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
        cfg.maxEdgeLen = static_cast<int>(12 / s.cellSize);
        cfg.maxSimplificationError = 1.3f;
        cfg.minRegionArea = 8 * 8;
        cfg.mergeRegionArea = 20 * 20;
        cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
        cfg.tileSize = s.tileSize;
        // Erosion by the agent's radius and region building both look past the tile's edge, so the
        // tile is baked with a margin. A tile of 48 cells and a radius of 2 gives a border of 5
        // and a field 58 cells wide.
        cfg.borderSize = cfg.walkableRadius + 3;
        cfg.width = cfg.height = cfg.tileSize + cfg.borderSize * 2;
        cfg.detailSampleDist = s.cellSize * 6;
        cfg.detailSampleMaxError = s.cellHeight;
        // The bounds grow by the border on each side to match the width in cells set above; the y
        // range is the whole grid's.
        cfg.bmin[0] = grid.bmin.x + tx * grid.tileWidth - cfg.borderSize * cfg.cs;
        cfg.bmin[1] = grid.bmin.y;
        cfg.bmin[2] = grid.bmin.z + tz * grid.tileWidth - cfg.borderSize * cfg.cs;
        cfg.bmax[0] = grid.bmin.x + (tx + 1) * grid.tileWidth + cfg.borderSize * cfg.cs;
        cfg.bmax[1] = grid.bmax.y;
        cfg.bmax[2] = grid.bmin.z + (tz + 1) * grid.tileWidth + cfg.borderSize * cfg.cs;

        auto overlaps = [&](const Box& b) {
            // Touching counts as overlap, and height is ignored because the grid has a single
            // layer of tiles.
            return b.hi.x >= cfg.bmin[0] && b.lo.x <= cfg.bmax[0] && b.hi.z >= cfg.bmin[2] &&
                   b.lo.z <= cfg.bmax[2];
        };
        std::vector<float>& verts = w.verts;
        std::vector<int>& tris = w.tris;
        std::vector<unsigned char>& areas = w.areas;
        for (const Box& b : surfaces)
            if (overlaps(b)) {
                // The count before this box: only its own triangles are passed for marking, since
                // earlier ones already have their area.
                size_t first = tris.size() / 3;
                AppendTriangles(b, verts, tris);
                // New triangles start as 0, the null area, and the marking raises those that are
                // flat enough; steep sides remain unwalkable but solid.
                areas.resize(tris.size() / 3, 0);
                rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(),
                                        static_cast<int>(verts.size() / 3), tris.data() + first * 3,
                                        static_cast<int>(tris.size() / 3 - first), areas.data() + first);
            }
        // Must come before the obstacles are added, or a tile holding nothing but obstacles would
        // be baked for no ground.
        if (tris.empty()) return false;
        // Obstacles rasterise as solid unwalkable boxes; whatever their height, the ground under them closes.
        for (const Box& b : obstacles)
            if (overlaps(b)) {
                AppendTriangles(b, verts, tris);
                areas.resize(tris.size() / 3, RC_NULL_AREA);
            }

        // Everything the bake below reads, so equal keys mean equal tiles.
        navcache::Hasher key;
        key.Add(kTileRecipe);
        key.Add(tx);
        key.Add(tz);
        key.Add(cfg);
        key.Add(s);
        key.AddAll(verts);
        key.AddAll(tris);
        key.AddAll(areas);
        w.key = key.value();
        // Without a kept bake the iterator is a placeholder; the test of `kept` comes first below
        // so that it is not compared.
        auto found = kept ? kept->find(w.key) : navcache::Tiles::const_iterator{};
        // A matching key is not taken alone: the data's own header must also name this tile, as
        // the mesh places a tile by its header.
        if (kept && found != kept->end() && MadeFor(found->second, tx, tz)) {
            w.data = found->second;
            w.fromKept = true;
        }
        return true;
    }

    // Touches nothing but `w` and the context given, which is what lets BuildAllTiles call it from
    // several threads for different tiles.
    void BakeWork(rcContext& context, TileWork& w) const {
        if (!w.fromKept) w.data = BakeTile(context, w.cfg, w.tx, w.tz, w.verts, w.tris, w.areas);
    }

    // Changes the mesh, the counters and the record, so it runs on the calling thread after the
    // workers have been joined.
    void AddTile(TileWork& w) {
        ++(w.fromKept ? tilesKept : tilesBaked);
        // Tiles with empty data are recorded too, which spares the next load from baking blocked
        // ground to find nothing again.
        if (record) record->emplace_back(w.key, w.data);
        if (w.data.empty()) return;
        // The mesh takes the buffer over and releases it with Detour's own free, so it has to come
        // from dtAlloc. Ownership passes only if addTile succeeds; otherwise it is freed here.
        auto* copy = static_cast<unsigned char*>(dtAlloc(w.data.size(), DT_ALLOC_PERM));
        std::memcpy(copy, w.data.data(), w.data.size());
        if (dtStatusFailed(
                mesh->addTile(copy, static_cast<int>(w.data.size()), DT_TILE_FREE_DATA, 0, nullptr)))
            dtFree(copy);
    }

    // Does the three steps for a single tile on the calling thread; RebuildTilesUnder uses it for
    // the few tiles of a change.
    void BuildTile(int tx, int tz) {
        TileWork w;
        if (!PrepareTile(tx, tz, w)) return;
        BakeWork(ctx, w);
        AddTile(w);
    }

    // Every tile: the ones to bake are baked on a few threads at once (each tile's bake reads only its
    // own inputs), then all are added to the mesh in tile order, as one by one would add them.
    void BuildAllTiles() {
        std::vector<TileWork> work;
        std::vector<TileWork*> toBake;
        work.reserve(static_cast<size_t>(grid.tilesX * grid.tilesZ));
        for (int z = 0; z < grid.tilesZ; ++z)
            for (int x = 0; x < grid.tilesX; ++x) {
                work.emplace_back();
                if (!PrepareTile(x, z, work.back())) work.pop_back();
            }
        // The pointers are taken after `work` has its final size, since growing or popping it
        // could leave them dangling.
        for (TileWork& w : work)
            if (!w.fromKept) toBake.push_back(&w);
        // Each fetch_add hands out one index to one worker, so no tile is baked twice and a slow
        // tile holds up just its own thread.
        std::atomic<size_t> next{0};
        auto worker = [&] {
            rcContext context(false);
            for (size_t i; (i = next.fetch_add(1)) < toBake.size();) BakeWork(context, *toBake[i]);
        };
        // This thread works as well, so one is subtracted: 8 hardware threads give min(7, 3) = 3
        // helpers, four workers in all. An unknown count is reported as 0 and gives no helpers.
        unsigned helpers = std::min<unsigned>(std::max(std::thread::hardware_concurrency(), 1u) - 1, 3);
        if (toBake.size() < 8) helpers = 0;  // not worth a thread
        std::vector<std::thread> threads;
        // Helpers started before a failure stay in `threads` and are joined below as usual.
        try {
            for (unsigned i = 0; i < helpers; ++i) threads.emplace_back(worker);
        } catch (const std::system_error&) {
            // No threads to be had (a build without them): this thread bakes the rest alone.
        }
        worker();
        // Every helper has to end before the results are read, and before `next`, `toBake` and
        // `work`, which they use by reference, go out of scope.
        for (std::thread& t : threads) t.join();
        for (TileWork& w : work) AddTile(w);
    }

    // Detour's y is this code's z, as BakeTile stores tz in tileY. Empty data has no header to
    // compare and goes with any tile.
    static bool MadeFor(const std::string& data, int tx, int tz) {
        if (data.empty()) return true;
        dtMeshHeader h;
        std::memcpy(&h, data.data(), sizeof h);  // the kept bake checked the size
        return h.x == tx && h.y == tz && h.layer == 0;
    }

    // The Detour data of one tile; empty where no walkable ground is left.
    // Reads only its arguments and the settings, so tiles can be baked side by side, each with its own
    // context.
    std::string BakeTile(rcContext& ctx, const rcConfig& cfg, int tx, int tz, const std::vector<float>& verts,
                         const std::vector<int>& tris, const std::vector<unsigned char>& areas) const {
        const NavBakeSettings& s = settings;
        // From here each stage feeds the next: solid spans, open space, regions, contours,
        // polygons, detail heights, tile data. A stage that fails returns empty data, and the
        // owners free what was built so far.
        Owned<rcHeightfield> solid(rcAllocHeightfield());
        if (!rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
            return {};
        if (!rcRasterizeTriangles(&ctx, verts.data(), static_cast<int>(verts.size() / 3), tris.data(),
                                  areas.data(), static_cast<int>(areas.size()), *solid, cfg.walkableClimb))
            return {};
        // No low-obstacle filter: it would make an obstacle lower than the climb height walkable.
        rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
        // Removes floor spans without enough clearance above them for the agent's height.
        rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

        Owned<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
        if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) return {};
        // The compact field has taken over what is needed, so the larger structure can be released
        // before the remaining stages allocate.
        solid.reset();
        // Draws the walkable area in by the agent's radius, so that an agent's centre can stand
        // anywhere on the final polygons without its body crossing a wall or edge.
        if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return {};
        if (!rcBuildDistanceField(&ctx, *chf)) return {};
        if (!rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) return {};
        Owned<rcContourSet> cset(rcAllocContourSet());
        if (!rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) return {};
        if (cset->nconts == 0) return {};
        Owned<rcPolyMesh> pmesh(rcAllocPolyMesh());
        if (!rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return {};
        Owned<rcPolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
        if (!rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError,
                                   *dmesh))
            return {};
        // Detour stores vertex indices in 16 bits and keeps 0xffff as a marker, so a tile with
        // that many vertices cannot be written.
        if (pmesh->npolys == 0 || pmesh->nverts >= 0xffff) return {};
        // The query filter passes a polygon only when it has an included flag, so one with flag 0
        // is ignored by searches and by the crowd.
        for (int i = 0; i < pmesh->npolys; ++i)
            pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

        dtNavMeshCreateParams params{};
        params.verts = pmesh->verts;
        params.vertCount = pmesh->nverts;
        params.polys = pmesh->polys;
        params.polyAreas = pmesh->areas;
        params.polyFlags = pmesh->flags;
        params.polyCount = pmesh->npolys;
        params.nvp = pmesh->nvp;
        params.detailMeshes = dmesh->meshes;
        params.detailVerts = dmesh->verts;
        params.detailVertsCount = dmesh->nverts;
        params.detailTris = dmesh->tris;
        params.detailTriCount = dmesh->ntris;
        // These three are in world units, unlike the counts of cells in `cfg`; they come from the
        // settings as they stand.
        params.walkableHeight = s.agentHeight;
        params.walkableRadius = s.agentRadius;
        params.walkableClimb = s.maxClimb;
        params.tileX = tx;
        params.tileY = tz;
        params.tileLayer = 0;
        dtVcopy(params.bmin, pmesh->bmin);
        dtVcopy(params.bmax, pmesh->bmax);
        params.cs = cfg.cs;
        params.ch = cfg.ch;
        params.buildBvTree = true;
        unsigned char* data = nullptr;
        int size = 0;
        if (!dtCreateNavMeshData(&params, &data, &size)) return {};
        // The copy makes the tile independent of Detour's allocator, so it can be moved between
        // threads' work, the record and the file as plain bytes.
        std::string out(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
        dtFree(data);
        return out;
    }

    // Replaces the crowd and clears the slots, so agents to be kept must go through Release before
    // and Restore after. The mesh has to exist already.
    void MakeCrowd(int agents) {
        capacity = agents;
        crowd.reset(dtAllocCrowd());
        crowd->init(capacity, kMaxCrowdRadius, mesh.get());
        dtObstacleAvoidanceParams oa{};
        oa.velBias = 0.5f;
        oa.weightDesVel = 2.0f;
        oa.weightCurVel = 0.75f;
        oa.weightSide = 0.75f;
        oa.weightToi = 2.5f;
        oa.horizTime = 2.5f;
        oa.gridSize = 33;
        oa.adaptiveDivs = 5;
        oa.adaptiveRings = 2;
        oa.adaptiveDepth = 2;
        // Params leaves the avoidance type at zero, so agents use this set 0.
        crowd->setObstacleAvoidanceParams(0, &oa);
        slots.assign(static_cast<size_t>(capacity), {});
        stepStates.assign(static_cast<size_t>(capacity), {});
    }

    // Agents as they stand, to put back into a new crowd or onto a new mesh.
    struct Held {
        Ref<NavMeshAgent> agent;
        vec3 position;
        vec3 velocity;
    };
    // Lists the live agents with position and velocity and marks them as outside the crowd. The
    // crowd itself is left as it is, so the caller must replace or drop it next.
    std::vector<Held> Release() {
        std::vector<Held> held;
        if (!crowd) return held;
        for (int i = 0; i < capacity; ++i) {
            NavMeshAgent* a = slots[static_cast<size_t>(i)].Get();
            if (!a) continue;
            const dtCrowdAgent* ag = crowd->getAgent(i);
            held.push_back(
                {a, vec3(ag->npos[0], ag->npos[1], ag->npos[2]), vec3(ag->vel[0], ag->vel[1], ag->vel[2])});
            a->crowdIndex_ = -1;
        }
        return held;
    }
    void Restore(const std::vector<Held>& held) {
        for (const Held& h : held)
            if (NavMeshAgent* a = h.agent.Get(); a && a->isActiveAndEnabled())
                Place(*a, h.position, &h.velocity);
    }

    static dtCrowdAgentParams Params(const NavMeshAgent& a) {
        dtCrowdAgentParams p{};
        // A radius of 5 is cut to 2, the most the crowd was set up for, and a radius of 0 is
        // raised to 0.05. The ranges below scale with the clamped value: 0.5 looks for neighbours
        // within 6.
        p.radius = std::clamp(a.radius, 0.05f, static_cast<float>(kMaxCrowdRadius));
        p.height = std::max(a.height, 0.1f);
        p.maxAcceleration = std::max(a.acceleration, 0.0f);
        p.maxSpeed = std::max(a.speed, 0.0f);
        p.collisionQueryRange = p.radius * 12;
        p.pathOptimizationRange = p.radius * 30;
        p.separationWeight = 2;
        p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                        DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
        return p;
    }

    // Finds the closest point of the mesh within a box reaching halfExtents to either side, so (2,
    // 4, 2) searches 4 by 8 by 4 units. `out` has meaning only when this returns true.
    bool Nearest(vec3 point, vec3 halfExtents, dtPolyRef& ref, float* out) const {
        ref = 0;
        query->findNearestPoly(&point.x, &halfExtents.x, filter(), &ref, out);
        return ref != 0;
    }

    // Puts an agent into the crowd at the mesh point nearest to `position`. When there is none it
    // stays outside, and Step tries again each time, which is why the warning is given once until
    // a placement succeeds.
    bool Place(NavMeshAgent& a, vec3 position, const vec3* velocity) {
        dtPolyRef ref;
        float at[3];
        if (!Nearest(position, vec3(2, 4, 2), ref, at)) {
            if (!a.warnedOffMesh_)
                spdlog::warn("navigation: the agent of '{}' is not on the mesh at ({}, {}, {}); it stays put",
                             a.gameObject().name, position.x, position.y, position.z);
            a.warnedOffMesh_ = true;
            return false;
        }
        a.warnedOffMesh_ = false;
        dtCrowdAgentParams params = Params(a);
        int idx = crowd->addAgent(at, &params);
        if (idx < 0) {
            // The crowd cannot grow, so a full one is replaced by one twice the size, 64 becoming
            // 128. The others are put back first and may get new indices; they fit, being fewer
            // than the new capacity.
            auto held = Release();
            MakeCrowd(capacity * 2);
            Restore(held);
            idx = crowd->addAgent(at, &params);
            if (idx < 0) return false;
        }
        slots[static_cast<size_t>(idx)] = &a;
        a.crowdIndex_ = idx;
        a.worldId_ = id;
        // The transform's own position and not the snapped one: otherwise the distance between the
        // two would look like a move by other code in the next step.
        a.lastWritten_ = a.transform().position();
        if (velocity) dtVcopy(crowd->getEditableAgent(idx)->vel, &velocity->x);
        a.destinationDirty_ = true;  // paths start anew from here
        return true;
    }

    // All three must agree: the world's id, a valid index, and the slot still referring to this
    // very agent, as slots are used again.
    bool InCrowd(const NavMeshAgent& a) const {
        return a.worldId_ == id && a.crowdIndex_ >= 0 && slots[static_cast<size_t>(a.crowdIndex_)] == &a;
    }

    void Remove(int idx) {
        crowd->removeAgent(idx);
        // The agent may already be destroyed, in which case the crowd entry and the slot are still
        // cleared.
        if (NavMeshAgent* a = slots[static_cast<size_t>(idx)].Get()) a->crowdIndex_ = -1;
        slots[static_cast<size_t>(idx)].Reset();
    }

    // The exact top of the surface under (x, z), when it is the one the mesh stands on; the mesh itself
    // is only as precise as its cell height.
    float GroundHeight(float x, float z, float meshY) const {
        // A surface counts only if its top is within two cell heights of the mesh; with cells of
        // 0.2 that is 0.401. When none is, the mesh height is returned unchanged.
        float best = meshY, bestError = settings.cellHeight * 2 + 1e-3f;
        for (const Box& b : surfaces) {
            // Takes the vertical line through (x, z) into the box's own space and finds the world
            // height t at which it meets the top. For an unscaled, upright box at y = 3 with
            // size.y = 2, origin.y is -3 and the top is 1, so t = 1 + 3 = 4.
            glm::mat4 toLocal = glm::inverse(b.toWorld);
            vec4 origin = toLocal * vec4(x, 0, z, 1), up = toLocal * vec4(0, 1, 0, 0);
            // The line runs along the top plane, as with a box tipped on its side, and would
            // divide by nearly zero.
            if (std::abs(up.y) < 1e-6f) continue;
            float top = b.center.y + b.size.y / 2;
            float t = (top - origin.y) / up.y;
            float lx = origin.x + t * up.x, lz = origin.z + t * up.z;
            const float eps = 1e-3f;
            if (std::abs(lx - b.center.x) > b.size.x / 2 + eps ||
                std::abs(lz - b.center.z) > b.size.z / 2 + eps)
                continue;
            // Where surfaces lie above one another, the one nearest to the mesh height wins, so an
            // agent below a bridge is not lifted onto it.
            if (float error = std::abs(t - meshY); error < bestError) {
                best = t;
                bestError = error;
            }
        }
        return best;
    }

    // Rebuilt tiles get new polygon references, so the old targets and corridors may point at
    // tiles that are gone. The agents keep their place and velocity and ask for a path again.
    void RepathAll() {
        for (auto& r : slots)
            if (NavMeshAgent* a = r.Get(); a && a->hasDestination_) a->destinationDirty_ = true;
    }

    // The order matters: slots of departed agents are freed first, newcomers and moved agents are
    // placed next, and only then is each agent prepared, the crowd updated once, and the result
    // written back.
    void Step(Scene& scene, float dt) {
        for (int i = 0; i < capacity; ++i) {
            auto& slot = slots[static_cast<size_t>(i)];
            // An empty handle is a free slot. A handle that is set but yields null belongs to a
            // destroyed agent, whose crowd entry still has to be removed.
            if (slot.handle() == Handle{}) continue;
            NavMeshAgent* a = slot.Get();
            if (!a || !a->isActiveAndEnabled()) Remove(i);
        }
        std::vector<NavMeshAgent*> agents;
        Gather(scene, nullptr, nullptr, &agents);
        for (NavMeshAgent* a : agents) {
            bool in = InCrowd(*a);
            // An agent moved from outside leaves the crowd and joins again at its new place,
            // losing its velocity and corridor; pushing it there would drag the old path along.
            if (in &&
                (a->warped_ || glm::distance(a->transform().position(), a->lastWritten_) > kMovedByCode)) {
                Remove(a->crowdIndex_);
                in = false;
            }
            a->warped_ = false;
            if (!in) Place(*a, a->transform().position(), nullptr);
        }

        for (int i = 0; i < capacity; ++i)
            if (NavMeshAgent* a = slots[static_cast<size_t>(i)].Get()) Prepare(i, *a, dt);
        crowd->update(dt, nullptr);
        for (int i = 0; i < capacity; ++i)
            if (NavMeshAgent* a = slots[static_cast<size_t>(i)].Get()) Finish(i, *a, dt);
    }

    void Prepare(int i, NavMeshAgent& a, float dt) {
        dtCrowdAgent* ag = crowd->getEditableAgent(i);
        StepState& st = stepStates[static_cast<size_t>(i)];
        st = {};
        // Handled once per change. A target off the mesh resets the move target, so the agent
        // stands still with no path found.
        if (a.destinationDirty_) {
            a.destinationDirty_ = false;
            a.arrived_ = a.pathFound_ = a.remainingKnown_ = false;
            dtPolyRef ref;
            float goal[3];
            if (a.hasDestination_ && Nearest(a.destination_, vec3(2, 4, 2), ref, goal)) {
                crowd->requestMoveTarget(i, ref, goal);
                a.goal_ = vec3(goal[0], GroundHeight(goal[0], goal[2], goal[1]), goal[2]);
            } else {
                crowd->resetMoveTarget(i);
            }
        }
        dtCrowdAgentParams p = Params(a);
        // Written as a negation so that a speed that is not a number also pins the agent.
        st.pinned = a.stopped_ || !(a.speed > 0);
        if (st.pinned) {
            dtVcopy(st.held, ag->npos);
            p.maxSpeed = 0;
            // A pinned agent has nothing to steer, and Finish puts it back where it stood, so
            // avoidance is left out.
            p.updateFlags &= ~DT_CROWD_OBSTACLE_AVOIDANCE;
        } else if (a.hasDestination_ && !a.arrived_ && ag->targetState == DT_CROWDAGENT_TARGET_VALID &&
                   ag->ncorners > 0 && (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) {
            // The crowd slows agents to a crawl near their goal; walk in at full speed instead and stop
            // on the spot, as a character would.
            const float* end = &ag->cornerVerts[(ag->ncorners - 1) * 3];
            float d = Dist2D(ag->npos, end);
            float slowDown = p.radius * 2;
            if (d < slowDown) {
                // The crowd scales speed by d / slowDown inside two radii of the goal, and this is
                // the inverse. With radius 0.5 and d = 0.25 the limit rises fourfold and the
                // crowd's factor of a quarter brings it back to the full speed. The floor on d
                // avoids dividing by zero.
                p.maxSpeed *= slowDown / std::max(d, 1e-3f);
                p.updateFlags &= ~DT_CROWD_OBSTACLE_AVOIDANCE;
            }
            // True when one step covers what is left before the stopping distance: at speed 3.5
            // and dt 0.02 a step is 0.07, so with a stopping distance of 1 it holds from d = 1.07.
            // Finish then sets the end position itself instead of letting the crowd overshoot.
            if (ag->ncorners == 1 && d - a.stoppingDistance <= a.speed * dt) {
                st.finishing = true;
                dtVcopy(st.end, end);
                dtVcopy(st.held, ag->npos);
            }
        }
        // Sent every step from a fresh copy, so changed agent fields take effect and the
        // adjustments above last for this step alone.
        crowd->updateAgentParameters(i, &p);
    }

    // Clears the target and all three velocities, as any left over would carry the agent on in the
    // next update. arrived_ holds until the destination is next marked dirty.
    void Arrive(int i, NavMeshAgent& a, dtCrowdAgent* ag) {
        crowd->resetMoveTarget(i);
        dtVset(ag->vel, 0, 0, 0);
        dtVset(ag->nvel, 0, 0, 0);
        dtVset(ag->dvel, 0, 0, 0);
        a.arrived_ = true;
    }

    // Goes through the corridor so that its first polygon follows the agent; writing npos alone
    // would leave the path starting somewhere else. The corridor may stop short of the target at
    // the mesh's edge.
    void MoveTo(dtCrowdAgent* ag, const float* target) {
        ag->corridor.movePosition(target, query.get(), filter());
        dtVcopy(ag->npos, ag->corridor.getPos());
    }

    // Adds up the corners the crowd knows, which are just the next few. If the last of them is not
    // the path's end, a straight line to the goal stands in for the rest: corners 3 and 4 apart
    // and 10 more to the goal give 17, a low estimate when the way bends later.
    float PathLength(const dtCrowdAgent* ag, const NavMeshAgent& a) const {
        float length = 0;
        const float* from = ag->npos;
        for (int c = 0; c < ag->ncorners; ++c) {
            length += dtVdist(from, &ag->cornerVerts[c * 3]);
            from = &ag->cornerVerts[c * 3];
        }
        if (ag->ncorners == 0 || !(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END))
            length += dtVdist(from, &a.goal_.x);
        return length;
    }

    void Finish(int i, NavMeshAgent& a, float dt) {
        dtCrowdAgent* ag = crowd->getEditableAgent(i);
        const StepState& st = stepStates[static_cast<size_t>(i)];
        // While a request is still pending neither state applies and pathFound_ keeps its value.
        if (ag->targetState == DT_CROWDAGENT_TARGET_VALID) a.pathFound_ = true;
        if (ag->targetState == DT_CROWDAGENT_TARGET_FAILED) a.pathFound_ = false;
        if (st.pinned) {
            // Others may have pushed it; it holds its ground.
            MoveTo(ag, st.held);
            // The corridor's position can differ slightly from the one held, so the exact value is
            // restored to keep a pinned agent from creeping.
            dtVcopy(ag->npos, st.held);
            dtVset(ag->vel, 0, 0, 0);
            dtVset(ag->nvel, 0, 0, 0);
            dtVset(ag->dvel, 0, 0, 0);
            a.velocity_ = vec3(0);
        } else {
            // Read before Arrive clears the velocity, so that the agent still turns towards its
            // movement in the step in which it arrives.
            vec3 moving(ag->vel[0], ag->vel[1], ag->vel[2]);
            if (st.finishing) {
                float away[3] = {st.held[0] - st.end[0], 0, st.held[2] - st.end[2]};
                float d = std::hypot(away[0], away[2]);
                float stopAt[3];
                dtVcopy(stopAt, st.end);
                if (d > 1e-4f && a.stoppingDistance > 0) {
                    // Steps back from the end towards where the agent stood. At distance 3 with a
                    // stopping distance of 1, k is 1/3 and it halts 1 short; if it was already
                    // within the stopping distance k is 1 and it stays where it was.
                    float k = std::min(a.stoppingDistance, d) / d;
                    stopAt[0] += away[0] * k;
                    stopAt[2] += away[2] * k;
                }
                MoveTo(ag, stopAt);
                a.goal_ = vec3(st.end[0], GroundHeight(st.end[0], st.end[2], st.end[1]), st.end[2]);
                Arrive(i, a, ag);
            } else if (a.hasDestination_ && !a.arrived_ && ag->targetState == DT_CROWDAGENT_TARGET_VALID &&
                       ag->ncorners > 0 && (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END) &&
                       PathLength(ag, a) <= a.stoppingDistance) {
                Arrive(i, a, ag);
            }
            a.velocity_ = a.arrived_ ? vec3(0) : moving;

            vec3 position(ag->npos[0], GroundHeight(ag->npos[0], ag->npos[2], ag->npos[1]), ag->npos[2]);
            Transform& t = a.transform();
            // Leaves the transform untouched for an agent that did not really move.
            if (glm::distance(position, t.position()) > 1e-6f) t.SetPosition(position);
            // Read back and not taken from `position`, so that rounding inside the transform is
            // not mistaken for a move in the next step.
            a.lastWritten_ = t.position();
            if (a.updateRotation && a.angularSpeed > 0 && std::hypot(moving.x, moving.z) > 0.05f) {
                vec3 f = t.forward();
                float current = glm::degrees(std::atan2(f.x, f.z));
                float wanted = glm::degrees(std::atan2(moving.x, moving.z));
                // Limits the turn per step: 120 degrees a second at dt 0.02 allows 2.4 degrees
                // either way. Movement slower than 0.05 is left out above, since its direction is
                // mostly noise.
                float turn =
                    std::clamp(math::DeltaAngle(current, wanted), -a.angularSpeed * dt, a.angularSpeed * dt);
                t.SetRotation(math::FromEuler({0, current + turn, 0}));
            }
        }
        if (a.arrived_) {
            a.remaining_ = glm::distance(a.transform().position(), a.goal_);
            a.remainingKnown_ = true;
        } else if (a.pathFound_) {
            a.remaining_ = PathLength(ag, a);
            a.remainingKnown_ = true;
        } else {
            a.remainingKnown_ = false;
        }
    }
};

// ---- the agent ----

void NavMeshAgent::SetDestination(vec3 target) {
    // Lets callers set the same target every frame without starting the path search over; this
    // also holds after arrival.
    if (hasDestination_ && glm::distance(target, destination_) < 1e-3f) return;
    destination_ = target;
    hasDestination_ = true;
    destinationDirty_ = true;
    remainingKnown_ = false;
}

void NavMeshAgent::ResetPath() {
    hasDestination_ = pathFound_ = arrived_ = remainingKnown_ = false;
    // With no destination set, the dirty mark makes the next Prepare clear the crowd's move
    // target.
    destinationDirty_ = true;
    velocity_ = vec3(0);
}

void NavMeshAgent::Warp(vec3 position) {
    ResetPath();
    transform().SetPosition(position);
    // Makes Step place the agent anew even if the jump was too short to pass kMovedByCode.
    warped_ = true;
}

float NavMeshAgent::remainingDistance() const {
    if (!hasDestination_) return 0;
    if (remainingKnown_) return remaining_;
    // Until Finish has measured the path, the straight line is the best estimate; it is at most
    // the real length.
    return glm::distance(transform().position(), destination_);
}

NavMeshAgent::~NavMeshAgent() {
    EnabledAgents::Remove(*this);  // a scene torn down without hooks
}

void NavMeshAgent::OnEnable() {
    EnabledAgents::Add(*this);
}

void NavMeshAgent::OnDisable() {
    EnabledAgents::Remove(*this);
    // Leaving the crowd drops the path; a destination set from here on is kept for the next enable.
    ResetPath();
    // Nothing is left to tell the crowd, since Step removes a disabled agent; Place sets the mark
    // again when it returns.
    destinationDirty_ = false;
}

// ---- the module ----

namespace {
std::vector<NavigationModule*>& LiveModules() {
    static std::vector<NavigationModule*> modules;
    return modules;
}
}  // namespace

std::string NavigationModule::KeptBakePath(const std::string& levelFile) {
    std::string path = levelFile;
    // "a.json" becomes "a.navmesh" and "a.txt" becomes "a.txt.navmesh". The length test leaves a
    // bare ".json" whole instead of giving an empty stem.
    if (path.size() > 5 && path.compare(path.size() - 5, 5, ".json") == 0) path.resize(path.size() - 5);
    return path + ".navmesh";
}

struct NavigationModule::Impl {
    NavigationModule& owner;
    std::unique_ptr<NavWorld> world;
    std::uint64_t nextId = 1;
    NavBakeReport report;
    std::string keptPath;  // where the loaded scene's bake is kept; empty when it is not
    navcache::Tiles kept;

    explicit Impl(NavigationModule& o) : owner(o) {}

    // Finds the bake kept beside the scene's level file. A missing one is the first load; one that
    // cannot be used is said once in the log and baked over.
    void OpenKept(Engine& engine) {
        // Cleared first so that each early return leaves no bake from an earlier scene. While
        // keptPath stays empty, Sync neither reads nor writes one.
        keptPath.clear();
        kept.clear();
        if (!owner.keepBakes || !engine.levels().HasScene(engine.scene().name())) return;
        try {
            keptPath = KeptBakePath(engine.levels().ScenePath(engine.scene().name()));
        } catch (const LevelError&) {
            return;  // the scene list was already found wanting when the scene loaded
        }
        storage::FileRead file = storage::ReadFile(keptPath);
        // keptPath remains set, so the bake of this load is written there; the same goes for a
        // file that cannot be read or decoded.
        if (file.status == storage::FileRead::Status::Missing) return;
        if (file.status == storage::FileRead::Status::Unreadable) {
            if (Unheard(keptPath)) spdlog::warn("navigation: cannot read the kept bake ({})", file.error);
            return;
        }
        std::string why;
        if (!navcache::Decode(file.bytes, kept, &why))
            spdlog::info("navigation: {}: {}; baking the mesh anew", keptPath, why);
    }

    void Keep(const std::vector<navcache::Tile>& tiles) {
        storage::RemoveStaleTemporaries(keptPath);
        std::string error;
        if (!storage::WriteAtomic(keptPath, navcache::Encode(tiles), &error) && Unheard(keptPath + " write"))
            spdlog::warn("navigation: cannot keep the baked mesh ({}); every load bakes it anew", error);
    }

    // A file's trouble goes to the log once a run, not on every load.
    static bool Unheard(const std::string& trouble) {
        static std::set<std::string> heard;
        // insert reports whether the text was new, which is true for its first occurrence alone.
        return heard.insert(trouble).second;
    }

    // Brings the mesh up to date with the scene's surfaces and obstacles. Only the bake as the scene
    // loads is kept on disk: writing a file is no work for the middle of a game.
    void Sync(Scene& scene, bool loading = false) {
        std::vector<Box> surfaces, obstacles;
        Gather(scene, &surfaces, &obstacles, nullptr);
        const NavBakeSettings& s = owner.settings;
        // The usual way out: each step and each query comes through here, and an unchanged scene
        // costs a gathering and a comparison.
        if (world && world->settings == s && world->surfaces == surfaces && world->obstacles == obstacles)
            return;
        if (surfaces.empty()) {
            // Tells the agents that they are in no crowd before the world goes; the list it
            // returns is not needed.
            if (world) world->Release();
            world.reset();
            return;
        }
        // Cell and tile sizes are divisors further on. The negated form also turns away values
        // that are not numbers.
        if (!(s.cellSize > 0 && s.cellHeight > 0 && s.tileSize > 0 && s.agentHeight > 0)) {
            spdlog::error(
                "navigation: the bake settings need a positive cell size, cell height, tile size "
                "and agent height");
            world.reset();
            return;
        }
        auto t0 = Now();
        Grid grid = GridFor(surfaces, s);
        if (world && world->settings == s && world->grid == grid) {
            std::vector<Box> changed;
            // Compared before the new lists replace the old, which must in turn happen before the
            // rebuild, because PrepareTile reads the world's lists.
            Diff(world->surfaces, surfaces, changed);
            Diff(world->obstacles, obstacles, changed);
            world->surfaces = std::move(surfaces);
            world->obstacles = std::move(obstacles);
            world->tilesBaked = world->tilesKept = 0;
            world->RebuildTilesUnder(changed);
            world->RepathAll();
            Report(*world, t0);
            spdlog::debug("navigation: rebuilt the tiles under {} changed boxes in {:.2f} ms", changed.size(),
                          report.milliseconds);
            return;
        }
        std::vector<NavWorld::Held> held;
        // Taken from the old world while it still exists. If the bake then fails, the agents are
        // already marked as outside any crowd.
        if (world) held = world->Release();
        auto fresh = std::make_unique<NavWorld>();
        fresh->settings = s;
        fresh->id = nextId++;
        fresh->grid = grid;
        fresh->surfaces = std::move(surfaces);
        fresh->obstacles = std::move(obstacles);
        // Given to later full bakes too, not just the one at load, so ground that returns to its
        // kept shape is not baked again.
        if (!keptPath.empty()) fresh->kept = &kept;
        std::vector<navcache::Tile> made;
        const bool keep = loading && !keptPath.empty();
        if (keep) fresh->record = &made;
        bool baked = fresh->Bake();
        // `made` is local to this call, so the world must not keep the pointer for its later
        // rebuilds.
        fresh->record = nullptr;
        if (!baked) {
            world.reset();
            return;
        }
        // The old world is still alive here, so a crowd that had grown keeps its size and need not
        // double again during Restore.
        fresh->MakeCrowd(std::max(64, world ? world->capacity : 0));
        world = std::move(fresh);
        world->Restore(held);
        // When every tile came from the kept bake there is nothing new to write.
        if (keep && world->tilesBaked > 0) Keep(made);
        Report(*world, t0);
        spdlog::debug("navigation: {} tiles of {:.0f} x {:.0f} m in {:.2f} ms, {} of them baked",
                      world->grid.tilesX * world->grid.tilesZ, world->grid.bmax.x - world->grid.bmin.x,
                      world->grid.bmax.z - world->grid.bmin.z, report.milliseconds, report.tilesBaked);
    }

    void Report(const NavWorld& w, std::chrono::steady_clock::time_point t0) {
        report.tilesBaked = w.tilesBaked;
        report.tilesKept = w.tilesKept;
        report.milliseconds = MillisecondsSince(t0);
    }

    // The engine the module was attached to, or the current one, which may be null; CurrentWorld
    // tests for that.
    Engine* engine() const { return owner.attached_ ? owner.attached_ : Engine::TryCurrent(); }
};

NavigationModule::NavigationModule() : impl_(std::make_unique<Impl>(*this)) {
    LiveModules().push_back(this);
}

NavigationModule::NavigationModule(Engine& engine) : NavigationModule() {
    attached_ = &engine;
    engine.AddModule(this);
}

NavigationModule::~NavigationModule() {
    if (attached_) attached_->RemoveModule(this);
    std::erase(LiveModules(), this);
}

void NavigationModule::OnSceneUnloading(Engine&) {
    // The world goes before the map it points into is cleared.
    impl_->world.reset();
    impl_->keptPath.clear();
    impl_->kept.clear();
}

void NavigationModule::OnSceneLoaded(Engine& engine) {
    impl_->world.reset();
    impl_->OpenKept(engine);
    impl_->Sync(engine.scene(), true);
}

void NavigationModule::PhysicsStep(Engine& engine, float step) {
    // Comes first so that agents walk on the ground as it is in this step; without surfaces there
    // is no world, and the agents are left alone.
    impl_->Sync(engine.scene());
    if (impl_->world) impl_->world->Step(engine.scene(), step);
}

const NavBakeReport& NavigationModule::lastBake() const {
    return impl_->report;
}

std::uint64_t NavigationModule::MeshFingerprint() const {
    navcache::Hasher h;
    // Without a mesh the result is the hasher's starting value.
    if (!impl_->world || !impl_->world->mesh) return h.value();
    const dtNavMesh& mesh = *impl_->world->mesh;
    for (int i = 0; i < mesh.getMaxTiles(); ++i)
        if (const dtMeshTile* tile = mesh.getTile(i); tile && tile->header) {
            h.Add(tile->header->x);
            h.Add(tile->header->y);
            h.Add(tile->data, static_cast<size_t>(tile->dataSize));
        }
    return h.value();
}

// ---- queries ----

// The world of the module serving the current engine (or the last one made), up to date.
NavWorld* Navigation::CurrentWorld() {
    NavigationModule* module = nullptr;
    for (NavigationModule* m : LiveModules())
        if (!module || m->impl_->engine() == Engine::TryCurrent()) module = m;
    if (!module || !module->impl_->engine()) return nullptr;
    // A query may follow a change to the scene before the next physics step, so the mesh is synced
    // here too. It can therefore take as long as a bake.
    module->impl_->Sync(module->impl_->engine()->scene());
    return module->impl_->world.get();
}

std::optional<vec3> Navigation::SamplePosition(vec3 point, float maxDistance) {
    // Turns away a negative distance and one that is not a number.
    if (!(maxDistance >= 0)) return std::nullopt;
    NavWorld* w = CurrentWorld();
    if (!w) return std::nullopt;
    dtPolyRef ref;
    float at[3];
    if (!w->Nearest(point, vec3(maxDistance), ref, at)) return std::nullopt;
    vec3 found(at[0], w->GroundHeight(at[0], at[2], at[1]), at[2]);
    // The search covers a box, whose corners lie further off than maxDistance: with a limit of 1,
    // a hit 0.9 away on both x and z is 1.27 away and is refused. It is tested after the height
    // correction, as that is the point returned.
    if (glm::distance(found, point) > maxDistance + 1e-4f) return std::nullopt;
    return found;
}

NavPath Navigation::CalculatePath(vec3 from, vec3 to) {
    NavPath path;
    NavWorld* w = CurrentWorld();
    if (!w) return path;
    dtPolyRef startRef, endRef;
    float start[3], end[3];
    if (!w->Nearest(from, vec3(2, 4, 2), startRef, start) || !w->Nearest(to, vec3(2, 4, 2), endRef, end))
        return path;
    // Bounds both the polygons searched and the corners returned; a route that needs more polygons
    // is cut off and reported as partial.
    constexpr int kMax = 256;
    dtPolyRef polys[kMax];
    int npolys = 0;
    dtStatus status = w->query->findPath(startRef, endRef, start, end, w->filter(), polys, &npolys, kMax);
    if (dtStatusFailed(status) || npolys == 0) return path;
    float last[3];
    dtVcopy(last, end);
    // The search ended at the reachable polygon nearest to the goal, so the path is drawn to the
    // point on it closest to `end`.
    if (polys[npolys - 1] != endRef) w->query->closestPointOnPoly(polys[npolys - 1], end, last, nullptr);
    float corners[kMax * 3];
    int ncorners = 0;
    w->query->findStraightPath(start, last, polys, npolys, corners, nullptr, nullptr, &ncorners, kMax);
    for (int c = 0; c < ncorners; ++c) {
        float* v = &corners[c * 3];
        path.corners.emplace_back(v[0], w->GroundHeight(v[0], v[2], v[1]), v[2]);
    }
    bool partial = polys[npolys - 1] != endRef || dtStatusDetail(status, DT_PARTIAL_RESULT);
    path.status = partial ? NavPathStatus::Partial : NavPathStatus::Complete;
    return path;
}

void RegisterNavigationComponents() {
    static bool done = false;
    // Later calls return at once, so the three types are registered a single time.
    if (done) return;
    done = true;
    RegisterComponent<NavMeshSurface>("NavMeshSurface");
    RegisterComponent<NavMeshObstacle>("NavMeshObstacle");
    RegisterComponent<NavMeshAgent>("NavMeshAgent");
}

}  // namespace camp
