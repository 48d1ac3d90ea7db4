/*
 * Passes a component's requests for routines, delayed calls, rest and switching on to its owner's
 * scene, which does the work. Nearly everything here goes through owner_, so it must be set before
 * these methods are called.
 */
#include "platform/scene/Component.h"

#include "platform/scene/ComponentType.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace camp {

Component::~Component() {
    HandleTable::Release(handle_);
}

// The mark is one bit per hook on the shared type, not on this object: LateFrame is 2, so it sets
// 1 << 2 = 4 for every component of the type.
void Component::LacksHook(FrameHook hook) const {
    type_->lacksHooks |= static_cast<std::uint8_t>(1u << static_cast<unsigned>(hook));
}
void Component::OnPhysicsStep() {
    LacksHook(FrameHook::PhysicsStep);
}
void Component::OnFrame() {
    LacksHook(FrameHook::Frame);
}
void Component::OnLateFrame() {
    LacksHook(FrameHook::LateFrame);
}
void Component::OnGui() {
    LacksHook(FrameHook::Gui);
}

Transform& Component::transform() const {
    return owner_->transform;
}

void Component::SetEnabled(bool value) {
    // The scene hears only of real changes.
    if (enabled_ == value) return;
    enabled_ = value;
    owner_->scene().OnEnabledChanged(*this);
}

void Component::RestUntilNear(const GameObject& watcher, vec3 point, float radius, float farRadius) {
    owner_->scene().Rest(*this, watcher, point, radius, farRadius);
}
void Component::Wake() {
    if (resting_) owner_->scene().Wake(*this);
}

bool Component::isActiveAndEnabled() const {
    // Unlike enabled_, this is true only between OnEnable and OnDisable.
    return running_;
}

RoutineId Component::StartRoutine(Routine routine) {
    return owner_->scene().StartRoutine(*this, std::move(routine));
}
void Component::StopRoutine(RoutineId id) {
    owner_->scene().StopRoutine(*this, id);
}
void Component::StopAllRoutines() {
    owner_->scene().StopAllRoutines(*this);
}
void Component::Invoke(std::function<void()> op, float delay) {
    owner_->scene().Invoke(*this, std::move(op), delay);
}
void Component::CancelInvoke() {
    owner_->scene().CancelInvoke(*this);
}
bool Component::IsInvoking() const {
    return owner_->scene().IsInvoking(*this);
}

}  // namespace camp
