// The running scene: owns every object, calls the lifecycle hooks, schedules routines and delayed calls,
// and deletes destroyed objects at the end of the frame so no loop sees the tree change under it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/scene/GameObject.h"
#include "platform/scene/MeshIndex.h"
#include "platform/scene/Routine.h"
#include "platform/scene/TagGrid.h"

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

    // Every object active in the hierarchy with this tag, in creation order. Answered from a list kept
    // per tag, so the cost follows the objects that carry the tag, not the size of the scene.
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
    GameObject* FindWithTag(std::string_view tag) const;
    // The objects that carry `tag` in creation order, inactive and destroyed ones included: for loops that
    // check what they need themselves and want no copy.
    const std::vector<GameObject*>& TaggedObjects(std::string_view tag) const;
    // Calls visit(object, position) for every object tagged `tag`, not destroyed and active in the
    // hierarchy, whose world position as it is now lies within `radius` of `from`, and perhaps for some a
    // hair further (never leaving out one nearer), in no set order: a caller that wants the listing
    // order of equals asks ListedBefore. The first search for a tag files its objects in a grid on the
    // ground, kept from then on: a search reads what stands near, and a move costs a mark until the next.
    template <class Visit>
    void VisitTaggedNear(std::string_view tag, vec3 from, float radius, Visit&& visit) const;
    // Moves whenever any scene lists or unlists an object or component, destroys one, re-tags an object,
    // or switches an object or component on or off: an answer worked out from those (the main camera)
    // holds while it stands still.
    static std::uint64_t listingVersion() { return listingVersion_; }
    GameObject* Find(std::string_view name) const;  // first active object with this name
    // Components of type T (or derived from it) on objects active in the hierarchy, in creation order
    // (object, then its components). Answered from lists kept per kind of component.
    template <class T>
    T* FindObjectOfType() const {
        T* found = nullptr;
        VisitOfKind(typeid(T), &IsA<T>, [&](Component& c) {
            found = ComponentAs<T>(&c);
            return true;
        });
        return found;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType() const {
        std::vector<T*> out;
        VisitOfKind(typeid(T), &IsA<T>, [&](Component& c) {
            out.push_back(ComponentAs<T>(&c));
            return false;
        });
        return out;
    }
    // Every listed component of type T in the same order, also those inactive, disabled or destroyed this
    // frame: for modules that apply their own test of what counts.
    template <class T>
    std::vector<T*> ListedOfType() const {
        std::vector<T*> out;
        VisitOfKind(
            typeid(T), &IsA<T>,
            [&](Component& c) {
                out.push_back(ComponentAs<T>(&c));
                return false;
            },
            false);
        return out;
    }
    // The order of every listing: objects by creation, components by their object, then by adding.
    static bool ListedBefore(const GameObject* a, const GameObject* b) { return a->order_ < b->order_; }
    static bool ListedBefore(const Component* a, const Component* b) {
        return a->owner_->order_ != b->owner_->order_ ? a->owner_->order_ < b->owner_->order_
                                                      : a->order_ < b->order_;
    }
    // The listing order of a component as (its object's order, its own order).
    static std::pair<std::uint64_t, std::uint64_t> ListingOrder(const Component& c) {
        return {c.owner_->order_, c.order_};
    }
    // The meshes shown now, for the renderer.
    MeshIndex& meshes() { return meshes_; }
    const MeshIndex& meshes() const { return meshes_; }
    // The watched transforms (those the physics world reads) that moved, or whose object changed layer,
    // since the last take, each once: a frame's sync looks at what changed instead of at everything.
    void NoteTouched(Transform& t);
    void ForgetTouched(Transform& t);  // it is going away before the next take
    std::vector<Transform*> TakeTouched();
    // A transform whose object a tag's grid files moved, or one above it did (see VisitTaggedNear).
    void NoteGridMoved(Transform& t);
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
    // Resting components (see Component::RestUntilNear): a rest ends by any of its causes; a change of
    // the object's transform wakes every component resting on the object.
    void Rest(Component& component, const GameObject& watcher, vec3 point, float radius, float farRadius);
    void Wake(Component& component);
    void WakeRestingOn(GameObject& object);
    void List(Component& component);  // a component was added to one of this scene's objects
    void OnTagChanged(GameObject& object, const std::string& oldTag);

    // Called for each component the moment its object is removed; platform modules use it to unhook.
    std::function<void(Component&)> onComponentDestroyed;

private:
    static inline std::uint64_t listingVersion_ = 1;
    template <class T>
    static bool IsA(const Component& c) {
        return c.type().IsA<T>(c);
    }
    // Calls `visit` on each component of the kind `type` (the kinds for which `is` holds) in listing
    // order, until it returns true; only on those of active objects not destroyed if `liveOnly`.
    void VisitOfKind(std::type_index type, bool (*is)(const Component&),
                     const std::function<bool(Component&)>& visit, bool liveOnly = true) const;
    void ListObject(GameObject& o);  // a new object: its creation order, its tag
    void ListTag(GameObject& o);     // into its tag's list, and its tag's grid if it has one
    // The grid of `tag`, made on the first ask, with every move since the last search filed; none when
    // the scene has as many grids as a transform can tell apart.
    TagGrid* GridFor(std::string_view tag) const;
    std::ptrdiff_t FindGrid(std::string_view tag) const;  // its number; -1 if the tag was never searched
    void File(std::size_t grid, GameObject& o) const;
    void Unfile(GameObject& o);  // out of the grid that files it, if one does
    void FileMoves() const;
    void ListComponent(Component& c);
    // Takes the objects and components marked dying_ out of every list.
    void Unlist(const std::vector<GameObject*>& objects, const std::vector<Component*>& components);
    void Enable(Component& c);
    void Disable(Component& c);
    // Brings the component's entries in the frame passes up to date with whether it runs now.
    void Refile(Component& c);
    // Wakes the resting components whose watcher has come near enough (or gone far enough), before a
    // pass of `hook`.
    void WakeNear(FrameHook hook);
    void DropRest(Component& c);
    // An entry of a frame pass: the component, with its listing order and whether it runs now beside it,
    // so a pass and a search read only the entries and never the components that rest or lie inactive,
    // of which a horde has thousands.
    struct HookEntry {
        Component* component;
        const ComponentType* type;  // so a kind found without the hook drops out unread
        std::uint64_t objectOrder, order;
        bool runs;  // running, started and not resting
    };
    static bool HookedBefore(const HookEntry& a, const HookEntry& b) {
        return a.objectOrder != b.objectOrder ? a.objectOrder < b.objectOrder : a.order < b.order;
    }
    static HookEntry EntryOf(const Component& c, bool runs);
    static HookEntry* FindHooked(std::vector<HookEntry>& list, const Component& c);
    void ForEachInTree(GameObject& root, const std::function<void(GameObject&)>& fn);
    template <class Fn>
    void RunHook(FrameHook hook, Fn&& fn);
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
    MeshIndex meshes_;  // outlives the objects, whose teardown may still tell it of moves
    std::vector<Transform*> touched_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::uint64_t nextOrder_ = 1;
    // The lists that answer the queries above, each in listing order. Objects stay listed while inactive
    // (queries test activeInHierarchy) and leave at the flush that deletes them.
    std::map<std::string, std::vector<GameObject*>, std::less<>> tagged_;  // "Untagged" is not listed
    mutable std::string_view lastTag_;  // the key of the list last asked for, and that list
    mutable const std::vector<GameObject*>* lastTagList_ = nullptr;
    // The grids of the tags searched by place (see VisitTaggedNear), numbered by their order here, and
    // the filed transforms that moved since the last search (some maybe unfiled since: see gridMark_).
    struct TaggedGrid {
        std::string tag;
        std::unique_ptr<TagGrid> grid;
    };
    static constexpr std::size_t kMostGrids = 256;
    mutable std::vector<TaggedGrid> grids_;
    mutable std::vector<Transform*> gridMoved_;
    std::unordered_map<const ComponentType*, std::vector<Component*>> ofType_;
    struct KindCache {
        size_t typesSeen = 0;                         // ofType_.size() when the kinds were last gathered
        std::vector<const ComponentType*> undecided;  // none of them listed yet to tell
        std::vector<const std::vector<Component*>*> lists;  // the kinds that are the queried type
    };
    mutable std::unordered_map<std::type_index, KindCache> kinds_;
    // Per frame hook, the components that run now and whose kind may have that hook, in listing order
    // (see HookEntry): those that stop running are marked and drop out at the next pass; those that start
    // join at it, merged in by their listing order. A horde's thousands of resting or hidden components
    // are in no list at all.
    struct HookList {
        std::vector<HookEntry> listed;
        std::vector<HookEntry> joining;  // in any order
    };
    std::array<HookList, kFrameHooks> hooked_;
    // The resting components, in groups of one watcher and one kind (nearly always a single group), so
    // the look before a pass reads a flat array of points and nothing else per component.
    struct RestGroup {
        const GameObject* watcher;
        Handle watcherHandle;  // the watcher gone wakes the group
        const ComponentType* type;
        std::uint8_t hooks;  // the passes its kind may have, as bits by FrameHook
        struct Point {
            vec3 at;
            float nearSquared, farSquared;  // it wakes nearer than the one or as far as the other
        };
        std::vector<Point> points;
        std::vector<Component*> components;
        // Where the watcher was at the last look and whether one came to rest since: with neither
        // changed, a look would find what the last one found.
        vec3 lookedFrom{0, 0, 0};
        bool fresh = true;
    };
    std::vector<RestGroup> resting_;
    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    std::vector<DelayedCall> delayed_;
    std::vector<DelayedDestroy> delayedDestroys_;
    std::vector<Component*> pendingStarts_;
    // Objects destroyed, or holding a destroyed component, since the last flush (in any order, maybe
    // twice): the flush visits these instead of the whole scene.
    std::vector<GameObject*> doomed_;
    RoutineId nextRoutineId_ = 1;
    RoutineClock clock_;
};

template <class Visit>
void Scene::VisitTaggedNear(std::string_view tag, vec3 from, float radius, Visit&& visit) const {
    TagGrid* grid = tag != "Untagged" ? GridFor(tag) : nullptr;
    if (grid) {
        grid->VisitNear(from, radius, visit);
        return;
    }
    if (!(radius > 0)) return;
    // Without a grid ("Untagged" is not listed, or the grids are all taken): the plain walk.
    const float reach = TagGrid::Reach(from, radius), reachSquared = reach * reach;
    auto look = [&](GameObject& o) {
        if (o.destroyed_ || o.tag_ != tag || !o.activeInHierarchy()) return;
        const vec3 at = o.transform.position(), d = at - from;
        if (glm::dot(d, d) <= reachSquared) visit(o, at);
    };
    if (tag != "Untagged") {
        for (GameObject* o : TaggedObjects(tag)) look(*o);
        return;
    }
    for (auto& o : objects_) look(*o);
}

}  // namespace camp
