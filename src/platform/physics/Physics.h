// The physics world of the running scene: the engine module that steps it and the queries game code asks
// of it. Layers 0..31 map onto collision groups; a layer collides with every layer unless told otherwise.
//
// Triggers. A trigger collider senses non-trigger colliders whose layer it collides with, if at least
// one of the two belongs to a body (static scenery never fills a static trigger) and they are not parts
// of the same body. Other triggers are not sensed. After each world step, for every trigger in the order
// the colliders were enabled: exits, then enters, then stays; an overlap gets a stay on every step it
// holds, its first included. Every running component of the trigger's object hears
// On…(otherCollider) and every running component of the other collider's object hears
// On…(triggerCollider). An overlap that ends because either side was disabled, deactivated or changed
// into or out of a trigger exits at the next step's reports; one that ends by destruction exits at the
// end of that frame, as the collider is deleted. A scene load ends every overlap without reports;
// those that still hold in the new world enter again.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsBody.h"
#include "platform/scene/Engine.h"

namespace camp {

class PhysicsWorld;

constexpr std::uint32_t AllLayers = 0xffffffffu;
constexpr float Unlimited = std::numeric_limits<float>::infinity();

struct RaycastHit {
    Collider* collider = nullptr;  // valid until the end of the frame
    GameObject* gameObject = nullptr;
    PhysicsBody* body = nullptr;  // the body the collider belongs to, if any
    vec3 point{0, 0, 0};
    vec3 normal{0, 0, 0};
    float distance = 0;
};

// Queries on the current world. Rays see colliders where their objects are now, also between steps;
// they miss triggers, disabled colliders and colliders they start inside.
class Physics {
public:
    // `direction` need not be unit length; a zero direction hits nothing.
    static bool Raycast(vec3 origin, vec3 direction, RaycastHit& hit, float maxDistance = Unlimited,
                        std::uint32_t layerMask = AllLayers);
    static bool Raycast(vec3 origin, vec3 direction, float maxDistance = Unlimited,
                        std::uint32_t layerMask = AllLayers);
    // Every hit along the ray, nearest first.
    static std::vector<RaycastHit> RaycastAll(vec3 origin, vec3 direction, float maxDistance = Unlimited,
                                              std::uint32_t layerMask = AllLayers);

    static vec3 gravity();
    static void SetGravity(vec3 g);
    // Shared by every world; takes effect at the next step.
    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layerA, int layerB);
    static void ResetLayerCollisions();  // every layer collides with every layer

    static std::uint32_t CollisionMaskOf(int layer);
};

// Add one to an engine to give its scenes physics. The world is rebuilt on every scene load and stepped
// once per physics step, after every OnPhysicsStep, with the step length.
class PhysicsModule : public EngineModule {
public:
    PhysicsModule();
    ~PhysicsModule() override;
    PhysicsModule(const PhysicsModule&) = delete;
    PhysicsModule& operator=(const PhysicsModule&) = delete;

    // The module that Physics:: queries use: the most recently made one still alive.
    static PhysicsModule* Current();
    // The world of `scene`, made (from the colliders and bodies already running) on first use.
    PhysicsWorld& WorldOf(Scene& scene);

    void OnSceneUnloading(Engine& engine) override;
    void OnSceneLoaded(Engine& engine) override;
    void PhysicsStep(Engine& engine, float step) override;

private:
    std::unique_ptr<PhysicsWorld> world_;
    Engine* engine_ = nullptr;  // removed from it on destruction, so it never calls a dead module
};

// Registers "PhysicsBody", "BoxCollider", "CapsuleCollider" and "SphereCollider" for level files.
void RegisterPhysicsComponents();

}  // namespace camp
