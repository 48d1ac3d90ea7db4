// A scene object: name, tag, layer, active flag, transform and components. The scene owns it; code
// keeps Ref<GameObject> across frames, never a raw pointer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/ComponentType.h"
#include "platform/scene/ObjectPool.h"
#include "platform/scene/Transform.h"

namespace camp {

class Scene;

class GameObject {
    // What a frame over a horde reads of each object (its scene, whether it is active, its transform's
    // marks) sits together at the front, the name behind.
    Scene* scene_;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool destroyed_ = false;
    bool persistent_ = false;
    bool pending_ = false;  // made by a loader or a copy, not yet awake
    bool dying_ = false;    // deleted in the current round of the end-of-frame flush
    // While the scene's grid of its tag files it (see TagGrid): its slot in its cell and the cell's number,
    // in room the layout leaves free before the transform.
    std::uint16_t gridSlot_ = 0;
    std::uint32_t gridCell_ = 0;

public:
    GameObject(Scene& scene, std::string name);
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();
    // Objects of the scene lie side by side in its pool, in the order they are made.
    static void* operator new(std::size_t bytes) { return objectpool::Allocate(bytes); }
    static void operator delete(void* p, std::size_t bytes) noexcept { objectpool::Free(p, bytes); }

    Transform transform{*this};
    std::string name;

    // The scene lists objects by tag, so a new tag goes through SetTag.
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag);

    int layer() const { return layer_; }
    void SetLayer(int layer);  // 0..31; out-of-range values are clamped
    bool CompareTag(std::string_view t) const { return tag_ == t; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void SetActive(bool value);

    Scene& scene() const { return *scene_; }
    Handle handle() const { return handle_; }
    bool isDestroyed() const { return destroyed_; }  // queued for deletion at the end of the frame
    bool persistent() const { return persistent_; }

    // The id the object has in its level file; written back by the level tool.
    std::string id;
    // Set on the root of a template: the template's name, so references to it are written back by name.
    std::string templateName;

    // Components.
    template <class T>
    T* AddComponent() {
        return static_cast<T*>(AddComponent(ComponentType::Of<T>()));
    }
    Component* AddComponent(const ComponentType& type);
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (T* t = c->destroyed_ ? nullptr : ComponentAs<T>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (T* t = c->destroyed_ ? nullptr : ComponentAs<T>(c.get())) out.push_back(t);
        return out;
    }
    // Depth first, this object first, in child order. Inactive objects are skipped unless asked for.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (Transform* c : transform.children())
            if (T* t = c->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const Transform* t = &transform; t; t = t->parent())
            if (T* c = t->gameObject().GetComponent<T>()) return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class Scene;
    friend class TagGrid;
    friend class Transform;
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (T* t : GetComponents<T>()) out.push_back(t);
        for (Transform* c : transform.children()) c->gameObject().CollectInChildren<T>(out, includeInactive);
    }
    void OnParentChanged(bool wasActive);
    int RootIndex() const;

    std::string tag_ = "Untagged";
    std::uint64_t order_ = 0;  // creation order in its scene: the order every listing keeps
    Handle handle_{};
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
Handle Ref<T>::HandleOf(T* target) {
    return target->handle();
}

}  // namespace camp
