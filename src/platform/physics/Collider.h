// Collision volumes. A collider on an object with a physics body (or under one, with no body of its own
// in between) becomes part of that body; any other collider is static level geometry. A trigger never
// blocks anything: it only reports what overlaps it (see PhysicsModule for the rules).
#pragma once

#include "platform/math/Math.h"
#include "platform/scene/Component.h"

namespace camp {

template <class T>
class Fields;
class PhysicsWorld;
class PhysicsBody;

// What a collider's shape is, in its object's own units (before the object's scale).
struct ColliderShape {
    enum class Kind { Box, Sphere, Capsule };
    Kind kind = Kind::Box;
    vec3 size{1, 1, 1};   // box: full size
    float radius = 0.5f;  // sphere, capsule
    float height = 2;     // capsule: end to end, caps included
    int axis = 1;         // capsule: 0 x, 1 y, 2 z
    bool operator==(const ColliderShape&) const = default;
};

class Collider : public Component {
public:
    ~Collider() override;

    // The shape's middle, in the object's local frame.
    vec3 center{0, 0, 0};
    // Reports overlaps instead of blocking; never hit by ray casts.
    bool isTrigger = false;

    virtual ColliderShape shape() const = 0;
    // The body this collider belongs to, or null for static geometry (as of the last physics step).
    PhysicsBody* attachedBody() const;

protected:
    void OnEnable() override;
    void OnDisable() override;
    // A destroyed collider sends its pending trigger exits here, while the other side can still name it.
    void OnDestroy() override;

private:
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr;
};

class BoxCollider : public Collider {
public:
    vec3 size{1, 1, 1};
    ColliderShape shape() const override { return {ColliderShape::Kind::Box, size, 0, 0, 1}; }
    static void Describe(Fields<BoxCollider>& f);
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;
    ColliderShape shape() const override { return {ColliderShape::Kind::Sphere, {}, radius, 0, 1}; }
    static void Describe(Fields<SphereCollider>& f);
};

// Scaled like its object: the radius by the larger scale across the axis, the height by the scale along it.
class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2;
    int direction = 1;  // the long axis: 0 x, 1 y, 2 z
    ColliderShape shape() const override {
        return {ColliderShape::Kind::Capsule, {}, radius, height, direction};
    }
    static void Describe(Fields<CapsuleCollider>& f);
};

}  // namespace camp
