/*
 * Bobs this object along its enabled local axes and spins the target. The bob is an absolute
 * position worked out from the scene clock, while the spin adds to the rotation left by the
 * previous frame.
 */
#include "presentation/ObjectAnimation.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/Random.h"
#include "platform/scene/Time.h"

namespace camp {

void ObjectAnimation::OnStart() {
    if (!target) target = &gameObject();
    // Negating all three lengths mirrors the path, which equals a shift of half a cycle.
    if (isRandomMovement && Random::Global().Range(0, 2) == 1) {
        movingLengthX = -movingLengthX;
        movingLengthY = -movingLengthY;
        movingLengthZ = -movingLengthZ;
    }
}

void ObjectAnimation::OnFrame() {
    if (isMoving) MovementAnimation();
    if (isRotating) RotationMovement();
}

void ObjectAnimation::MovementAnimation() {
    // Everyone reads the same scene clock, so equal speeds bob in step.
    float u = static_cast<float>(Time::timeSinceLevelLoad()) * movingSpeed;
    // Folds u into 0 to 2, then p climbs to 1 and returns: u = 2.5 gives p = 0.5, offset 0, and u
    // = 3 gives p = 1, the full length.
    float r = std::clamp(u - 2.0f * std::floor(u / 2.0f), 0.0f, 2.0f);
    float p = 1.0f - std::abs(r - 1.0f);
    vec3 local = transform().localPosition();
    if (isMovingX) local.x = movingLengthX * (2 * p - 1);
    if (isMovingY) local.y = movingLengthY * (2 * p - 1);
    if (isMovingZ) local.z = movingLengthZ * (2 * p - 1);
    transform().SetLocalPosition(local);
}

void ObjectAnimation::RotationMovement() {
    GameObject* t = target ? target.Get() : &gameObject();
    float len = glm::length(rotatingDirection);
    // A zero direction has no axis to normalise.
    if (len < 1e-6f) return;
    float angle = glm::radians(roatatingSpeed * Time::deltaTime());
    t->transform.SetLocalRotation(t->transform.localRotation() *
                                  glm::angleAxis(angle, rotatingDirection / len));
}

}  // namespace camp
