/*
 * Forwards a component's enabling, routines and delayed calls to the scene of its owning object,
 * passing itself along so the scene can tell whose they are.
 */
#include "platform/Component.h"

#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace camp {

// From here on, handles to this component resolve to null.
Component::~Component() {
    HandleTable::Release(handle_);
}

Transform& Component::transform() const {
    return owner_->transform;
}

void Component::SetEnabled(bool value) {
    // Setting the same value again must not notify the scene twice.
    if (enabled_ == value) return;
    enabled_ = value;
    owner_->scene().OnEnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const {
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
