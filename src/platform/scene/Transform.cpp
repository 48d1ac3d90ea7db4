/*
 * Stores a local pose and works out the world pose only when it is read. The setters write local
 * values and call Changed, which marks this transform and those below it stale; Refresh and
 * RefreshRotation later rebuild from the topmost stale ancestor down. World setters convert into
 * the parent's space first and then use the local setters. Between calls, a cached world value is
 * valid only while the parent's is, which lets the marking stop early; code that makes a child
 * valid must therefore clear its parent's childrenStale_.
 */
#include "platform/scene/Transform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene/GameObject.h"
#include "platform/scene/MeshIndex.h"
#include "platform/scene/Scene.h"

namespace camp {

namespace {

// The world rotation of `t` is valid and is exactly no turn.
bool UnturnedRotation(const Transform& t) {
    // Reading the rotation also brings the world scale of `t` up to date, which LookAtAndStep
    // counts on when it uses the parent's worldScale_ directly.
    const quat q = t.rotation();
    return q.w == 1 && q.x == 0 && q.y == 0 && q.z == 0;
}

}  // namespace

vec3 Transform::localEulerAngles() const {
    return math::ToEuler(localRotation_);
}
void Transform::SetLocalPosition(vec3 p) {
    localPosition_ = p;
    ++poseVersion_;
    Changed();
}
void Transform::SetLocalRotation(quat q) {
    // Kept at unit length because the matrix conversion in Refresh expects a unit quaternion.
    localRotation_ = glm::normalize(q);
    ++poseVersion_;
    Changed();
}
void Transform::SetLocalScale(vec3 s) {
    localScale_ = s;
    ++poseVersion_;
    Changed();
}

// The first three notices come before the early return, so a transform that is already stale still
// reports its own move.
void Transform::Changed() {
    if (watched_) owner_.scene().NoteTouched(*this);
    if (restingHere_) owner_.scene().WakeRestingOn(owner_);
    if (gridMark_ == GridMark::Filed) owner_.scene().NoteGridMoved(*this);
    if (!worldValid_ && !rotationValid_) return;  // everything below is stale already
    worldValid_ = false;
    rotationValid_ = false;
    inverseValid_ = false;
    ++worldVersion_;
    if (drawn_) owner_.scene().meshes().Moved(*this);
    // If a parent moves ten times and is itself read after each move, but no child is, at most the
    // first move walks the children.
    if (childrenStale_) return;
    for (Transform* c : children_) c->Changed();
    childrenStale_ = true;
}

void Transform::Refresh() const {
    if (worldValid_) return;
    // Translation, rotation and scale written straight into the matrix: the same numbers as multiplying
    // the three matrices out, without the multiplications.
    glm::mat4 local = glm::mat4_cast(localRotation_);
    // Scaling the columns applies the scale before the rotation: a scale of (2, 1, 1) doubles only
    // the turned x axis.
    local[0] *= localScale_.x;
    local[1] *= localScale_.y;
    local[2] *= localScale_.z;
    local[3] = vec4(localPosition_, 1);
    if (parent_) {
        parent_->Refresh();
        // This child is about to become valid, so the parent's next Changed has to visit it; a
        // flag left true would keep an outdated world pose here.
        parent_->childrenStale_ = false;
        world_ = parent_->world_ * local;
        worldRotation_ = parent_->worldRotation_ * localRotation_;
        worldScale_ = parent_->worldScale_ * localScale_;
    } else {
        world_ = local;
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
    }
    worldValid_ = true;
    rotationValid_ = true;
}

// Serves callers that need only rotation or scale: no matrix is built, and worldValid_ stays false
// so that a later Refresh still builds it.
void Transform::RefreshRotation() const {
    if (worldValid_ || rotationValid_) return;
    if (parent_) {
        parent_->RefreshRotation();
        parent_->childrenStale_ = false;
        worldRotation_ = parent_->worldRotation_ * localRotation_;
        worldScale_ = parent_->worldScale_ * localScale_;
    } else {
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
    }
    rotationValid_ = true;
}
void Transform::SetLocalEulerAngles(vec3 degrees) {
    SetLocalRotation(math::FromEuler(degrees));
}

glm::mat4 Transform::localToWorldMatrix() const {
    Refresh();
    return world_;
}
glm::mat4 Transform::worldToLocalMatrix() const {
    Refresh();
    // Inverted only on demand; the memory is allocated at the first ask and reused after Changed
    // clears the flag.
    if (!inverseValid_) {
        if (!worldInverse_) worldInverse_ = std::make_unique<glm::mat4>();
        *worldInverse_ = glm::inverse(world_);
        inverseValid_ = true;
    }
    return *worldInverse_;
}

vec3 Transform::position() const {
    // A transform's own rotation and scale do not move its origin, so the parent's matrix is
    // enough and this one's need not be built.
    if (!parent_) return localPosition_;
    parent_->Refresh();
    return vec3(parent_->world_ * vec4(localPosition_, 1));
}
quat Transform::rotation() const {
    RefreshRotation();
    return worldRotation_;
}
vec3 Transform::eulerAngles() const {
    return math::ToEuler(rotation());
}
// The local scales multiplied axis by axis up the chain. Skew from a turned child under an
// unevenly scaled parent is not in it, though the matrix has it.
vec3 Transform::lossyScale() const {
    RefreshRotation();
    return worldScale_;
}

void Transform::SetPosition(vec3 p) {
    SetLocalPosition(parent_ ? vec3(parent_->worldToLocalMatrix() * vec4(p, 1)) : p);
}
void Transform::SetRotation(quat q) {
    // Under a parent turned 30 degrees about y, a wanted world turn of 90 about y is stored as a
    // local 60.
    SetLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}
void Transform::SetEulerAngles(vec3 degrees) {
    SetRotation(math::FromEuler(degrees));
}
void Transform::SetPositionAndRotation(vec3 p, quat q) {
    SetPosition(p);
    SetRotation(q);
}

void Transform::SetForward(vec3 direction) {
    // A vector shorter than about 1e-6 gives no usable direction, so the old rotation stays.
    if (glm::dot(direction, direction) < 1e-12f) return;
    SetRotation(math::LookRotation(direction, math::Up));
}
void Transform::LookAt(vec3 worldTarget, vec3 worldUp) {
    vec3 d = worldTarget - position();
    if (glm::dot(d, d) < 1e-12f) return;
    SetRotation(math::LookRotation(d, worldUp));
}

// Turns towards the target and walks along the new heading with a single Changed for both. The
// step is not cut off at the target: with the target 1 away and a distance of 3, it ends 2 beyond.
// When already at the target, it keeps its heading and still steps.
void Transform::LookAtAndStep(vec3 worldTarget, float distance) {
    const vec3 here = position();
    const vec3 d = worldTarget - here;
    // A walker's parent (its area) seldom turns: under an unturned parent the world rotation is the local
    // one, and the two products with the parent's rotation, an identity, are left out (they would give
    // the same numbers, but for the sign of a zero).
    const bool unturnedParent = parent_ && UnturnedRotation(*parent_);
    if (glm::dot(d, d) >= 1e-12f) {
        const quat q = math::LookRotation(d, math::Up);
        localRotation_ = glm::normalize(parent_ && !unturnedParent ? glm::inverse(parent_->rotation()) * q : q);
        ++poseVersion_;
        rotationValid_ = worldValid_ = false;  // Changed below marks the rest
    }
    // Fills in what RefreshRotation would compute, so the rotation() call below returns at once.
    if (unturnedParent && !rotationValid_) {
        parent_->childrenStale_ = false;
        worldRotation_ = localRotation_;
        worldScale_ = parent_->worldScale_ * localScale_;
        rotationValid_ = true;
    }
    const vec3 p = here + rotation() * math::Forward * distance;
    localPosition_ = parent_ ? vec3(parent_->worldToLocalMatrix() * vec4(p, 1)) : p;
    ++poseVersion_;
    // rotation() just made the world rotation valid again, so the marking below goes all the way down.
    Changed();
}

vec3 Transform::TransformPoint(vec3 local) const {
    return vec3(localToWorldMatrix() * vec4(local, 1));
}
vec3 Transform::InverseTransformPoint(vec3 world) const {
    return vec3(worldToLocalMatrix() * vec4(world, 1));
}
vec3 Transform::TransformDirection(vec3 local) const {
    return rotation() * local;
}
vec3 Transform::InverseTransformDirection(vec3 world) const {
    return glm::inverse(rotation()) * world;
}

void Transform::SetParent(Transform* newParent, bool keepWorldPose) {
    if (newParent == parent_) return;
    if (newParent && newParent->IsChildOf(*this)) return;  // would make a loop
    ++parentingVersion_;
    // The active state and world pose must be read before parent_ changes, as they depend on the
    // old chain. The reads also leave the rotation valid, so Changed below reaches the subtree.
    bool wasActive = owner_.activeInHierarchy();
    vec3 worldPos = position();
    quat worldRot = rotation();
    vec3 worldScale = lossyScale();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = newParent;
    Changed();
    if (parent_) {
        parent_->children_.push_back(this);
        // Without this, a parent whose other children were already stale would skip the newcomer
        // when it next moves.
        parent_->childrenStale_ = false;
    }
    if (keepWorldPose) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        // Divides by the size of the parent's scale and puts its sign back: world scale 6 under a
        // parent at -2 becomes 6 / 2 * -1 = -3. The lower bound avoids a division by zero.
        vec3 ps = parent_ ? parent_->lossyScale() : vec3(1);
        SetLocalScale(worldScale / glm::max(glm::abs(ps), vec3(1e-6f)) * glm::sign(ps));
    }
    ++poseVersion_;
    owner_.OnParentChanged(wasActive);
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return owner_.RootIndex();
    auto& sib = parent_->children_;
    return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}
void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    // The index counts places after the removal: moving A in A, B, C to 1 gives B, A, C, and to 9
    // is clamped to 2, giving B, C, A.
    index = std::clamp(index, 0, static_cast<int>(sib.size()));
    sib.insert(sib.begin() + index, this);
}
void Transform::SetAsLastSibling() {
    // The count still includes this transform, so it is one too high; the clamp in SetSiblingIndex
    // brings it to the last place.
    if (parent_) SetSiblingIndex(static_cast<int>(parent_->children_.size()));
}

Transform* Transform::Find(std::string_view childName) const {
    // Looks at direct children only, and the first match in sibling order wins.
    for (Transform* c : children_)
        if (c->gameObject().name == childName) return c;
    return nullptr;
}
// The walk starts at this transform, so it counts as its own child; SetParent relies on that to
// refuse itself as well as its descendants.
bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &ancestor) return true;
    return false;
}
Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

}  // namespace camp
