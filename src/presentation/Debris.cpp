#include "presentation/Debris.h"

#include <cmath>

#include "platform/physics/Physics.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Time.h"

namespace camp {

namespace {
constexpr float kLookDown = 10;        // how far below the throw a ground is looked for
constexpr float kRollingSpeed = 0.3f;  // a bounce slower than this, metres a second, is the last
constexpr float kStillSpeed = 0.02f;   // rolling slower than this, it lies still
}  // namespace

void Debris::Throw(vec3 velocity) {
    velocity_ = velocity;
    const vec3 flat(velocity.x, 0, velocity.z);
    axis_ = glm::length(flat) > 1e-4f ? glm::normalize(glm::cross(math::Up, flat)) : vec3(0, 0, 1);
    lookForGround_ = true;
    rolling_ = false;
    spinNow_ = glm::radians(spin);
    lying_ = false;
    SetEnabled(true);
}

void Debris::OnFrame() {
    if (lying_) {
        SetEnabled(false);  // out of the frame until it is thrown
        return;
    }
    Transform& t = transform();
    if (lookForGround_) {  // in the frame, where the world can be asked
        lookForGround_ = false;
        RaycastHit hit;
        grounded_ = Physics::Raycast(t.position(), -math::Up, hit, kLookDown, groundLayers);
        ground_ = hit.point.y + radius;
    }
    const float dt = Time::deltaTime();
    if (dt <= 0) return;
    vec3 at = t.position();
    quat turn = t.rotation();
    if (!rolling_) {
        // Flight: the exact arc over the frame, so any frame rate throws it the same way.
        const vec3 g = Physics::gravity();
        at += velocity_ * dt + g * (0.5f * dt * dt);
        velocity_ += g * dt;
        turn = glm::angleAxis(spinNow_ * dt, axis_) * turn;
        if (grounded_ && at.y <= ground_ && velocity_.y < 0) {
            at.y = ground_;
            velocity_.y = -velocity_.y * bounce;
            velocity_.x *= friction;
            velocity_.z *= friction;
            spinNow_ *= friction;
            if (velocity_.y < kRollingSpeed) {
                velocity_.y = 0;
                rolling_ = true;
            }
        }
    } else {
        // On the ground it rolls along, slowing, turning as far as it travels.
        velocity_ *= std::exp(-rolling * dt);
        const float speed = glm::length(velocity_);
        at += velocity_ * dt;
        if (speed > 1e-5f)
            turn = glm::angleAxis(speed * dt / std::max(radius, 1e-3f),
                                  glm::normalize(glm::cross(math::Up, velocity_))) *
                   turn;
        if (speed < kStillSpeed) lying_ = true;
    }
    t.SetPositionAndRotation(at, turn);
}

}  // namespace camp
