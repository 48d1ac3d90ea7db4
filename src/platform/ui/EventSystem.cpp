/*
 * Turns the input's touches into pointer hooks on UI objects. Enabled systems share one list, and
 * in each frame step only the current one acts. It pairs each touch with a remembered press by
 * finger id and raycasts when a finger goes down and again when it lifts; in between, events go to
 * the target stored in the press. A hook may switch the UI off, which clears the presses, so the
 * step checks itself between deliveries.
 */
#include "platform/ui/EventSystem.h"

#include <algorithm>

#include "platform/scene/Engine.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace camp {

namespace {

// Enabled event systems in the order they were enabled; stale entries read as empty.
std::vector<Ref<EventSystem>>& Enabled() {
    static std::vector<Ref<EventSystem>> list;
    return list;
}

// A canvas below another canvas is not a root: the walk from the outer one already reaches it, so
// its own sortingOrder plays no part.
bool IsUiCanvasRoot(const Canvas& c) {
    for (const Transform* t = c.transform().parent(); t; t = t->parent())
        if (t->gameObject().GetComponent<Canvas>()) return false;
    return true;
}

// Depth first, parent before children, children in order: the drawing order, so the last hit is on top.
void HitInTree(GameObject& o, vec2 p, GameObject*& top) {
    // Returning here skips the whole subtree, as does the drawn test below, so children of a
    // hidden parent are not hit either.
    if (!o.activeInHierarchy()) return;
    if (const RectTransform* rt = o.GetComponent<RectTransform>()) {
        if (!rt->drawn) return;  // what cannot be seen cannot be touched either
        // Only the first enabled raycast target is tested: all graphics of an object share its
        // rectangle, so a second could not change the answer.
        for (const Graphic* g : o.GetComponents<Graphic>()) {
            if (!g->raycastTarget || !g->isActiveAndEnabled()) continue;
            if (RectangleContainsScreenPoint(*rt, p)) top = &o;
            break;
        }
    }
    for (Transform* c : o.transform.children()) HitInTree(c->gameObject(), p, top);
}

// A disabled handler does not count, so the search for a receiver goes on past it to the parents.
bool HandlesPointer(const GameObject& o) {
    for (auto& c : o.components())
        if (ComponentAs<const PointerHandler>(c.get()) && c->isActiveAndEnabled()) return true;
    return false;
}

GameObject* ReceiverOf(GameObject* hit) {
    for (Transform* t = &hit->transform; t; t = t->parent())
        if (HandlesPointer(t->gameObject())) return &t->gameObject();
    return hit;
}

// A null, inactive or destroyed target makes this a no-op, so callers need not test it. Each
// component is asked whether it is running just before its call, so one that an earlier hook
// disabled is passed over.
template <class Fn>
void Deliver(GameObject* target, Fn&& fn) {
    if (!target || !target->activeInHierarchy() || target->isDestroyed()) return;
    std::vector<Component*> list;
    for (auto& c : target->components()) list.push_back(c.get());  // hooks may add components
    for (Component* c : list)
        if (c->isActiveAndEnabled()) fn(*c);
}

}  // namespace

EventSystem* EventSystem::current() {
    auto& list = Enabled();
    // Empty references must go first, since the loop below dereferences each entry.
    std::erase_if(list, [](const Ref<EventSystem>& r) { return !r; });
    for (auto& r : list)
        if (r->isActiveAndEnabled()) return r.Get();
    return nullptr;
}

void EventSystem::OnEnable() {
    Enabled().push_back(this);
}

// Without its presses, a finger still down when the system is enabled again is ignored until it
// touches down anew.
void EventSystem::OnDisable() {
    std::erase_if(Enabled(), [this](const Ref<EventSystem>& r) { return r.Get() == this; });
    presses_.clear();
}

GameObject* EventSystem::RaycastTopmost(Scene& scene, vec2 screenPoint) {
    std::vector<Canvas*> canvases = scene.FindObjectsOfType<Canvas>();
    std::erase_if(canvases, [](const Canvas* c) { return !c->isActiveAndEnabled() || !IsUiCanvasRoot(*c); });
    // The sort must be stable so that canvases of equal sortingOrder keep the order they were
    // found in. The last hit wins below, so the highest order is walked last.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    GameObject* top = nullptr;
    for (Canvas* c : canvases) HitInTree(c->gameObject(), screenPoint, top);
    return top;
}

GameObject* EventSystem::OpenScreenReceiver() const {
    GameObject* o = openScreenReceiver.Get();
    return o && o->activeInHierarchy() && !o->isDestroyed() ? o : nullptr;
}

// The open screen receiver is not consulted, so a finger that steers through it still gives false.
bool EventSystem::IsPointerOverGameObject() const {
    Engine* engine = Engine::TryCurrent();
    if (!engine) return false;
    for (const Touch& t : engine->input().touches().allTouches())
        if (RaycastTopmost(gameObject().scene(), t.screenPosition)) return true;
    return false;
}

bool EventSystem::IsPointerOverGameObject(int fingerId) const {
    Engine* engine = Engine::TryCurrent();
    const Touch* t = engine ? engine->input().touches().FindFinger(fingerId) : nullptr;
    return t && RaycastTopmost(gameObject().scene(), t->screenPosition);
}

void EventSystem::OnFrame() {
    Engine* engine = Engine::TryCurrent();
    if (current() != this || !engine) return;
    Scene& scene = gameObject().scene();
    // A copy, so the loop does not depend on what handlers do to the input's own touches.
    std::vector<Touch> touches = engine->input().touches().allTouches();
    // Presses whose finger went while this system was not looking are dropped.
    std::erase_if(presses_, [&](const Press& p) {
        return std::none_of(touches.begin(), touches.end(),
                            [&](const Touch& t) { return t.fingerId == p.fingerId; });
    });
    for (const Touch& t : touches) {
        auto press = std::find_if(presses_.begin(), presses_.end(),
                                  [&](const Press& p) { return p.fingerId == t.fingerId; });
        PointerEvent e;
        e.position = t.screenPosition;
        e.pressPosition = t.startScreenPosition;
        e.delta = t.delta;
        e.pointerId = t.fingerId;
        if (t.phase == TouchPhase::Began) {
            // A finger id that goes down again replaces its old press, which keeps at most one
            // press per finger.
            if (press != presses_.end()) presses_.erase(press);
            // The press belongs where the finger came down, even if it has moved since within the frame.
            GameObject* hit = RaycastTopmost(scene, t.startScreenPosition);
            GameObject* target = hit ? ReceiverOf(hit) : OpenScreenReceiver();
            if (!target) continue;
            // Stored before the hooks run, so that a hook which disables this system clears this
            // press too.
            presses_.push_back({t.fingerId, target, t.startScreenPosition});
            e.pointerPress = target;
            Deliver(target, [&](Component& c) { ComponentHooks::PointerDown(c, e); });
            if (!isActiveAndEnabled()) return;  // a handler switched the UI off
            // A quick flick can come down and move within one frame; without this drag the stick would
            // wait for the finger's next movement, and a finger held still after the flick never steers.
            if (t.screenPosition != t.startScreenPosition && t.phase == TouchPhase::Began)
                Deliver(target, [&](Component& c) { ComponentHooks::Drag(c, e); });
            if (!isActiveAndEnabled()) return;
            continue;
        }
        // The finger came down on nothing that takes presses, or while this system was not
        // looking; it stays ignored until it goes down again.
        if (press == presses_.end()) continue;
        // Null if the object has gone since the press. Deliver then does nothing, but the press is
        // still removed when the finger lifts.
        GameObject* target = press->target.Get();
        e.pointerPress = target;
        bool lifted = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        // Movement that arrives together with the lift is sent as a last drag, so the element has
        // the final position before its release.
        if (t.phase == TouchPhase::Moved || (lifted && t.delta != vec2(0, 0)))
            Deliver(target, [&](Component& c) { ComponentHooks::Drag(c, e); });
        // If the drag hook disabled this system, presses_ was cleared and the iterator press is no
        // longer valid, so nothing below may use it.
        if (!isActiveAndEnabled()) return;
        if (!lifted) continue;
        // Erased before the release is delivered, because a hook that clears presses_ would
        // invalidate the iterator. The target was already copied out.
        presses_.erase(press);
        Deliver(target, [&](Component& c) { ComponentHooks::PointerUp(c, e); });
        if (!isActiveAndEnabled()) return;
        if (t.phase == TouchPhase::Ended && target) {
            GameObject* hit = RaycastTopmost(scene, t.screenPosition);
            // Receivers are compared, not the graphics hit: pressing a button's icon and lifting
            // over its background is still a click. A press taken by the open screen receiver
            // gives none when lifted over empty screen, as hit is then null.
            if (hit && ReceiverOf(hit) == target)
                Deliver(target, [&](Component& c) { ComponentHooks::PointerClick(c, e); });
        }
    }
}

bool EventSystem::Tap(Engine& engine, std::string_view objectName) {
    GameObject* o = engine.scene().Find(objectName);
    const RectTransform* rt = o ? o->GetComponent<RectTransform>() : nullptr;
    if (!rt) return false;
    // Corners 0 and 2 are taken as opposite ones, so their mean is the centre: (100, 50) and (300,
    // 150) give (200, 100).
    auto corners = rt->GetWorldCorners();
    vec2 centre = (vec2(corners[0]) + vec2(corners[2])) * 0.5f;
    Input& in = engine.input();
    // Queued touches count as in use, so two taps made in the same frame get different fingers.
    int finger = 0;
    while (in.touches().IsDownOrQueued(finger)) ++finger;
    in.TouchDown(finger, centre);
    in.TouchUp(finger, centre);
    return true;
}

bool EventSystem::Tap(std::string_view objectName) {
    Engine* engine = Engine::TryCurrent();
    return engine && Tap(*engine, objectName);
}

}  // namespace camp
