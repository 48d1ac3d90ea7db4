// One role of one scene object. The scene calls the hooks below at fixed moments of a frame; each hook
// says when it runs. Routines and delayed calls started here belong to this component.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>

#include "platform/math/Math.h"
#include "platform/scene/Handle.h"
#include "platform/scene/ObjectPool.h"
#include "platform/scene/Routine.h"

namespace camp {

class GameObject;
class Transform;
class Collider;
struct PointerEvent;
struct ComponentType;
class Scene;

using RoutineId = std::uint64_t;

// The hooks the scene calls in passes over its components, once or more per frame.
enum class FrameHook : std::uint8_t { PhysicsStep, Frame, LateFrame, Gui };
constexpr int kFrameHooks = 4;

class Component {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component();
    // Components lie side by side in its pool, in the order they are made.
    static void* operator new(std::size_t bytes) { return objectpool::Allocate(bytes); }
    static void operator delete(void* p, std::size_t bytes) noexcept { objectpool::Free(p, bytes); }

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    const ComponentType& type() const { return *type_; }
    Handle handle() const { return handle_; }

    // The component's own switch; it runs only while also active in the hierarchy.
    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool isActiveAndEnabled() const;

    // Routines: the first step runs at once. Stopping ends them for good and frees their locals.
    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();
    // Calls `op` after `delay` seconds of game time unless cancelled or destroyed first; deactivating the
    // object does not cancel it (a zombie's own deactivation is such a delayed call).
    void Invoke(std::function<void()> op, float delay);
    template <class T>
    void Invoke(void (T::*op)(), float delay) {
        T* self = static_cast<T*>(this);
        Invoke([self, op] { (self->*op)(); }, delay);
    }
    void CancelInvoke();
    bool IsInvoking() const;

    // Rest: the component leaves every frame pass until `watcher` comes nearer than `radius` to `point`
    // or, when `farRadius` is given, goes as far as that (looked at before each pass the component is in,
    // so it wakes in time to run in that pass), its object moves, it is switched off, or Wake() is called.
    // For the many of a horde that would look every frame only to find nothing to do: a resting one costs
    // a pass nothing but a distance.
    void RestUntilNear(const GameObject& watcher, vec3 point, float radius,
                       float farRadius = std::numeric_limits<float>::infinity());
    void Wake();
    bool resting() const { return resting_; }

protected:
    // When made: after its fields are set and its scene file's objects exist (first activation, if it
    // starts inactive). Sets up what other components may read in their own OnCreate or later.
    virtual void OnCreate() {}
    // Each time it becomes enabled and active in the hierarchy / stops being so.
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    // Once, at the start of the first frame in which it is enabled; before any OnFrame or OnPhysicsStep.
    virtual void OnStart() {}
    // The four per-frame hooks below: the base versions do nothing but note that this kind of component
    // has no such hook, so that pass leaves it out from then on. Overrides never call them.
    // Every physics step, before the world steps. Time::deltaTime() is the step length here.
    virtual void OnPhysicsStep();
    // Trigger reports, after the world step: enter once, stay every step while overlapping, exit once.
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    // Every frame, after the physics steps.
    virtual void OnFrame();
    // Every frame, after all OnFrame calls, routines and delayed calls.
    virtual void OnLateFrame();
    // Every immediate-mode GUI pass (once per rendered frame, after the world is drawn).
    virtual void OnGui();
    // UI pointer events on the UI element this component sits on.
    virtual void OnPointerDown(const PointerEvent&) {}
    virtual void OnDrag(const PointerEvent&) {}
    virtual void OnPointerUp(const PointerEvent&) {}
    virtual void OnPointerClick(const PointerEvent&) {}
    // Just before it is deleted, at the end of the frame in which it (or its object) was destroyed.
    virtual void OnDestroy() {}

private:
    friend class Scene;
    friend class GameObject;
    friend struct ComponentHooks;
    void LacksHook(FrameHook hook) const;
    GameObject* owner_ = nullptr;
    const ComponentType* type_ = nullptr;
    Handle handle_{};
    std::uint64_t order_ = 0;  // order of adding in its scene; with the object's order, the listing order
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool running_ = false;  // OnEnable has been called and OnDisable not since
    bool startQueued_ = false;  // in its scene's list of components waiting for OnStart
    bool destroyed_ = false;
    bool dying_ = false;  // deleted in the current round of the end-of-frame flush
    bool resting_ = false;
    std::uint8_t joining_ = 0;                    // frame passes it is waiting to join, as bits by FrameHook
    std::uint32_t restGroup_ = 0, restSlot_ = 0;  // where it is in the scene's resting groups
};

// How platform modules (physics, UI events) reach the protected hooks.
struct ComponentHooks {
    static void TriggerEnter(Component& c, Collider& other) { c.OnTriggerEnter(other); }
    static void TriggerStay(Component& c, Collider& other) { c.OnTriggerStay(other); }
    static void TriggerExit(Component& c, Collider& other) { c.OnTriggerExit(other); }
    static void PointerDown(Component& c, const PointerEvent& e) { c.OnPointerDown(e); }
    static void Drag(Component& c, const PointerEvent& e) { c.OnDrag(e); }
    static void PointerUp(Component& c, const PointerEvent& e) { c.OnPointerUp(e); }
    static void PointerClick(Component& c, const PointerEvent& e) { c.OnPointerClick(e); }
    static void Gui(Component& c) { c.OnGui(); }
};

}  // namespace camp
