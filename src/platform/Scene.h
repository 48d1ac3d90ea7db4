// The running scene: owns every object, calls the lifecycle hooks, schedules routines and delayed calls,
// and deletes destroyed objects at the end of the frame so no loop sees the tree change under it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Routine.h"

namespace camp {

class CopyContext;

class Scene {
public:
    explicit Scene(std::string name = "Untitled");
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene();

    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    // Template libraries hold objects that are copied, never run.
    bool isLibrary() const { return library_; }
    void SetLibrary(bool v) { library_ = v; }

    // Objects.
    GameObject* CreateObject(std::string name, Transform* parent = nullptr);
    // Makes the pending components of objects built by a loader or a copy come alive, in creation
    // order: OnCreate, then OnEnable where active. Loaders call this once every field is set.
    void Awaken(const std::vector<GameObject*>& made);
    // Copies `source` (from this scene or a template library) with its children and components.
    // References inside the copied tree point into the copy; references outside stay.
    GameObject* Instantiate(const GameObject& source, Transform* parent = nullptr);
    GameObject* Instantiate(const GameObject& source, vec3 position, quat rotation,
                            Transform* parent = nullptr);
    // Queues the object (and its children) for deletion at the end of this frame, or after `delay`
    // seconds of game time.
    void Destroy(GameObject* object, float delay = 0);
    void Destroy(Component* component);
    // Keeps a root object alive when another scene replaces this one.
    void DontDestroyOnLoad(GameObject* object);

    // Every object active in the hierarchy with this tag, in creation order.
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
    GameObject* FindWithTag(std::string_view tag) const;
    GameObject* Find(std::string_view name) const;  // first active object with this name
    template <class T>
    T* FindObjectOfType() const {
        for (auto& o : objects_)
            if (!o->destroyed_ && o->activeInHierarchy())
                if (T* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType() const {
        std::vector<T*> out;
        for (auto& o : objects_)
            if (!o->destroyed_ && o->activeInHierarchy())
                for (T* t : o->GetComponents<T>()) out.push_back(t);
        return out;
    }
    // All objects in creation order (destroyed ones included until the end of the frame).
    std::vector<GameObject*> objects() const;
    std::vector<GameObject*> roots() const;

    // Frame phases, called by the engine in this order.
    void BeginFrame(double gameTime, double realTime);
    void RunStarts();
    void RunPhysicsStep();  // OnPhysicsStep of every enabled component
    void RunFrame();
    void RunRoutines(double gameTime, double realTime);
    void RunLateFrame();
    void RunGui();
    void FlushDestroyed(double gameTime);
    // Moves `objects` (all made in `other`, which never ran them) into this scene, in their order.
    void TakeObjectsFrom(Scene& other, const std::vector<GameObject*>& objects);
    // Destroys every object that is not kept alive across loads (OnDisable, OnDestroy, delete).
    void UnloadAllExceptPersistent();

    // Lifecycle plumbing used by GameObject and Component.
    void OnActiveChanged(GameObject& object, bool wasActive);
    void OnEnabledChanged(Component& component);
    RoutineId StartRoutine(Component& owner, Routine routine);
    void StopRoutine(Component& owner, RoutineId id);
    void StopAllRoutines(Component& owner);
    void Invoke(Component& owner, std::function<void()> op, float delay);
    void CancelInvoke(Component& owner);
    bool IsInvoking(const Component& owner) const;
    void CreateComponent(GameObject& object, Component& component);

    // Called for each component the moment its object is removed; platform modules use it to unhook.
    std::function<void(Component&)> onComponentDestroyed;

private:
    void Enable(Component& c);
    void Disable(Component& c);
    void ForEachInTree(GameObject& root, const std::function<void(GameObject&)>& fn);
    template <class Fn>
    void ForEachRunning(Fn&& fn);
    GameObject* CopyTree(const GameObject& src, Transform* parent, CopyContext& ctx,
                         std::vector<GameObject*>& made);
    GameObject* InstantiateAt(const GameObject& source, Transform* parent, const vec3* position,
                              const quat* rotation);

    struct RoutineEntry {
        Component* owner;
        RoutineId id;
        Routine routine;
        bool dead = false;
        bool running = false;  // its frame is on the stack: it may be ended but not freed
    };
    struct DelayedCall {
        Component* owner;
        double due;
        std::function<void()> op;
        bool dead = false;
    };
    void EndRoutine(RoutineEntry& e);
    void StepRoutine(RoutineEntry& e, bool first);
    struct DelayedDestroy {
        Handle object;
        double due;
    };

    std::string name_;
    bool library_ = false;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    std::vector<DelayedCall> delayed_;
    std::vector<DelayedDestroy> delayedDestroys_;
    std::vector<Component*> pendingStarts_;
    bool anyDestroyed_ = false;
    RoutineId nextRoutineId_ = 1;
    RoutineClock clock_;
};

}  // namespace camp
