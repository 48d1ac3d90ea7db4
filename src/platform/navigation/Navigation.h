// Walking characters across the level: the level marks walkable ground and what blocks it, the navigation
// module bakes a mesh from those boxes, and agents walk that mesh around obstacles and each other.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Fields.h"

namespace camp {

struct NavWorld;

// A walkable box: its top face is ground. Center and size are in the object's own frame, so the box
// follows the object's position, turn and scale.
class NavMeshSurface : public Component {
public:
    vec3 center{0, 0, 0};
    vec3 size{1, 1, 1};

    static void Describe(Fields<NavMeshSurface>& f) {
        f("center", &NavMeshSurface::center)("size", &NavMeshSurface::size);
    }
};

// A box nobody walks through, whatever its height (walls, fences, doorways while barred). Switching it
// off, or deactivating its object, opens the ground beneath it on the next physics step.
class NavMeshObstacle : public Component {
public:
    vec3 center{0, 0, 0};
    vec3 size{1, 1, 1};

    static void Describe(Fields<NavMeshObstacle>& f) {
        f("center", &NavMeshObstacle::center)("size", &NavMeshObstacle::size);
    }
};

// A character that walks the mesh to a destination. It owns its object's position (and, with
// updateRotation, its turn about y) while enabled; moving the object by code places the agent anew.
// Disabled, or with speed 0, it stands where it is and leaves its object alone.
class NavMeshAgent : public Component {
public:
    float speed = 3.5f;          // world units per second
    float acceleration = 8;      // units per second squared, to speed up and to turn the velocity
    float angularSpeed = 120;    // degrees per second the object turns toward its movement; 0 never turns
    float stoppingDistance = 0;  // it stops this far from the destination
    float radius = 0.5f;         // keeps this far from other agents
    float height = 2;
    bool updateRotation = true;

    static void Describe(Fields<NavMeshAgent>& f) {
        f("speed", &NavMeshAgent::speed)("acceleration", &NavMeshAgent::acceleration)(
            "angularSpeed", &NavMeshAgent::angularSpeed)("stoppingDistance", &NavMeshAgent::stoppingDistance)(
            "radius", &NavMeshAgent::radius)("height", &NavMeshAgent::height)("updateRotation",
                                                                              &NavMeshAgent::updateRotation);
    }

    // Walks toward the mesh point nearest `target`, from the next physics step on. Setting the same
    // destination again every frame is cheap: the path is only searched anew when it moved.
    void SetDestination(vec3 target);
    vec3 destination() const { return destination_; }
    // Forgets the destination; the agent stops.
    void ResetPath();
    // A stopped agent keeps its destination and path but does not move until released.
    bool isStopped() const { return stopped_; }
    void SetStopped(bool value) { stopped_ = value; }
    // Puts the agent (and its object) at `position` at once, dropping its destination.
    void Warp(vec3 position);

    vec3 velocity() const { return velocity_; }
    // Along the path to the destination; while the path is still being searched, the straight distance.
    // 0 without a destination.
    float remainingDistance() const;
    // A destination is set and a path to it (or toward it, if it cannot be reached) was found.
    bool hasPath() const { return hasDestination_ && pathFound_; }

    ~NavMeshAgent() override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend struct NavWorld;
    friend struct EnabledAgents;
    std::uint32_t enabledAt_ = 0;  // its place in the list of enabled agents, plus one
    vec3 destination_{0, 0, 0};
    vec3 goal_{0, 0, 0};  // the destination on the mesh
    vec3 velocity_{0, 0, 0};
    vec3 lastWritten_{0, 0, 0};
    float remaining_ = 0;
    bool hasDestination_ = false;
    bool destinationDirty_ = false;
    bool pathFound_ = false;
    bool arrived_ = false;
    bool stopped_ = false;
    bool warped_ = false;
    bool remainingKnown_ = false;
    bool warnedOffMesh_ = false;
    int crowdIndex_ = -1;
    std::uint64_t worldId_ = 0;
};

// How the mesh is baked. One mesh serves every agent, so agentRadius is the clearance kept from walls
// and edges for all of them.
struct NavBakeSettings {
    float cellSize = 0.25f;
    float cellHeight = 0.1f;
    float agentRadius = 0.5f;
    float agentHeight = 2;
    float maxClimb = 0.4f;
    float maxSlope = 45;  // degrees
    int tileSize = 32;    // cells along a tile's side
    bool operator==(const NavBakeSettings&) const = default;
};

// What the last bake (whole, or of the tiles under changed boxes) did.
struct NavBakeReport {
    int tilesBaked = 0;  // made by the bake
    int tilesKept = 0;   // taken from the bake kept on disk
    double milliseconds = 0;
};

// Bakes the mesh when a scene loads and again, tile by tile, on the first physics step after a surface
// or obstacle appeared, moved, or was switched off; then moves every agent by the step length.
//
// A scene loaded from a level file keeps its bake beside that file (see KeptBakePath) and the next load
// takes every tile whose inputs are unchanged from there: the geometry over the tile, its place and the
// settings, compared exactly, so a kept tile is byte for byte the one a bake would make. A missing,
// stale or damaged file is baked over; a folder that cannot be written to only costs the bake each time.
class NavigationModule : public EngineModule {
public:
    NavigationModule();
    // Adds itself to `engine` and removes itself again when destroyed; the engine must outlive it.
    explicit NavigationModule(Engine& engine);
    ~NavigationModule() override;
    NavigationModule(const NavigationModule&) = delete;
    NavigationModule& operator=(const NavigationModule&) = delete;

    NavBakeSettings settings;
    bool keepBakes = true;  // off: neither reads nor writes the kept bake

    void OnSceneUnloading(Engine& engine) override;
    void OnSceneLoaded(Engine& engine) override;
    void PhysicsStep(Engine& engine, float step) override;

    const NavBakeReport& lastBake() const;
    // A digest of the mesh as it stands, every tile's data included: equal meshes give equal values.
    std::uint64_t MeshFingerprint() const;
    // "levels/battle.json" keeps its bake in "levels/battle.navmesh".
    static std::string KeptBakePath(const std::string& levelFile);

private:
    friend class Navigation;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Engine* attached_ = nullptr;
};

enum class NavPathStatus { Complete, Partial, Invalid };

struct NavPath {
    NavPathStatus status = NavPathStatus::Invalid;
    std::vector<vec3> corners;  // from the start to the end (or as close as the mesh allows)
};

// Queries on the current scene's mesh, brought up to date first. Without a navigation module or mesh
// they find nothing.
class Navigation {
public:
    // The nearest mesh point within `maxDistance` of `point`.
    static std::optional<vec3> SamplePosition(vec3 point, float maxDistance);
    static NavPath CalculatePath(vec3 from, vec3 to);

private:
    static NavWorld* CurrentWorld();
};

// Makes "NavMeshSurface", "NavMeshObstacle" and "NavMeshAgent" known to level files.
void RegisterNavigationComponents();

}  // namespace camp
