/*
 * Shows the flash and stretches the tracer when Play is called, then counts both down in
 * OnLateFrame and switches each off when its own time runs out. Another Play restarts the timers.
 */
#include "presentation/ShotEffects.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Time.h"

namespace camp {

void ShotEffects::Play(vec3 hitPoint) {
    ++played_;
    if (GameObject* f = flash.Get()) {
        f->SetActive(true);
        // A fresh turn each shot, so rapid fire does not show the same star twice.
        f->transform.SetLocalRotation(glm::angleAxis(static_cast<float>(played_) * 2.4f, math::Forward));
        flashLeft_ = flashTime;
    }
    GameObject* t = tracer.Get();
    if (!t) return;
    vec3 from = flash ? flash->transform.position() : transform().position();
    vec3 along = hitPoint - from;
    float length = glm::length(along);
    // Too short to draw, and a zero length would break the division that makes the direction.
    if (length < 0.05f) return;
    t->SetActive(true);
    // The line is stretched about its middle: a hit 6 m away puts it 3 m out with a z scale of 6.
    t->transform.SetPositionAndRotation(from + along * 0.5f, math::LookRotation(along / length));
    t->transform.SetLocalScale(vec3(1, 1, length));
    tracerLeft_ = tracerTime;
}

void ShotEffects::OnLateFrame() {
    float dt = Time::deltaTime();
    auto fade = [dt](float& left, const Ref<GameObject>& object) {
        if (left <= 0) return;
        left -= dt;
        if (left <= 0 && object) object->SetActive(false);
    };
    fade(flashLeft_, flash);
    fade(tracerLeft_, tracer);
}

void ShotEffects::OnDisable() {
    // With the timers cleared, nothing is left half shown when the component is enabled again.
    flashLeft_ = tracerLeft_ = 0;
    if (flash) flash->SetActive(false);
    if (tracer) tracer->SetActive(false);
}

}  // namespace camp
