/*
 * Runs timed changes to transforms and floats, alone or placed on sequence timelines. The makers
 * store a node in one process-wide registry and hand back a handle that holds only its id, so each
 * handle call looks the node up again and does nothing once it has finished. Each frame, Advance
 * adds the game time to the nodes that have no parent and passes them to Drive, which calls the
 * node's Goto and completes it at its end. A sequence's Goto drives its children through the same
 * Drive, so nesting needs no code of its own. Ending a node only marks it finished; Sweep frees it
 * later, outside any Advance.
 */
#include "platform/animation/Tween.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <vector>

#include "platform/scene/GameObject.h"
#include "platform/scene/Random.h"

namespace camp {

float ApplyEase(Ease ease, float t) {
    t = math::Clamp01(t);
    // An exact 1 matters because the Goto methods test for e >= 1 to land on the exact target, and
    // the float cosine of pi / 2 is not exactly 0.
    if (t >= 1) return 1;
    constexpr float pi = std::numbers::pi_v<float>;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad:
            // The second half is the first one mirrored: at t = 0.75, 2 - 2t is 0.5, so the result
            // is 1 - 0.25 / 2 = 0.875, against 0.125 at t = 0.25.
            return t < 0.5f ? 2 * t * t : 1 - (2 - 2 * t) * (2 - 2 * t) / 2;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
            return 1 - (1 - t) * (1 - t) * (1 - t);
        case Ease::InOutCubic:
            return t < 0.5f ? 4 * t * t * t : 1 - (2 - 2 * t) * (2 - 2 * t) * (2 - 2 * t) / 2;
        case Ease::InSine:
            return 1 - std::cos(t * pi / 2);
        case Ease::OutSine:
            return std::sin(t * pi / 2);
        case Ease::InOutSine:
            return (1 - std::cos(t * pi)) / 2;
    }
    return t;
}

namespace {

// Frame times are floats summed in doubles: a tween counts as done within this much of its end.
constexpr double kEndSlack = 1e-6;

// State shared by all running things. The registry owns the nodes, and sequences and handles refer
// to them by id, so a node can end without anyone holding a dangling pointer to it.
struct Node {
    std::uint64_t id = 0;
    std::uint64_t parent = 0;  // the sequence that drives it; 0 on its own
    double duration = 0;
    double elapsed = 0;
    Ease ease = Ease::OutQuad;
    std::function<void()> onComplete;
    bool finished = false;  // completed, killed, or its object vanished

    virtual ~Node() = default;
    // Shows the state `t` seconds in (0 ≤ t ≤ duration). False once its object is gone.
    virtual bool Goto(double t) = 0;
};

struct Registry {
    std::map<std::uint64_t, std::unique_ptr<Node>> nodes;  // by id, so iteration is creation order
    // Starts at 1 because 0 means "none": an empty handle, a node without a parent, or a sequence
    // item that is a callback.
    std::uint64_t nextId = 1;
    int advancing = 0;  // while > 0, finished nodes stay until the sweep: a callback may be inside one
};

Registry& Reg() {
    static Registry r;
    return r;
}

Node* Find(std::uint64_t id) {
    auto& nodes = Reg().nodes;
    auto it = nodes.find(id);
    return it == nodes.end() ? nullptr : it->second.get();
}

// A finished node may still sit in the map until the next sweep, so code that acts on a tween uses
// this lookup and treats finished and erased alike.
Node* FindLive(std::uint64_t id) {
    Node* n = Find(id);
    return n && !n->finished ? n : nullptr;
}

void Sweep() {
    if (Reg().advancing > 0) return;
    std::erase_if(Reg().nodes, [](const auto& kv) { return kv.second->finished; });
}

void Stop(Node& n);

struct SequenceNode final : Node {
    struct Item {
        double at = 0;
        std::uint64_t tween = 0;         // or
        std::function<void()> callback;  // when tween is 0
        // Goto walks the items from the first one on every step, so this keeps a callback from
        // running again each frame.
        bool fired = false;
    };
    std::vector<Item> items;  // by start time, ties in the order they were placed
    // Start time of the tween placed last, which Join reuses. Intervals and callbacks leave it
    // alone.
    double lastPlacedAt = 0;
    bool begun = false;

    bool Goto(double t) override;
};

// Ends a node and, for a sequence, its live children at any depth, without calling OnComplete.
// Callback items have tween id 0, which is never found. The nodes stay in the map for Sweep to
// erase.
void Stop(Node& n) {
    n.finished = true;
    if (auto* s = dynamic_cast<SequenceNode*>(&n))
        for (auto& item : s->items)
            if (Node* child = FindLive(item.tween)) Stop(*child);
}

// Marks the node finished before the callback runs, so the callback already sees the tween as
// inactive and cannot complete it a second time. The function is moved to a local first, so it
// does not depend on the node while it runs.
void Complete(Node& n) {
    Stop(n);
    if (auto callback = std::move(n.onComplete)) callback();
}

// Moves `n` to `t`; completes it if that is its end. False if its object has gone.
bool Drive(Node& n, double t) {
    // Snaps to the exact end when rounding falls just short: with a duration of 0.3, t = 0.2999995
    // counts as 0.3. A duration of 0 is at its end on the first step.
    bool atEnd = t + kEndSlack >= n.duration;
    if (!n.Goto(atEnd ? n.duration : t)) {
        Stop(n);
        return false;
    }
    // Goto can run user callbacks that kill this very node, so it is checked again; a killed tween
    // must not call OnComplete.
    if (atEnd && !n.finished) Complete(n);
    return true;
}

// Brings every item that has started by `t` up to date, in start order. With two 1 s tweens
// appended, a single jump to t = 2 first drives the first to its end and completes it, and only
// then lets the second read its start value, so long frames chain correctly.
bool SequenceNode::Goto(double t) {
    begun = true;
    // By index: a callback may kill this sequence, but nothing can be added once it has begun.
    for (size_t i = 0; i < items.size() && !finished; ++i) {
        Item& item = items[i];
        // Items are sorted by start time, so none after this one is due either. The slack matches
        // the one in Drive: an item can start a hair early, which is why the child's time below is
        // held at 0 or more.
        if (t + kEndSlack < item.at) break;
        if (item.tween == 0) {
            if (!item.fired) {
                // Set before the call, so a callback that completes its own sequence does not run
                // itself again.
                item.fired = true;
                if (item.callback) item.callback();
            }
        } else if (Node* child = FindLive(item.tween)) {
            // The result is ignored on purpose: a child whose object has gone ends alone and the
            // rest of the timeline plays on.
            Drive(*child, std::max(0.0, t - item.at));
        }
    }
    return true;
}

enum class Property { Position, LocalPosition, Rotation, LocalRotation, Scale, Shake };

// One node type for every transform tween; `property` picks what is read and written. The start
// value is read at the first Goto, not when the tween is made, so a tween waiting in a sequence
// starts from whatever the earlier ones left.
struct TransformTween final : Node {
    Ref<GameObject> target;
    Property property = Property::Position;
    vec3 to{0};
    vec3 from{0};
    quat startRotation{1, 0, 0, 0};
    std::vector<vec3> swings;  // shake offsets in degrees; the shake returns to zero after the last
    bool begun = false;

    bool Goto(double t) override {
        GameObject* o = target.Get();
        if (!o || o->isDestroyed()) return false;
        Transform& tr = o->transform;
        if (!begun) Begin(tr);
        // A zero duration goes straight to the end instead of dividing by zero.
        float u = duration > 0 ? static_cast<float>(t / duration) : 1.0f;
        float e = ApplyEase(ease, u);
        bool end = e >= 1;
        switch (property) {
            case Property::Position:
                tr.SetPosition(end ? to : math::Lerp(from, to, e));
                break;
            case Property::LocalPosition:
                tr.SetLocalPosition(end ? to : math::Lerp(from, to, e));
                break;
            case Property::Scale:
                tr.SetLocalScale(end ? to : math::Lerp(from, to, e));
                break;
            case Property::Rotation:
                if (end) {
                    // Sets the target itself rather than the interpolated sum: going from 350 to
                    // 10, the path ends at 350 + 20 = 370, the same turn but with different
                    // numbers and rounding.
                    tr.SetRotation(math::FromEuler(to));
                } else {
                    tr.SetEulerAngles(from + ShortWay(from, to) * e);
                }
                break;
            case Property::LocalRotation:
                if (end) {
                    tr.SetLocalRotation(math::FromEuler(to));
                } else {
                    tr.SetLocalEulerAngles(from + ShortWay(from, to) * e);
                }
                break;
            case Property::Shake:
                // The swing is multiplied on the right, so it turns about the object's own
                // starting axes. At the end the saved rotation is put back as it was, so no error
                // is left behind.
                tr.SetLocalRotation(end ? startRotation : startRotation * math::FromEuler(SwingAt(u)));
                break;
        }
        return true;
    }

    void Begin(Transform& tr) {
        begun = true;
        switch (property) {
            case Property::Position:
                from = tr.position();
                break;
            case Property::LocalPosition:
                from = tr.localPosition();
                break;
            case Property::Scale:
                from = tr.localScale();
                break;
            case Property::Rotation:
                from = tr.eulerAngles();
                break;
            case Property::LocalRotation:
                from = tr.localEulerAngles();
                break;
            case Property::Shake:
                startRotation = tr.localRotation();
                break;
        }
    }

    // Signed shortest turn for each axis on its own: from 350 to 10 is +20, not -340.
    static vec3 ShortWay(vec3 a, vec3 b) {
        return {math::DeltaAngle(a.x, b.x), math::DeltaAngle(a.y, b.y), math::DeltaAngle(a.z, b.z)};
    }

    // The swings split the time evenly, with one more stretch back to rest at the end.
    vec3 SwingAt(float u) const {
        // With n = 3 swings there are 4 stretches. At u = 0.375, s is 1.5, so the result is
        // halfway between swings[0] and swings[1]. At u = 1, s is 4 but i is held at 3, so f is 1
        // and the result is zero.
        size_t n = swings.size();
        float s = math::Clamp01(u) * static_cast<float>(n + 1);
        size_t i = std::min(static_cast<size_t>(s), n);
        float f = s - static_cast<float>(i);
        vec3 a = i == 0 ? vec3(0) : swings[i - 1];
        vec3 b = i < n ? swings[i] : vec3(0);
        return math::Lerp(a, b, f);
    }
};

struct ValueTween final : Node {
    Ref<GameObject> owner;
    float from = 0;
    float to = 0;
    std::function<void(float)> apply;

    bool Goto(double t) override {
        GameObject* o = owner.Get();
        if (!o || o->isDestroyed()) return false;
        float e = ApplyEase(ease, duration > 0 ? static_cast<float>(t / duration) : 1.0f);
        if (apply) apply(e >= 1 ? to : math::Lerp(from, to, e));
        return true;
    }
};

// Gives the node its id and hands it to the registry. The returned reference stays valid after the
// move because only the pointer moves, not the node. Negative durations become 0.
template <class N>
N& Add(std::unique_ptr<N> node, float duration) {
    N& n = *node;
    n.id = Reg().nextId++;
    n.duration = std::max(0.0f, duration);
    Reg().nodes.emplace(n.id, std::move(node));
    return n;
}

std::uint64_t MakeTransformTween(Transform& target, Property property, vec3 to, float duration) {
    auto node = std::make_unique<TransformTween>();
    node->target = &target.gameObject();
    node->property = property;
    node->to = to;
    return Add(std::move(node), duration).id;
}

Random& ShakeRandom() {
    if (Engine::TryCurrent()) return Random::Global();
    static Random fallback;  // only when tweens are made with no engine running
    return fallback;
}

// A unit vector drawn from `rng`, evenly over the sphere.
vec3 RandomDirection(Random& rng) {
    // Equal steps of height on a unit sphere cover equal areas, so a uniform z with a uniform
    // angle favours no direction; drawing two uniform angles would crowd the poles.
    float z = rng.Range(-1.0f, 1.0f);
    float a = rng.Range(0.0f, 2 * std::numbers::pi_v<float>);
    float r = std::sqrt(std::max(0.0f, 1 - z * z));
    return {r * std::cos(a), r * std::sin(a), z};
}

// `d` (unit) turned by `degrees` about a random axis at right angles to it.
vec3 Deflect(vec3 d, float degrees, Random& rng) {
    // The cross product needs an axis that is not nearly parallel to `d`, or it comes close to
    // zero and cannot be normalized. With `u` and `w` spanning the plane at right angles to `d`,
    // the angle `a` picks the turning axis in it.
    vec3 helper = std::abs(d.x) < 0.9f ? math::Right : math::Up;
    vec3 u = glm::normalize(glm::cross(d, helper));
    vec3 w = glm::cross(d, u);
    float a = rng.Range(0.0f, 2 * std::numbers::pi_v<float>);
    vec3 axis = u * std::cos(a) + w * std::sin(a);
    return glm::normalize(glm::angleAxis(glm::radians(degrees), axis) * d);
}

}  // namespace

// ---- Handles ----

bool Tween::IsActive() const {
    return FindLive(id_) != nullptr;
}

// Completing goes through Drive, so a sequence plays its remaining tweens and callbacks in order
// before its own OnComplete. Called from a callback during Advance, the sweep here does nothing
// and the one at the end of Advance frees the node.
void Tween::Kill(bool complete) {
    Node* n = FindLive(id_);
    if (!n) return;
    if (complete) {
        Drive(*n, n->duration);
    } else {
        Stop(*n);
    }
    Sweep();
}

Tween& Tween::SetEase(Ease ease) {
    if (Node* n = FindLive(id_)) n->ease = ease;
    return *this;
}

// There is one slot, so a second call replaces the first callback.
Tween& Tween::OnComplete(std::function<void()> callback) {
    if (Node* n = FindLive(id_)) n->onComplete = std::move(callback);
    return *this;
}

float Tween::duration() const {
    Node* n = FindLive(id_);
    return n ? static_cast<float>(n->duration) : 0.0f;
}

// Does nothing if the sequence has ended or begun, or if the tween has ended, is this sequence or
// already has a parent. The child's duration is read now, so a nested sequence has to be fully
// built before it is placed for its whole length to count.
Sequence& Sequence::Place(double at, const Tween& tween) {
    auto* s = dynamic_cast<SequenceNode*>(FindLive(id_));
    Node* child = FindLive(tween.id());
    if (!s || s->begun || !child || child == s || child->parent != 0) return *this;
    at = std::max(0.0, at);
    // From here on Advance and activeCount pass over the child, and only the sequence moves it.
    child->parent = s->id;
    SequenceNode::Item item;
    item.at = at;
    item.tween = child->id;
    auto pos = std::upper_bound(s->items.begin(), s->items.end(), at,
                                [](double t, const SequenceNode::Item& i) { return t < i.at; });
    s->items.insert(pos, std::move(item));
    s->lastPlacedAt = at;
    // The end only ever moves later: after a 1 s tween at 0, inserting a 2 s tween at 0.5 makes
    // the duration 2.5, while inserting a 0.2 s one there leaves it at 1.
    s->duration = std::max(s->duration, at + child->duration);
    return *this;
}

Sequence& Sequence::Append(const Tween& tween) {
    Node* s = FindLive(id_);
    return s ? Place(s->duration, tween) : *this;
}

Sequence& Sequence::Join(const Tween& tween) {
    auto* s = dynamic_cast<SequenceNode*>(FindLive(id_));
    return s ? Place(s->lastPlacedAt, tween) : *this;
}

Sequence& Sequence::Insert(float seconds, const Tween& tween) {
    return Place(seconds, tween);
}

// Moves only the end of the timeline. A Join after it still lines up with the last placed tween,
// and an interval at the very end delays OnComplete.
Sequence& Sequence::AppendInterval(float seconds) {
    auto* s = dynamic_cast<SequenceNode*>(FindLive(id_));
    if (s && !s->begun) s->duration += std::max(0.0f, seconds);
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> callback) {
    auto* s = dynamic_cast<SequenceNode*>(FindLive(id_));
    if (!s || s->begun) return *this;
    SequenceNode::Item item;
    // The time is fixed now: a callback added at 1 s still fires at 1 s if a longer tween is
    // joined afterwards.
    item.at = s->duration;
    item.callback = std::move(callback);
    s->items.push_back(std::move(item));  // at the end: nothing starts later than the current end
    return *this;
}

// ---- Makers ----

Tween Tweens::Move(Transform& target, vec3 worldPosition, float duration) {
    return Tween(MakeTransformTween(target, Property::Position, worldPosition, duration));
}

Tween Tweens::LocalMove(Transform& target, vec3 localPosition, float duration) {
    return Tween(MakeTransformTween(target, Property::LocalPosition, localPosition, duration));
}

Tween Tweens::Rotate(Transform& target, vec3 worldEuler, float duration) {
    return Tween(MakeTransformTween(target, Property::Rotation, worldEuler, duration));
}

Tween Tweens::LocalRotate(Transform& target, vec3 localEuler, float duration) {
    return Tween(MakeTransformTween(target, Property::LocalRotation, localEuler, duration));
}

Tween Tweens::Scale(Transform& target, float scale, float duration) {
    return Tween(MakeTransformTween(target, Property::Scale, vec3(scale), duration));
}

Tween Tweens::ShakeRotation(Transform& target, float duration, vec3 strength, int oscillations,
                            float randomness, bool fadeOut) {
    auto node = std::make_unique<TransformTween>();
    node->target = &target.gameObject();
    node->property = Property::Shake;
    node->ease = Ease::Linear;
    int n = std::max(1, oscillations);
    Random& rng = ShakeRandom();
    vec3 dir = RandomDirection(rng);
    for (int i = 0; i < n; ++i) {
        // Each swing starts from the reverse of the last and is turned by a random angle; with
        // `randomness` at 0 or below, the swings go back and forth along one line.
        if (i > 0) dir = Deflect(-dir, rng.Range(0.0f, std::max(0.0f, randomness)), rng);
        // With 10 swings the factors run 1, 0.9, down to 0.1, and SwingAt adds the final return to
        // zero.
        float fade = fadeOut ? static_cast<float>(n - i) / static_cast<float>(n) : 1.0f;
        node->swings.push_back(dir * strength * fade);
    }
    return Tween(Add(std::move(node), duration).id);
}

Tween Tweens::ShakeRotation(Transform& target, float duration, float strength, int oscillations,
                            float randomness, bool fadeOut) {
    return ShakeRotation(target, duration, vec3(strength), oscillations, randomness, fadeOut);
}

Tween Tweens::Value(GameObject& owner, float from, float to, float duration,
                    std::function<void(float)> apply) {
    auto node = std::make_unique<ValueTween>();
    node->owner = &owner;
    node->from = from;
    node->to = to;
    node->apply = std::move(apply);
    return Tween(Add(std::move(node), duration).id);
}

// An empty sequence has duration 0, so it completes on the first Advance after it is made.
Sequence Tweens::NewSequence() {
    auto node = std::make_unique<SequenceNode>();
    node->ease = Ease::Linear;
    return Sequence(Add(std::move(node), 0).id);
}

void Tweens::KillAll() {
    // Marks the nodes instead of clearing the map, since a callback inside Advance may call this
    // while its own node is in use. Children are in the same map, so they need no separate walk.
    for (auto& [id, node] : Reg().nodes) node->finished = true;
    Sweep();
}

int Tweens::activeCount() {
    int count = 0;
    for (auto& [id, node] : Reg().nodes) count += !node->finished && node->parent == 0;
    return count;
}

void Tweens::Advance(float deltaTime) {
    // While game time stands still nothing is driven, so even a tween of zero duration waits.
    if (deltaTime <= 0) return;
    Registry& r = Reg();
    // Callbacks may add or kill tweens, so the loop runs over a copy of the ids. Tweens made
    // during the loop are not in it and first move on the next call.
    std::vector<std::uint64_t> ids;
    for (auto& [id, node] : r.nodes)
        if (!node->finished && node->parent == 0) ids.push_back(id);
    ++r.advancing;
    for (std::uint64_t id : ids) {
        Node* n = FindLive(id);
        if (!n) continue;  // killed by an earlier callback this frame
        n->elapsed += deltaTime;
        // Capped at the duration, so a 1 s tween at 1.02 s elapsed is shown at exactly 1.
        Drive(*n, std::min(n->elapsed, n->duration));
    }
    // Has to come before the sweep, which returns at once while the count is above zero.
    --r.advancing;
    Sweep();
}

// ---- Module ----

TweenModule::TweenModule(Engine& engine) {
    engine.AddModule(this);
}

TweenModule::~TweenModule() {
    // The current engine is the one engine known to be alive here.
    if (Engine* current = Engine::TryCurrent()) current->RemoveModule(this);
    // The registry is shared by the whole process, so this clears every tween, whichever code made
    // it.
    Tweens::KillAll();
}

void TweenModule::BeforeFrame(Engine& engine) {
    Tweens::Advance(engine.time().deltaTime);
}

}  // namespace camp
