/*
 * Changes an object's state and tells its scene what the scene tracks: tags, activity, touched
 * transforms and components. Activity notices carry the state from before the change, so it must
 * be read before the flag or parent is altered. While pending_ is set, CreateComponent calls and
 * parent-change notices are held back.
 */
#include "platform/scene/GameObject.h"

#include <algorithm>
#include <utility>

#include "platform/scene/Scene.h"

namespace camp {

GameObject::GameObject(Scene& scene, std::string objectName) : scene_(&scene), name(std::move(objectName)) {
    handle_ = HandleTable::Acquire(this);
}

GameObject::~GameObject() {
    // Components go first, while the transform and this object's handle are still valid for their
    // destructors.
    components_.clear();
    scene_->ForgetTouched(transform);
    HandleTable::Release(handle_);
}

void GameObject::SetTag(std::string t) {
    if (t == tag_) return;
    std::string old = std::exchange(tag_, std::move(t));
    scene_->OnTagChanged(*this, old);
}

void GameObject::SetLayer(int l) {
    int layer = std::clamp(l, 0, 31);
    if (layer != layer_ && transform.watched()) scene_->NoteTouched(transform);
    layer_ = layer;
}

bool GameObject::activeInHierarchy() const {
    for (const Transform* t = &transform; t; t = t->parent())
        if (!t->gameObject().activeSelf_) return false;
    return true;
}

void GameObject::SetActive(bool value) {
    if (activeSelf_ == value) return;
    // Read before the flip, since the walk up the parents includes this object's own flag.
    bool was = activeInHierarchy();
    activeSelf_ = value;
    scene_->OnActiveChanged(*this, was);
}

Component* GameObject::AddComponent(const ComponentType& type) {
    std::unique_ptr<Component> c = type.create();
    Component* raw = c.get();
    raw->owner_ = this;
    raw->type_ = &type;
    // raw must be a Component* here, because Ref casts the stored void* back to Component* before
    // T*.
    raw->handle_ = HandleTable::Acquire(raw);
    components_.push_back(std::move(c));
    scene_->List(*raw);
    if (!pending_) scene_->CreateComponent(*this, *raw);
    return raw;
}

void GameObject::OnParentChanged(bool wasActive) {
    if (!pending_ && !destroyed_) scene_->OnActiveChanged(*this, wasActive);
}

int GameObject::RootIndex() const {
    int i = 0;
    for (GameObject* o : scene_->roots()) {
        if (o == this) return i;
        ++i;
    }
    return 0;
}

}  // namespace camp
