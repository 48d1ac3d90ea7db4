// A simulated body: the colliders on its object (and on children without a body of their own) move as
// one. Dynamic bodies fall, collide and write their pose back to the object after each world step;
// kinematic ones go where code puts their object and push dynamic ones aside.
#pragma once

#include "platform/math/Math.h"
#include "platform/scene/Component.h"

namespace camp {

template <class T>
class Fields;
class PhysicsWorld;

enum class ForceMode {
    Force,           // mass × acceleration, over the next step
    Acceleration,    // over the next step, whatever the mass
    Impulse,         // an instant change of momentum
    VelocityChange,  // an instant change of velocity, whatever the mass
};

class PhysicsBody : public Component {
public:
    ~PhysicsBody() override;

    // Level settings
    float mass = 1;
    bool useGravity = true;
    bool isKinematic = false;
    bool freezeRotationX = false;
    bool freezeRotationY = false;
    bool freezeRotationZ = false;
    // Surface friction against what it touches; 0 for a character steered by setting its velocity, so
    // the ground takes none of its speed.
    float friction = 0.5f;
    // How hard it is to roll on what it touches: 0 lets a ball roll on for ever, as Bullet does;
    // a little stops a spent cartridge within a metre or so.
    float rollingFriction = 0;
    // A dynamic body that may fall asleep once it has lain still for a moment (a spent cartridge): the
    // world then spends nothing on it until it is pushed, given a velocity or a force, or moved by code.
    // One asleep is not woken by what it rests on going away or moving by code, so this suits small
    // things that live briefly; bodies that stay awake are the rule.
    bool canSleep = false;

    // World-space velocities, as of the last step or the last write.
    vec3 velocity() const { return velocity_; }
    void SetVelocity(vec3 v);
    vec3 angularVelocity() const { return angularVelocity_; }  // radians per second
    void SetAngularVelocity(vec3 w);

    void AddForce(vec3 force, ForceMode mode = ForceMode::Force);
    // `force` in the body's own frame (its object's rotation).
    void AddRelativeForce(vec3 force, ForceMode mode = ForceMode::Force);
    // Places the body (its object) at once; the world sees it at the next step.
    void MovePosition(vec3 position);
    void MoveRotation(quat rotation);

    static void Describe(Fields<PhysicsBody>& f);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr;
    vec3 velocity_{0, 0, 0};
    vec3 angularVelocity_{0, 0, 0};
    vec3 pendingForce_{0, 0, 0};  // world-space, cleared by each step
};

}  // namespace camp
