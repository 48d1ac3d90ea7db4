/*
 * Answers ray queries through the newest living module, whose world is looked up for the running
 * engine's scene. A module owns at most one world; WorldOf builds it on demand, so a query, a
 * scene load or a step may be what creates it. Without a module or an engine, queries report no
 * hit.
 */
#include "platform/physics/Physics.h"

#include <algorithm>

#include "platform/physics/PhysicsLayers.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Fields.h"

namespace camp {

namespace {
std::vector<PhysicsModule*>& Modules() {
    static std::vector<PhysicsModule*> modules;
    return modules;
}

PhysicsWorld* CurrentWorld() {
    PhysicsModule* m = PhysicsModule::Current();
    Engine* e = Engine::TryCurrent();
    return m && e ? &m->WorldOf(e->scene()) : nullptr;
}
}  // namespace

bool Physics::Raycast(vec3 origin, vec3 direction, RaycastHit& hit, float maxDistance,
                      std::uint32_t layerMask) {
    PhysicsWorld* w = CurrentWorld();
    if (!w) return false;
    auto hits = w->Raycast(origin, direction, maxDistance, layerMask, false);
    if (hits.empty()) return false;
    // Written only on a hit; after a miss the caller's struct keeps its old contents.
    hit = hits.front();
    return true;
}

bool Physics::Raycast(vec3 origin, vec3 direction, float maxDistance, std::uint32_t layerMask) {
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance, layerMask);
}

std::vector<RaycastHit> Physics::RaycastAll(vec3 origin, vec3 direction, float maxDistance,
                                            std::uint32_t layerMask) {
    PhysicsWorld* w = CurrentWorld();
    return w ? w->Raycast(origin, direction, maxDistance, layerMask, true) : std::vector<RaycastHit>{};
}

PhysicsModule::PhysicsModule() : engine_(Engine::TryCurrent()) {
    Modules().push_back(this);
}

PhysicsModule::~PhysicsModule() {
    std::erase(Modules(), this);
    world_.reset();
    // Only an engine still alive can be told; one that died first has already said goodbye through
    // OnSceneUnloading, which forgot it.
    if (engine_ && Engine::TryCurrent() == engine_) engine_->RemoveModule(this);
}

PhysicsModule* PhysicsModule::Current() {
    // Destroying the newest module hands queries back to the one made before it.
    return Modules().empty() ? nullptr : Modules().back();
}

PhysicsWorld& PhysicsModule::WorldOf(Scene& scene) {
    if (!world_ || &world_->scene() != &scene) {
        // The old world goes first: its destructor nulls world_ in the components it knew, which
        // would undo the links a new world had just set.
        world_.reset();
        world_ = std::make_unique<PhysicsWorld>(scene);
    }
    return *world_;
}

void PhysicsModule::OnSceneUnloading(Engine&) {
    world_.reset();
    engine_ = nullptr;  // also the engine's last word as it is destroyed
}

void PhysicsModule::OnSceneLoaded(Engine& engine) {
    engine_ = &engine;
    // WorldOf compares scene addresses only, so the reset forces a rebuild even when the scene
    // object is the same.
    world_.reset();
    WorldOf(engine.scene());
}

void PhysicsModule::PhysicsStep(Engine& engine, float step) {
    // A module made before its engine learns of it here or in OnSceneLoaded.
    engine_ = &engine;
    WorldOf(engine.scene()).Step(step);
}

void RegisterPhysicsComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterComponent<PhysicsBody>("PhysicsBody");
    RegisterComponent<BoxCollider>("BoxCollider");
    RegisterComponent<CapsuleCollider>("CapsuleCollider");
    RegisterComponent<SphereCollider>("SphereCollider");
    RegisterComponent<PhysicsLayers>("PhysicsLayers");
}

}  // namespace camp
