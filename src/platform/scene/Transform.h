// Where a scene object sits: local pose against its parent, world pose on demand, ordered children.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/math/Math.h"

namespace camp {

class GameObject;
class MeshIndex;

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return owner_; }

    // Local pose, relative to the parent.
    vec3 localPosition() const { return localPosition_; }
    quat localRotation() const { return localRotation_; }
    vec3 localScale() const { return localScale_; }
    vec3 localEulerAngles() const;
    void SetLocalPosition(vec3 p);
    void SetLocalRotation(quat q);
    void SetLocalScale(vec3 s);
    void SetLocalEulerAngles(vec3 degrees);

    // World pose.
    vec3 position() const;
    quat rotation() const;
    vec3 eulerAngles() const;
    vec3 lossyScale() const;
    void SetPosition(vec3 p);
    void SetRotation(quat q);
    void SetEulerAngles(vec3 degrees);
    void SetPositionAndRotation(vec3 p, quat q);
    glm::mat4 localToWorldMatrix() const;
    glm::mat4 worldToLocalMatrix() const;

    vec3 forward() const { return rotation() * math::Forward; }
    vec3 right() const { return rotation() * math::Right; }
    vec3 up() const { return rotation() * math::Up; }
    // Turns so that forward points along `direction` (world up kept up); a zero direction changes nothing.
    void SetForward(vec3 direction);
    void LookAt(vec3 worldTarget, vec3 worldUp = math::Up);
    // LookAt(worldTarget), then a step of `distance` along the new forward: the same pose as the two
    // calls one after the other, marked changed once (a walker does this every frame).
    void LookAtAndStep(vec3 worldTarget, float distance);

    vec3 TransformPoint(vec3 local) const;
    vec3 InverseTransformPoint(vec3 world) const;
    vec3 TransformDirection(vec3 local) const;         // rotation only
    vec3 InverseTransformDirection(vec3 world) const;  // rotation only

    // Hierarchy. The first child is drawn beneath its siblings.
    Transform* parent() const { return parent_; }
    // Moves whenever any transform anywhere changes its parent: what was found by walking up from a
    // transform (the body a collider belongs to) holds while it stands still.
    static std::uint64_t parentingVersion() { return parentingVersion_; }
    // keepWorldPose: the object stays where it is in the world; otherwise its local pose is kept.
    void SetParent(Transform* newParent, bool keepWorldPose = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int i) const { return children_.at(i); }
    const std::vector<Transform*>& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    Transform* Find(std::string_view childName) const;  // a direct child by name
    bool IsChildOf(const Transform& ancestor) const;    // true for itself too
    Transform& root();

    // Bumps whenever this transform's own local pose changes.
    unsigned poseVersion() const { return poseVersion_; }
    // Changes whenever the world pose may have changed: this transform or one above it moved, scaled
    // or re-parented since the last read. Physics uses it to spot code moves without walking the chain.
    std::uint32_t worldVersion() const {
        Refresh();
        return worldVersion_;
    }
    // While watched (a count: the physics world's colliders on this object), each move of this
    // transform or one above it, and each layer change of its object, lists it with its scene.
    void Watch(bool on) { watched_ = static_cast<std::uint16_t>(on ? watched_ + 1 : watched_ - 1); }
    bool watched() const { return watched_ != 0; }

private:
    // What a move touches on each transform below the one moved (the marks and the children) sits
    // together at the front, so marking a horde's figures stale costs one cache line a transform.
    GameObject& owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    mutable bool worldValid_ = false;
    mutable bool rotationValid_ = false;  // worldRotation_ and worldScale_ hold (always so while worldValid_)
    // The inverse of world_, worked out on the first ask after a change: every child placed in world
    // space (a horde under its area) shares the one inverse. Kept apart, made on the first ask: only
    // parents are asked, and a horde's tens of thousands of joints and parts never are.
    mutable bool inverseValid_ = false;
    // Every child is stale (marked since its last read), so marking this one need not visit them: a
    // horde's far zombies move every frame, and nothing reads their markers' and models' poses between.
    mutable bool childrenStale_ = false;
    // Mesh renderers and groups of this object in the scene's mesh index, which hears of each change that
    // makes the world pose stale, and the slot of the entry while there is just one (-1: look for them).
    std::uint16_t drawn_ = 0;
    std::uint16_t watched_ = 0;
    std::uint16_t restingHere_ = 0;  // components of this object resting: a move wakes them
    // Its object is in the scene's grid of its tag (see Scene::VisitTaggedNear): the first move since
    // the grid last read its position lists it with the scene, to be read again at the next search.
    enum class GridMark : std::uint8_t { None, Filed, Moved };
    GridMark gridMark_ = GridMark::None;
    std::uint8_t grid_ = 0;  // which of the scene's grids, while one files it
    std::int32_t drawnSlot_ = -1;
    mutable std::uint32_t worldVersion_ = 1;
    std::uint32_t touchedAt_ = 0;  // its place in the scene's list of touched transforms, plus one
    unsigned poseVersion_ = 0;
    vec3 localPosition_{0, 0, 0};
    quat localRotation_{1, 0, 0, 0};
    vec3 localScale_{1, 1, 1};

    // The world pose, kept from the last read until this transform or one above it changes. A stale
    // transform has only stale transforms below it, so marking stops where the marks already are.
    void Changed();
    void Refresh() const;
    void RefreshRotation() const;  // the world rotation and scale alone, without the matrix
    mutable glm::mat4 world_{1};
    mutable quat worldRotation_{1, 0, 0, 0};
    mutable vec3 worldScale_{1, 1, 1};
    mutable std::unique_ptr<glm::mat4> worldInverse_;
    static inline std::uint64_t parentingVersion_ = 1;
    friend class MeshIndex;
    friend class Scene;
};

}  // namespace camp
