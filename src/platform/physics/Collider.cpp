/*
 * Connects colliders to the physics world and lists their fields for level files. Enabling finds
 * the world through the scene; disabling, destroying and body lookup go through world_, which is
 * only read here and left to PhysicsWorld, a friend, to set. While it is null they do nothing.
 */
#include "platform/physics/Collider.h"

#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Fields.h"

namespace camp {

namespace {
template <class T>
void DescribeCollider(Fields<T>& f) {
    // &BoxCollider::center has type vec3 Collider::*, because the member is inherited; the casts
    // turn it into a pointer to member of T.
    f("center", static_cast<vec3 T::*>(&T::center))("isTrigger", static_cast<bool T::*>(&T::isTrigger));
}
}  // namespace

Collider::~Collider() {
    // The derived part is already destroyed here, so Forget must not call shape().
    if (world_) world_->Forget(*this);
}

PhysicsBody* Collider::attachedBody() const {
    return world_ ? world_->BodyOf(*this) : nullptr;
}

void Collider::OnEnable() {
    if (PhysicsWorld* w = PhysicsWorld::Of(gameObject().scene())) w->Add(*this);
}

void Collider::OnDisable() {
    if (world_) world_->Remove(*this);
}

void Collider::OnDestroy() {
    if (world_) world_->SendExitsOf(*this);
}

void BoxCollider::Describe(Fields<BoxCollider>& f) {
    DescribeCollider(f);
    f("size", &BoxCollider::size);
}

void SphereCollider::Describe(Fields<SphereCollider>& f) {
    DescribeCollider(f);
    f("radius", &SphereCollider::radius);
}

void CapsuleCollider::Describe(Fields<CapsuleCollider>& f) {
    DescribeCollider(f);
    f("radius", &CapsuleCollider::radius)("height", &CapsuleCollider::height)("direction",
                                                                              &CapsuleCollider::direction);
}

}  // namespace camp
