// Platform-internal: one scene's physics world over Bullet. Colliders and bodies enlist while they run;
// the module syncs code moves in, steps, writes poses back and reports triggers. Game code uses
// Physics.h instead.
#pragma once

#include <memory>
#include <vector>

#include "platform/physics/Physics.h"

namespace camp {

class PhysicsWorld {
public:
    explicit PhysicsWorld(Scene& scene);  // enlists what already runs in `scene`
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The world made for `scene`, if any.
    static PhysicsWorld* Of(const Scene& scene);
    Scene& scene() const { return scene_; }

    void Add(Collider& c);
    void Remove(Collider& c);
    void Add(PhysicsBody& b);
    void Remove(PhysicsBody& b);
    // The collider is about to be deleted: deliver its pending exits now and forget it.
    void SendExitsOf(Collider& c);
    // Deleted without the usual hooks (scene teardown): drop it and every report that names it.
    void Forget(Collider& c);
    void Forget(PhysicsBody& b);
    PhysicsBody* BodyOf(const Collider& c) const;

    // Brings code moves, setting changes and enlistments into the simulation.
    void Sync();
    // One world step of `step` seconds, pose write-back, then the trigger reports.
    void Step(float step);
    std::vector<RaycastHit> Raycast(vec3 origin, vec3 direction, float maxDistance, std::uint32_t mask,
                                    bool all);
    void SetGravity(vec3 g);

private:
    struct Impl;
    Scene& scene_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace camp
