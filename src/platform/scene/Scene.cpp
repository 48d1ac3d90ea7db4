#include "platform/scene/Scene.h"

#include <algorithm>
#include <set>
#include <utility>

#include "platform/scene/Fields.h"

namespace camp {

Scene::Scene(std::string name) : name_(std::move(name)) {
    ++listingVersion_;
}

Scene::~Scene() {
    ++listingVersion_;
    // Tear down without calling hooks: the process or the test is ending.
    if (&CurrentRoutineClock() == &clock_) SetCurrentRoutineClock(nullptr);
    routines_.clear();
    delayed_.clear();
    lastTagList_ = nullptr;
    tagged_.clear();
    for (auto& g : grids_) g.grid->VisitAll([](GameObject& o) { o.transform.gridMark_ = {}; });
    grids_.clear();
    gridMoved_.clear();
    ofType_.clear();
    for (auto& h : hooked_) {
        h.listed.clear();
        h.joining.clear();
    }
    resting_.clear();
    doomed_.clear();
    for (Transform* t : touched_) t->touchedAt_ = 0;
    touched_.clear();
    objects_.clear();
}

void Scene::NoteTouched(Transform& t) {
    if (t.touchedAt_) return;
    touched_.push_back(&t);
    t.touchedAt_ = static_cast<std::uint32_t>(touched_.size());
}

void Scene::ForgetTouched(Transform& t) {
    if (!t.touchedAt_) return;
    size_t i = t.touchedAt_ - 1;
    t.touchedAt_ = 0;
    if (i + 1 != touched_.size()) {
        touched_[i] = touched_.back();
        touched_[i]->touchedAt_ = static_cast<std::uint32_t>(i + 1);
    }
    touched_.pop_back();
}

std::vector<Transform*> Scene::TakeTouched() {
    for (Transform* t : touched_) t->touchedAt_ = 0;
    return std::exchange(touched_, {});
}

// ---- Grids of tags ----

void Scene::NoteGridMoved(Transform& t) {
    t.gridMark_ = Transform::GridMark::Moved;
    gridMoved_.push_back(&t);
}

void Scene::File(std::size_t g, GameObject& o) const {
    Transform& t = o.transform;
    grids_[g].grid->Add(o, t.position());
    t.gridMark_ = Transform::GridMark::Filed;
    t.grid_ = static_cast<std::uint8_t>(g);
    // Reading the position brought the parent up to date but left its mark that every child is stale,
    // with which a move of the parent, or of one above, would stop before this child and leave the
    // grid unaware of it. Cleared, the next move of any of them comes down to this transform.
    if (t.parent_) t.parent_->childrenStale_ = false;
}

void Scene::FileMoves() const {
    for (Transform* t : gridMoved_) {
        if (t->gridMark_ != Transform::GridMark::Moved) continue;  // unfiled since, or already seen
        grids_[t->grid_].grid->Move(t->gameObject(), t->position());
        t->gridMark_ = Transform::GridMark::Filed;
        if (t->parent_) t->parent_->childrenStale_ = false;  // as in File
    }
    gridMoved_.clear();
}

std::ptrdiff_t Scene::FindGrid(std::string_view tag) const {
    for (std::size_t g = 0; g < grids_.size(); ++g)
        if (grids_[g].tag == tag) return static_cast<std::ptrdiff_t>(g);
    return -1;
}

TagGrid* Scene::GridFor(std::string_view tag) const {
    FileMoves();
    std::ptrdiff_t g = FindGrid(tag);
    if (g < 0) {
        if (grids_.size() == kMostGrids) return nullptr;
        g = static_cast<std::ptrdiff_t>(grids_.size());
        grids_.push_back({std::string(tag), std::make_unique<TagGrid>()});
        for (GameObject* o : TaggedObjects(tag)) File(static_cast<std::size_t>(g), *o);
    }
    return grids_[static_cast<std::size_t>(g)].grid.get();
}

void Scene::Unfile(GameObject& o) {
    Transform& t = o.transform;
    if (t.gridMark_ == Transform::GridMark::None) return;
    grids_[t.grid_].grid->Remove(o);
    t.gridMark_ = Transform::GridMark::None;
}

GameObject* Scene::CreateObject(std::string objectName, Transform* parent) {
    objects_.push_back(std::make_unique<GameObject>(*this, std::move(objectName)));
    GameObject* o = objects_.back().get();
    ListObject(*o);
    if (parent) o->transform.SetParent(parent, false);
    return o;
}

// ---- The lists behind the queries ----

namespace {
// New entries nearly always come last, so look at the end before searching.
template <class T>
void InsertInOrder(std::vector<T*>& list, T* item) {
    auto before = [](const T* a, const T* b) { return Scene::ListedBefore(a, b); };
    if (list.empty() || before(list.back(), item))
        list.push_back(item);
    else
        list.insert(std::upper_bound(list.begin(), list.end(), item, before), item);
}
const std::vector<GameObject*> kNoObjects;

// Takes the dying entries out of a list kept in listing order. None comes before `first`, the earliest
// dying one, so the list is only walked from there: what dies is nearly always recent.
template <class T, class Dies>
void EraseDying(std::vector<T*>& list, const T* first, Dies dies) {
    auto before = [](const T* a, const T* b) { return Scene::ListedBefore(a, b); };
    auto from = std::lower_bound(list.begin(), list.end(), first, before);
    list.erase(std::remove_if(from, list.end(), dies), list.end());
}
}  // namespace

void Scene::ListTag(GameObject& o) {
    if (o.tag_ == "Untagged") return;
    InsertInOrder(tagged_[o.tag_], &o);
    if (std::ptrdiff_t g = grids_.empty() ? -1 : FindGrid(o.tag_); g >= 0)
        File(static_cast<std::size_t>(g), o);
}

void Scene::ListObject(GameObject& o) {
    ++listingVersion_;
    o.order_ = nextOrder_++;
    ListTag(o);
}

void Scene::List(Component& c) {
    c.order_ = nextOrder_++;
    ListComponent(c);
}

void Scene::ListComponent(Component& c) {
    ++listingVersion_;
    InsertInOrder(ofType_[c.type_], &c);
    if (library_) return;  // never run: no pass visits it
    Refile(c);
}

Scene::HookEntry Scene::EntryOf(const Component& c, bool runs) {
    return {const_cast<Component*>(&c), c.type_, c.owner_->order_, c.order_, runs};
}

// The entry of `c` in a pass, found by its listing order without reading any other component.
Scene::HookEntry* Scene::FindHooked(std::vector<HookEntry>& list, const Component& c) {
    auto it = std::lower_bound(list.begin(), list.end(), EntryOf(c, false), HookedBefore);
    return it != list.end() && it->component == &c ? &*it : nullptr;
}

void Scene::Refile(Component& c) {
    if (library_) return;
    const bool runs = c.running_ && c.started_ && !c.resting_ && !c.destroyed_;
    for (int h = 0; h < kFrameHooks; ++h) {
        if (c.type_->lacksHooks & (1u << h)) continue;
        HookList& list = hooked_[static_cast<size_t>(h)];
        if (HookEntry* e = FindHooked(list.listed, c)) {
            e->runs = runs;
            continue;
        }
        const auto mark = static_cast<std::uint8_t>(1u << h);
        if (!runs) {
            // An entry left joining is passed over when the pass merges it.
            c.joining_ = static_cast<std::uint8_t>(c.joining_ & ~mark);
            continue;
        }
        if (c.joining_ & mark) continue;
        const HookEntry entry = EntryOf(c, true);
        if (list.listed.empty() || HookedBefore(list.listed.back(), entry)) {
            list.listed.push_back(entry);  // the usual newcomer, last in the listing
        } else {
            list.joining.push_back(entry);
            c.joining_ |= mark;
        }
    }
}

void Scene::OnTagChanged(GameObject& o, const std::string& oldTag) {
    ++listingVersion_;
    Unfile(o);
    if (oldTag != "Untagged")
        if (auto it = tagged_.find(oldTag); it != tagged_.end()) std::erase(it->second, &o);
    ListTag(o);
}

void Scene::Unlist(const std::vector<GameObject*>& objects, const std::vector<Component*>& components) {
    ++listingVersion_;
    // Both in listing order, as the lists are.
    std::set<std::string_view> tags;
    for (GameObject* o : objects) {
        if (o->tag_ != "Untagged") tags.insert(o->tag_);
        Unfile(*o);
    }
    if (!objects.empty())
        std::erase_if(gridMoved_, [](const Transform* t) { return t->gameObject().dying_; });
    for (std::string_view t : tags)
        if (auto it = tagged_.find(t); it != tagged_.end())
            EraseDying(it->second, objects.front(), [](const GameObject* o) { return o->dying_; });
    if (components.empty()) return;
    auto dies = [](const Component* c) { return c->dying_; };
    std::set<const ComponentType*> types;
    for (Component* c : components) types.insert(c->type_);
    for (const ComponentType* t : types)
        if (auto it = ofType_.find(t); it != ofType_.end()) EraseDying(it->second, components.front(), dies);
    for (Component* c : components) {
        if (c->resting_) DropRest(*c);
        c->joining_ = 0;  // a component moved to another scene joins its passes afresh
    }
    const HookEntry first = EntryOf(*components.front(), false);
    for (auto& h : hooked_) {
        auto from = std::lower_bound(h.listed.begin(), h.listed.end(), first, HookedBefore);
        h.listed.erase(
            std::remove_if(from, h.listed.end(), [&](const HookEntry& e) { return dies(e.component); }),
            h.listed.end());
        std::erase_if(h.joining, [&](const HookEntry& e) { return dies(e.component); });
    }
}

const std::vector<GameObject*>& Scene::TaggedObjects(std::string_view tag) const {
    // Asked in runs of one tag (every zombie asks for the main camera in turn): the last list found
    // answers again. Lists are never removed while the scene lives, so the kept one stays valid.
    if (lastTagList_ && tag == lastTag_) return *lastTagList_;
    auto it = tagged_.find(tag);
    if (it == tagged_.end()) return kNoObjects;
    lastTag_ = it->first;
    lastTagList_ = &it->second;
    return it->second;
}

void Scene::VisitOfKind(std::type_index type, bool (*is)(const Component&),
                        const std::function<bool(Component&)>& visit, bool liveOnly) const {
    // Which kinds of component in this scene are `type`: decided once per kind, from a listed one.
    KindCache& k = kinds_[type];
    if (k.typesSeen != ofType_.size()) {
        k = KindCache{ofType_.size(), {}, {}};
        for (auto& [t, list] : ofType_) k.undecided.push_back(t);
    }
    for (size_t i = 0; i < k.undecided.size();) {
        const std::vector<Component*>& list = ofType_.at(k.undecided[i]);
        if (list.empty()) {
            ++i;
            continue;
        }
        if (is(*list.front())) k.lists.push_back(&list);
        k.undecided.erase(k.undecided.begin() + static_cast<std::ptrdiff_t>(i));
    }
    auto live = [liveOnly](const Component* c) {
        return !liveOnly || (!c->destroyed_ && !c->owner_->destroyed_ && c->owner_->activeInHierarchy());
    };
    if (k.lists.size() == 1) {
        for (Component* c : *k.lists.front())
            if (live(c) && visit(*c)) return;
        return;
    }
    std::vector<Component*> merged;
    for (const auto* list : k.lists) merged.insert(merged.end(), list->begin(), list->end());
    std::sort(merged.begin(), merged.end(),
              [](const Component* a, const Component* b) { return ListedBefore(a, b); });
    for (Component* c : merged)
        if (live(c) && visit(*c)) return;
}

std::vector<GameObject*> Scene::objects() const {
    std::vector<GameObject*> out;
    out.reserve(objects_.size());
    for (auto& o : objects_) out.push_back(o.get());
    return out;
}

std::vector<GameObject*> Scene::roots() const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (!o->transform.parent()) out.push_back(o.get());
    return out;
}

std::vector<GameObject*> Scene::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    if (tag == "Untagged") {  // not listed: the plain walk
        for (auto& o : objects_)
            if (!o->destroyed_ && o->tag_ == tag && o->activeInHierarchy()) out.push_back(o.get());
        return out;
    }
    for (GameObject* o : TaggedObjects(tag))
        if (!o->destroyed_ && o->activeInHierarchy()) out.push_back(o);
    return out;
}

GameObject* Scene::FindWithTag(std::string_view tag) const {
    if (tag == "Untagged") {
        for (auto& o : objects_)
            if (!o->destroyed_ && o->tag_ == tag && o->activeInHierarchy()) return o.get();
        return nullptr;
    }
    for (GameObject* o : TaggedObjects(tag))
        if (!o->destroyed_ && o->activeInHierarchy()) return o;
    return nullptr;
}

GameObject* Scene::Find(std::string_view objectName) const {
    for (auto& o : objects_)
        if (!o->destroyed_ && o->name == objectName && o->activeInHierarchy()) return o.get();
    return nullptr;
}

void Scene::ForEachInTree(GameObject& root, const std::function<void(GameObject&)>& fn) {
    fn(root);
    auto children = root.transform.children();  // a copy: hooks may re-parent
    for (Transform* c : children) ForEachInTree(c->gameObject(), fn);
}

void Scene::CreateComponent(GameObject& object, Component& c) {
    if (library_) return;
    if (!object.activeInHierarchy()) return;  // OnCreate waits for the first activation
    c.created_ = true;
    c.OnCreate();
    if (c.enabled_ && !c.running_ && !c.destroyed_ && object.activeInHierarchy()) Enable(c);
}

void Scene::Awaken(const std::vector<GameObject*>& made) {
    for (GameObject* o : made) o->pending_ = false;
    if (library_) return;
    for (GameObject* o : made) {
        if (o->destroyed_ || !o->activeInHierarchy()) continue;
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            if (c.created_ || c.destroyed_) continue;
            c.created_ = true;
            c.OnCreate();
            if (c.enabled_ && !c.running_ && !c.destroyed_ && o->activeInHierarchy()) Enable(c);
        }
    }
}

void Scene::Enable(Component& c) {
    ++listingVersion_;
    c.running_ = true;
    Refile(c);
    c.OnEnable();
    if (!c.started_ && !c.startQueued_) {
        c.startQueued_ = true;
        pendingStarts_.push_back(&c);
    }
}

void Scene::Disable(Component& c) {
    ++listingVersion_;
    c.running_ = false;
    if (c.resting_) DropRest(c);  // switched off, it wakes: switched on again it runs
    Refile(c);
    c.OnDisable();
}

void Scene::OnActiveChanged(GameObject& object, bool wasActive) {
    ++listingVersion_;
    if (library_ || object.pending_) return;
    bool now = object.activeInHierarchy();
    if (now == wasActive) return;
    ForEachInTree(object, [&](GameObject& o) {
        if (o.pending_ || o.destroyed_) return;
        for (size_t i = 0; i < o.components_.size(); ++i) {
            Component& c = *o.components_[i];
            if (c.destroyed_) continue;
            if (now) {
                if (!o.activeInHierarchy()) continue;
                if (!c.created_) {
                    c.created_ = true;
                    c.OnCreate();
                }
                if (c.enabled_ && !c.running_ && o.activeInHierarchy()) Enable(c);
            } else {
                if (c.running_) Disable(c);
                // Deactivation ends the object's routines for good, those of disabled components too;
                // delayed calls still come due.
                StopAllRoutines(c);
            }
        }
    });
}

void Scene::OnEnabledChanged(Component& c) {
    if (library_ || !c.created_ || c.destroyed_ || !c.owner_->activeInHierarchy()) return;
    if (c.enabled_ && !c.running_) Enable(c);
    if (!c.enabled_ && c.running_) Disable(c);
}

// A pass visits the components that run now and whose kind may have the hook; kinds found without it
// drop out here, and so do those that stopped running.
template <class Fn>
void Scene::RunHook(FrameHook hook, Fn&& fn) {
    const size_t h = static_cast<size_t>(hook);
    if (!resting_.empty()) WakeNear(hook);
    HookList& hooked = hooked_[h];
    if (!hooked.joining.empty()) {
        std::sort(hooked.joining.begin(), hooked.joining.end(), HookedBefore);
        // Only entries whose component still means to join, each once.
        const auto mark = static_cast<std::uint8_t>(1u << h);
        std::erase_if(hooked.joining, [&](const HookEntry& e) {
            if (!(e.component->joining_ & mark)) return true;
            e.component->joining_ = static_cast<std::uint8_t>(e.component->joining_ & ~mark);
            return false;
        });
        const auto mid = static_cast<std::ptrdiff_t>(hooked.listed.size());
        hooked.listed.insert(hooked.listed.end(), hooked.joining.begin(), hooked.joining.end());
        std::inplace_merge(hooked.listed.begin(), hooked.listed.begin() + mid, hooked.listed.end(),
                           HookedBefore);
        hooked.joining.clear();
    }
    std::vector<HookEntry>& list = hooked.listed;
    const unsigned bit = 1u << static_cast<unsigned>(hook);
    std::vector<Component*> snapshot;  // hooks may add components; this pass runs what was there
    snapshot.reserve(list.size());
    // A horde's components, objects and transforms lie all over the heap and each is touched once a pass,
    // so the walks ask for them some steps ahead: the waits for memory overlap instead of queueing.
    // The sorting walk does little with each, so it asks further ahead than the walk that runs them.
    constexpr size_t kAhead = 8, kSortAhead = 32;
    const size_t listed = list.size();
    size_t kept = 0;
    for (size_t i = 0; i < listed; ++i) {
        if (i + kSortAhead < listed) __builtin_prefetch(list[i + kSortAhead].component);
        const HookEntry& e = list[i];
        if (!e.runs || (e.type->lacksHooks & bit)) continue;
        list[kept++] = e;
        if (e.component->running_ && e.component->started_) snapshot.push_back(e.component);
    }
    list.resize(kept);
    const size_t n = snapshot.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + kAhead < n) __builtin_prefetch(snapshot[i + kAhead]);
        // The component kAhead / 2 steps on was asked for earlier, so its object is known by now.
        if (i + kAhead / 2 < n) __builtin_prefetch(&snapshot[i + kAhead / 2]->owner_->transform);
        Component* c = snapshot[i];
        if (c->running_ && !c->destroyed_ && !c->resting_) fn(*c);
    }
}

// ---- Resting ----

void Scene::Rest(Component& c, const GameObject& watcher, vec3 point, float radius, float farRadius) {
    if (library_ || !c.running_ || c.destroyed_ || &watcher.scene() != this) return;
    if (c.resting_) DropRest(c);
    size_t g = 0;
    while (g < resting_.size() &&
           (resting_[g].watcher != &watcher || resting_[g].watcherHandle != watcher.handle() ||
            resting_[g].type != c.type_))
        ++g;
    if (g == resting_.size()) {
        std::uint8_t hooks = 0;
        for (int h = 0; h < kFrameHooks; ++h)
            if (!(c.type_->lacksHooks & (1u << h))) hooks |= static_cast<std::uint8_t>(1u << h);
        resting_.push_back({&watcher, watcher.handle(), c.type_, hooks, {}, {}});
    }
    RestGroup& group = resting_[g];
    c.resting_ = true;
    c.restGroup_ = static_cast<std::uint32_t>(g);
    c.restSlot_ = static_cast<std::uint32_t>(group.components.size());
    group.points.push_back({point, radius * radius, farRadius * farRadius});
    group.fresh = true;
    group.components.push_back(&c);
    ++c.owner_->transform.restingHere_;
    Refile(c);
}

void Scene::Wake(Component& c) {
    if (!c.resting_) return;
    DropRest(c);
    Refile(c);
}

void Scene::WakeRestingOn(GameObject& object) {
    for (auto& c : object.components_)
        if (c->resting_) Wake(*c);
}

// Out of its resting group (its entries in the passes are the caller's to mend).
void Scene::DropRest(Component& c) {
    RestGroup& group = resting_[c.restGroup_];
    const size_t i = c.restSlot_;
    if (i + 1 != group.components.size()) {
        group.points[i] = group.points.back();
        group.components[i] = group.components.back();
        group.components[i]->restSlot_ = static_cast<std::uint32_t>(i);
    }
    group.points.pop_back();
    group.components.pop_back();
    c.resting_ = false;
    --c.owner_->transform.restingHere_;
    if (!group.components.empty()) return;
    // An empty group goes; the last takes its place.
    const size_t g = c.restGroup_;
    if (g + 1 != resting_.size()) {
        resting_[g] = std::move(resting_.back());
        for (Component* moved : resting_[g].components) moved->restGroup_ = static_cast<std::uint32_t>(g);
    }
    resting_.pop_back();
}

void Scene::WakeNear(FrameHook hook) {
    const unsigned bit = 1u << static_cast<unsigned>(hook);
    for (size_t g = 0; g < resting_.size();) {
        RestGroup& group = resting_[g];
        if (group.type->lacksHooks & bit) group.hooks = static_cast<std::uint8_t>(group.hooks & ~bit);
        if (!(group.hooks & bit)) {
            ++g;
            continue;
        }
        const bool alive =
            HandleTable::Resolve(group.watcherHandle) == group.watcher && !group.watcher->isDestroyed();
        const vec3 at = alive ? group.watcher->transform.position() : vec3(0);
        if (alive && !group.fresh && at == group.lookedFrom) {
            ++g;
            continue;
        }
        group.lookedFrom = at;
        group.fresh = false;
        const size_t before = resting_.size();
        // A wake moves the group's last one into the slot looked at, which is looked at again.
        for (size_t i = 0; i < group.points.size();) {
            const RestGroup::Point& p = group.points[i];
            const vec3 d = at - p.at;
            const float squared = glm::dot(d, d);
            if (alive && squared >= p.nearSquared && squared < p.farSquared)
                ++i;
            else
                Wake(*group.components[i]);
            if (resting_.size() != before) break;  // the group emptied and went: another took its place
        }
        if (resting_.size() == before) ++g;
    }
}

void Scene::RunStarts() {
    std::vector<Component*> now;
    now.swap(pendingStarts_);
    for (Component* c : now) c->startQueued_ = false;  // one enabled again from here on queues anew
    for (Component* c : now) {
        if (c->started_ || c->destroyed_) continue;
        if (!c->running_) continue;  // started when it is next enabled
        c->started_ = true;
        Refile(*c);
        c->OnStart();
    }
}

void Scene::RunPhysicsStep() {
    RunHook(FrameHook::PhysicsStep, [](Component& c) { c.OnPhysicsStep(); });
}
void Scene::RunFrame() {
    RunHook(FrameHook::Frame, [](Component& c) { c.OnFrame(); });
}
void Scene::RunLateFrame() {
    RunHook(FrameHook::LateFrame, [](Component& c) { c.OnLateFrame(); });
}
void Scene::RunGui() {
    RunHook(FrameHook::Gui, [](Component& c) { c.OnGui(); });
}

// ---- Routines and delayed calls ----

RoutineId Scene::StartRoutine(Component& owner, Routine routine) {
    if (!routine.handle() || owner.destroyed_ || !owner.owner_->activeInHierarchy()) return 0;
    auto entry = std::make_unique<RoutineEntry>(RoutineEntry{&owner, nextRoutineId_++, std::move(routine)});
    RoutineEntry* e = entry.get();
    routines_.push_back(std::move(entry));  // entries are boxed, so `e` outlives a growing vector
    StepRoutine(*e, true);
    return e->id;
}

void Scene::StepRoutine(RoutineEntry& e, bool first) {
    // A routine catching up on a long frame takes at most this many steps in it; the rest follow in
    // later frames (a wait of a microsecond in a loop must not hold the frame for ever).
    constexpr int kMostStepsInOneFrame = 1000;
    SetCurrentRoutineClock(&clock_);
    e.running = true;
    bool done = first ? !StepRoutineAtOnce(e.routine) : TickRoutine(e.routine, clock_);
    for (int step = 1; !first && !done && !e.dead && !e.owner->destroyed_ && step < kMostStepsInOneFrame &&
                       GoesOnAtOnce(e.routine, clock_);
         ++step)
        done = TickRoutine(e.routine, clock_);
    e.running = false;
    if (done || e.dead) EndRoutine(e);  // finished, or stopped itself while it ran
}

// Frees the frame at once so its locals clean up now, unless the routine is running: then it has only
// stopped itself, and its frame goes as soon as the step returns.
void Scene::EndRoutine(RoutineEntry& e) {
    e.dead = true;
    if (e.running) return;
    Routine dying = std::move(e.routine);  // destroyed here; its locals may call back into the scene
}

void Scene::StopRoutine(Component& owner, RoutineId id) {
    for (size_t i = 0; i < routines_.size(); ++i) {
        RoutineEntry& e = *routines_[i];
        if (e.owner == &owner && e.id == id && !e.dead) EndRoutine(e);
    }
}

void Scene::StopAllRoutines(Component& owner) {
    for (size_t i = 0; i < routines_.size(); ++i) {
        RoutineEntry& e = *routines_[i];
        if (e.owner == &owner && !e.dead) EndRoutine(e);
    }
}

void Scene::Invoke(Component& owner, std::function<void()> op, float delay) {
    delayed_.push_back(DelayedCall{&owner, clock_.gameTime + delay, std::move(op)});
}

void Scene::CancelInvoke(Component& owner) {
    for (auto& d : delayed_)
        if (d.owner == &owner) d.dead = true;
}

bool Scene::IsInvoking(const Component& owner) const {
    for (auto& d : delayed_)
        if (d.owner == &owner && !d.dead) return true;
    return false;
}

void Scene::RunRoutines(double gameTime, double realTime) {
    clock_.gameTime = gameTime;
    clock_.realTime = realTime;
    SetCurrentRoutineClock(&clock_);
    // Routines started during this pass have run their first step already and wait for the next frame.
    // A destroyed owner's routines take no further step; the flush at the frame end frees them.
    for (size_t i = 0; i < routines_.size(); ++i) {
        RoutineEntry* e = routines_[i].get();
        if (e->dead || e->owner->destroyed_) continue;
        StepRoutine(*e, false);
    }
    // Entries of ended routines go here; their frames went when they ended (see EndRoutine).
    std::erase_if(routines_, [](const std::unique_ptr<RoutineEntry>& e) { return e->dead && !e->running; });

    // Calls added by these calls wait for the next pass.
    const size_t due = delayed_.size();
    for (size_t i = 0; i < due; ++i) {
        if (delayed_[i].dead || delayed_[i].due > gameTime) continue;
        if (delayed_[i].owner->destroyed_) continue;
        delayed_[i].dead = true;
        auto op = delayed_[i].op;  // the call may add more delayed calls and move the vector
        op();
    }
    std::erase_if(delayed_, [](const DelayedCall& d) { return d.dead; });
}

// Keeps the routine clock in step with the engine's before any hook of the frame runs, so waits
// begun in OnStart or OnFrame measure from this frame's time.
// The tick counts frames, so a wait begun anywhere in a frame (OnStart, OnFrame, a routine) never ends
// before the next frame's routine phase.
void Scene::BeginFrame(double gameTime, double realTime) {
    clock_.gameTime = gameTime;
    clock_.realTime = realTime;
    clock_.tick++;
    SetCurrentRoutineClock(&clock_);
}

// ---- Copies ----

GameObject* Scene::CopyTree(const GameObject& src, Transform* parent, CopyContext& ctx,
                            std::vector<GameObject*>& made) {
    objects_.push_back(std::make_unique<GameObject>(*this, src.name));
    GameObject* o = objects_.back().get();
    o->pending_ = true;
    o->tag_ = src.tag_;
    ListObject(*o);
    o->layer_ = src.layer_;
    o->activeSelf_ = src.activeSelf_;
    if (parent) o->transform.SetParent(parent, false);
    o->transform.SetLocalPosition(src.transform.localPosition());
    o->transform.SetLocalRotation(src.transform.localRotation());
    o->transform.SetLocalScale(src.transform.localScale());
    ctx.objects[&src] = o;
    made.push_back(o);
    for (auto& sc : src.components_) {
        if (sc->destroyed_) continue;
        Component* c = o->AddComponent(sc->type());
        c->enabled_ = sc->enabled_;
        if (sc->type().copyFields) sc->type().copyFields(*sc, *c);
        ctx.components[sc.get()] = c;
    }
    for (Transform* child : src.transform.children())
        if (!child->gameObject().destroyed_) CopyTree(child->gameObject(), &o->transform, ctx, made);
    return o;
}

GameObject* Scene::Instantiate(const GameObject& source, Transform* parent) {
    return InstantiateAt(source, parent, nullptr, nullptr);
}

GameObject* Scene::Instantiate(const GameObject& source, vec3 position, quat rotation, Transform* parent) {
    return InstantiateAt(source, parent, &position, &rotation);
}

GameObject* Scene::InstantiateAt(const GameObject& source, Transform* parent, const vec3* position,
                                 const quat* rotation) {
    CopyContext ctx;
    std::vector<GameObject*> made;
    GameObject* root = CopyTree(source, parent, ctx, made);
    // Placed before it wakes, so its OnCreate already sees where it stands.
    if (position) root->transform.SetPosition(*position);
    if (rotation) root->transform.SetRotation(*rotation);
    for (GameObject* o : made)
        for (auto& c : o->components_)
            if (c->type().remapRefs) c->type().remapRefs(*c, ctx);
    Awaken(made);
    return root;
}

// ---- Destruction ----

void Scene::Destroy(GameObject* object, float delay) {
    ++listingVersion_;
    if (!object || object->destroyed_) return;
    if (delay > 0) {
        delayedDestroys_.push_back({object->handle(), clock_.gameTime + delay});
        return;
    }
    ForEachInTree(*object, [&](GameObject& o) {
        o.destroyed_ = true;
        for (auto& c : o.components_) c->destroyed_ = true;
        doomed_.push_back(&o);
    });
}

void Scene::Destroy(Component* component) {
    ++listingVersion_;
    if (!component || component->destroyed_) return;
    component->destroyed_ = true;
    doomed_.push_back(component->owner_);
}

void Scene::DontDestroyOnLoad(GameObject* object) {
    if (object) object->transform.root().gameObject().persistent_ = true;
}

void Scene::FlushDestroyed(double gameTime) {
    for (auto& d : delayedDestroys_) {
        if (d.due > gameTime) continue;
        if (auto* o = static_cast<GameObject*>(HandleTable::Resolve(d.object))) Destroy(o);
        d.due = -1;  // handled
    }
    std::erase_if(delayedDestroys_, [](const DelayedDestroy& d) { return d.due < 0; });

    // OnDisable and OnDestroy may destroy more. Each round deletes only what was queued when it began,
    // so what the hooks destroy gets its own hooks in the next round instead of vanishing unannounced.
    while (!doomed_.empty()) {
        // In creation order, so the hooks below run in the order of the scene's listings.
        std::vector<GameObject*> doomed = std::exchange(doomed_, {});
        std::sort(doomed.begin(), doomed.end(),
                  [](const GameObject* a, const GameObject* b) { return ListedBefore(a, b); });
        doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
        std::vector<Component*> dying;
        std::vector<GameObject*> dyingObjects;
        for (GameObject* o : doomed) {
            if (o->destroyed_) {
                o->dying_ = true;
                dyingObjects.push_back(o);
            }
            for (auto& c : o->components_) {
                if (o->destroyed_) {
                    c->destroyed_ = true;  // added after the object was destroyed
                    ++listingVersion_;
                }
                if (c->destroyed_) {
                    c->dying_ = true;
                    dying.push_back(c.get());
                }
            }
        }
        for (Component* c : dying) {
            if (c->running_) Disable(*c);
            StopAllRoutines(*c);
            CancelInvoke(*c);
        }
        for (Component* c : dying)
            if (c->created_) c->OnDestroy();
        for (Component* c : dying) {
            if (onComponentDestroyed) onComponentDestroyed(*c);
            StopAllRoutines(*c);  // any begun in OnDisable or OnDestroy
        }
        std::erase_if(routines_,
                      [](const std::unique_ptr<RoutineEntry>& e) { return e->dead && !e->running; });
        std::erase_if(delayed_, [](const DelayedCall& d) { return d.dead; });
        std::erase_if(pendingStarts_, [](Component* c) { return c->destroyed_; });
        Unlist(dyingObjects, dying);

        // Detach first so no surviving transform points at a deleted one.
        auto dies = [](const GameObject& o) { return o.dying_; };
        for (GameObject* o : dyingObjects)
            for (Transform* child : std::vector<Transform*>(o->transform.children()))
                if (!dies(child->gameObject())) child->SetParent(nullptr, true);
        for (GameObject* o : dyingObjects)
            if (o->transform.parent() && !dies(o->transform.parent()->gameObject()))
                o->transform.SetParent(nullptr, false);
        for (GameObject* o : doomed)
            if (!dies(*o))
                std::erase_if(o->components_, [](const std::unique_ptr<Component>& c) { return c->dying_; });
        if (dyingObjects.empty()) continue;
        std::erase_if(doomed_, [&](const GameObject* o) { return dies(*o); });  // asked again by a hook
        // The scene's objects are in creation order too: the walk starts at the earliest that dies.
        auto from = std::lower_bound(objects_.begin(), objects_.end(), dyingObjects.front(),
                                     [](const std::unique_ptr<GameObject>& a, const GameObject* b) {
                                         return ListedBefore(a.get(), b);
                                     });
        objects_.erase(std::remove_if(from, objects_.end(), [&](const auto& o) { return dies(*o); }),
                       objects_.end());
    }
}

void Scene::TakeObjectsFrom(Scene& other, const std::vector<GameObject*>& objects) {
    std::set<GameObject*> wanted(objects.begin(), objects.end());
    // Out of the other scene's lists (marked as if dying for that), into this one's at the end.
    std::vector<GameObject*> moving;
    std::vector<Component*> movingComponents;
    for (auto& o : other.objects_)
        if (wanted.count(o.get())) {
            moving.push_back(o.get());
            o->dying_ = true;
            for (auto& c : o->components_) {
                movingComponents.push_back(c.get());
                c->dying_ = true;
            }
        }
    other.Unlist(moving, movingComponents);
    std::erase_if(other.doomed_, [&](GameObject* o) {
        if (!wanted.count(o)) return false;
        doomed_.push_back(o);  // destroyed there: deleted at this scene's next flush
        return true;
    });
    for (auto& o : other.objects_) {
        if (!wanted.count(o.get())) continue;
        o->scene_ = this;
        o->pending_ = true;
        o->dying_ = false;
        ListObject(*o);
        for (auto& c : o->components_) {
            c->dying_ = false;
            List(*c);
        }
        objects_.push_back(std::move(o));
    }
    std::erase_if(other.objects_, [](const std::unique_ptr<GameObject>& o) { return !o; });
}

void Scene::UnloadAllExceptPersistent() {
    for (auto& o : objects_)
        if (!o->transform.parent() && !o->persistent_) Destroy(o.get());
    FlushDestroyed(clock_.gameTime);
    // Delayed ends of the objects kept alive still come; the rest point at nothing now.
    std::erase_if(delayedDestroys_, [](const DelayedDestroy& d) { return !HandleTable::Resolve(d.object); });
}

}  // namespace camp
