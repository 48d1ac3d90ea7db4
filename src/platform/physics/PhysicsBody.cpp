/*
 * Keeps velocity and force in the component between steps. The world copies them into Bullet at
 * the start of a step, then writes the resulting velocities back and clears the force. Code can
 * therefore set them even while no world exists.
 */
#include "platform/physics/PhysicsBody.h"

#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Fields.h"

namespace camp {

PhysicsBody::~PhysicsBody() {
    // Disabling leaves the body among those the world will write to when it is destroyed; Forget
    // takes it out.
    if (world_) world_->Forget(*this);
}

void PhysicsBody::Describe(Fields<PhysicsBody>& f) {
    f("mass", &PhysicsBody::mass)("useGravity", &PhysicsBody::useGravity)("isKinematic",
                                                                          &PhysicsBody::isKinematic);
    f("freezeRotationX", &PhysicsBody::freezeRotationX)("freezeRotationY", &PhysicsBody::freezeRotationY)(
        "freezeRotationZ", &PhysicsBody::freezeRotationZ)("friction", &PhysicsBody::friction)(
        "rollingFriction", &PhysicsBody::rollingFriction)("canSleep", &PhysicsBody::canSleep);
}

void PhysicsBody::SetVelocity(vec3 v) {
    velocity_ = v;
}

void PhysicsBody::SetAngularVelocity(vec3 w) {
    angularVelocity_ = w;
}

void PhysicsBody::AddForce(vec3 force, ForceMode mode) {
    if (isKinematic) return;
    // The same floor as the world uses for Bullet's mass, so a zero mass cannot divide by zero.
    float m = mass > 1e-4f ? mass : 1e-4f;
    switch (mode) {
        case ForceMode::Force:
            pendingForce_ += force;
            break;
        case ForceMode::Acceleration:
            // Bullet divides by mass again: acceleration 3 at mass 2 is stored as force 6.
            pendingForce_ += force * m;
            break;
        case ForceMode::Impulse:
            velocity_ += force / m;
            break;
        case ForceMode::VelocityChange:
            velocity_ += force;
            break;
    }
}

void PhysicsBody::AddRelativeForce(vec3 force, ForceMode mode) {
    AddForce(transform().rotation() * force, mode);
}

void PhysicsBody::MovePosition(vec3 position) {
    transform().SetPosition(position);
}

void PhysicsBody::MoveRotation(quat rotation) {
    transform().SetRotation(rotation);
}

void PhysicsBody::OnEnable() {
    // With no world yet, nothing is lost: its constructor adds the bodies already running.
    if (PhysicsWorld* w = PhysicsWorld::Of(gameObject().scene())) w->Add(*this);
}

void PhysicsBody::OnDisable() {
    if (world_) world_->Remove(*this);
}

}  // namespace camp
