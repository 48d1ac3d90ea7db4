// Scene objects: the lifecycle order inside a frame, activation, find by tag, component lookup and
// transforms.
#include "platform/scene/Camera.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Fields.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Screen.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace camp {
namespace {

std::vector<std::string> gLog;

// Writes every hook it receives into gLog as "name:Hook".
class Probe : public Component {
public:
    bool destroyOwnObjectOnFrame = false;
    float invokeDelay = 0.01f;

    Routine Steps() {
        Log("routine 1");
        co_await Wait::NextFrame();
        Log("routine 2");
    }

private:
    void Log(const std::string& what) { gLog.push_back(gameObject().name + ":" + what); }
    void OnCreate() override { Log("OnCreate"); }
    void OnEnable() override { Log("OnEnable"); }
    void OnDisable() override { Log("OnDisable"); }
    void OnStart() override {
        Log("OnStart");
        StartRoutine(Steps());
        Invoke([this] { Log("delayed"); }, invokeDelay);
    }
    void OnPhysicsStep() override { Log("OnPhysicsStep"); }
    void OnFrame() override {
        Log("OnFrame");
        if (destroyOwnObjectOnFrame) gameObject().scene().Destroy(&gameObject());
    }
    void OnLateFrame() override { Log("OnLateFrame"); }
    void OnGui() override { Log("OnGui"); }
    void OnDestroy() override { Log("OnDestroy"); }
};

// A component that only says when it is made and switched, for activation tests.
class Switch : public Component {
private:
    void OnCreate() override { gLog.push_back(gameObject().name + ":OnCreate"); }
    void OnEnable() override { gLog.push_back(gameObject().name + ":OnEnable"); }
    void OnDisable() override { gLog.push_back(gameObject().name + ":OnDisable"); }
    void OnStart() override { gLog.push_back(gameObject().name + ":OnStart"); }
};

class Marker : public Component {};

using Log = std::vector<std::string>;

class SceneTest : public ::testing::Test {
protected:
    SceneTest() {
        gLog.clear();
        engine.time().fixedDeltaTime = 0.02f;
    }
    Scene& scene() { return engine.scene(); }
    Engine engine{CAMP_FIXTURES_DIR "/levels"};
};

TEST_F(SceneTest, HooksRunInFrameOrderAndDestructionWaitsForTheFrameEnd) {
    GameObject* a = scene().CreateObject("A");
    a->AddComponent<Probe>();
    GameObject* b = scene().CreateObject("B");
    Probe* pb = b->AddComponent<Probe>();
    EXPECT_EQ(gLog, (Log{"A:OnCreate", "A:OnEnable", "B:OnCreate", "B:OnEnable"}));

    gLog.clear();
    engine.Frame(0.02f);  // one physics step
    EXPECT_EQ(gLog, (Log{"A:OnStart", "A:routine 1", "B:OnStart", "B:routine 1", "A:OnPhysicsStep",
                         "B:OnPhysicsStep", "A:OnFrame", "B:OnFrame", "A:OnLateFrame", "B:OnLateFrame",
                         "A:OnGui", "B:OnGui"}));

    gLog.clear();
    pb->destroyOwnObjectOnFrame = true;
    Ref<GameObject> bRef = b;
    engine.Frame(0.02f);
    EXPECT_EQ(gLog, (Log{"A:OnPhysicsStep", "B:OnPhysicsStep", "A:OnFrame", "B:OnFrame", "A:routine 2",
                         "A:delayed", "A:OnLateFrame", "A:OnGui", "B:OnDisable", "B:OnDestroy"}));
    EXPECT_FALSE(bRef);
}

TEST_F(SceneTest, PhysicsStepsComeFromAnAccumulatorOfGameTime) {
    struct Case {
        float timeScale;
        std::vector<float> frames;
        int steps;
    };
    const Case cases[] = {
        {1, {0.05f}, 2},                // 0.01 left over
        {1, {0.05f, 0.05f}, 5},         // the left-over adds up
        {1, {0.01f, 0.01f, 0.01f}, 1},  // short frames share a step
        {0.5f, {0.04f, 0.04f}, 2},
        {0, {0.5f, 0.5f}, 0},  // no game time, no physics
        {1, {1.0f}, 8},        // a stall is capped, its backlog dropped
    };
    class StepCounter : public Component {
    public:
        int steps = 0;
        float stepDelta = 0;

    private:
        void OnPhysicsStep() override {
            ++steps;
            stepDelta = Time::deltaTime();
        }
    };
    for (const Case& c : cases) {
        Engine e(CAMP_FIXTURES_DIR "/levels");
        e.time().timeScale = c.timeScale;
        auto* counter = e.scene().CreateObject("c")->AddComponent<StepCounter>();
        e.Frame(0);  // OnStart
        for (float dt : c.frames) e.Frame(dt);
        EXPECT_EQ(counter->steps, c.steps) << "scale " << c.timeScale << ", " << c.frames.size() << " frames";
        if (c.steps > 0) {
            EXPECT_FLOAT_EQ(counter->stepDelta, 0.02f);
        }
    }
}

TEST_F(SceneTest, DeactivationDisablesTheTreeAndEndsRoutinesForGood) {
    GameObject* parent = scene().CreateObject("P");
    Probe* probe = parent->AddComponent<Probe>();
    probe->invokeDelay = 0.03f;  // due in the third frame
    GameObject* child = scene().CreateObject("C", &parent->transform);
    child->AddComponent<Switch>();
    engine.Frame(0.02f);  // OnStart: the probe's routine waits for the next frame

    gLog.clear();
    parent->SetActive(false);
    EXPECT_EQ(gLog, (Log{"P:OnDisable", "C:OnDisable"}));
    EXPECT_FALSE(probe->isActiveAndEnabled());
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());

    gLog.clear();
    engine.Frame(0.02f);
    parent->SetActive(true);
    engine.Frame(0.02f);
    engine.Frame(0.02f);
    // No "routine 2": the routine ended for good; OnStart does not run twice.
    EXPECT_EQ(gLog,
              (Log{"P:OnEnable", "C:OnEnable", "P:OnPhysicsStep", "P:OnFrame", "P:delayed", "P:OnLateFrame",
                   "P:OnGui", "P:OnPhysicsStep", "P:OnFrame", "P:OnLateFrame", "P:OnGui"}));
}

TEST_F(SceneTest, InactiveObjectsAreCreatedOnTheirFirstActivation) {
    GameObject* parent = scene().CreateObject("P");
    parent->SetActive(false);
    parent->AddComponent<Switch>();
    GameObject* child = scene().CreateObject("C", &parent->transform);
    child->AddComponent<Switch>();
    GameObject* off = scene().CreateObject("Off", &parent->transform);
    off->SetActive(false);
    off->AddComponent<Switch>();
    GameObject* idle = scene().CreateObject("Idle");
    idle->AddComponent<Switch>()->SetEnabled(false);
    EXPECT_EQ(gLog, (Log{"Idle:OnCreate", "Idle:OnEnable", "Idle:OnDisable"}));

    gLog.clear();
    engine.Frame(0.02f);
    parent->SetActive(true);
    EXPECT_EQ(gLog, (Log{"P:OnCreate", "P:OnEnable", "C:OnCreate", "C:OnEnable"}));

    gLog.clear();
    engine.Frame(0.02f);
    idle->GetComponent<Switch>()->SetEnabled(true);
    engine.Frame(0.02f);
    EXPECT_EQ(gLog, (Log{"P:OnStart", "C:OnStart", "Idle:OnEnable", "Idle:OnStart"}));
}

TEST_F(SceneTest, FindByTagListsActiveObjectsInCreationOrder) {
    GameObject* first = scene().CreateObject("first");
    GameObject* holder = scene().CreateObject("holder");
    GameObject* second = scene().CreateObject("second");
    GameObject* hidden = scene().CreateObject("hidden");
    GameObject* underOff = scene().CreateObject("underOff");
    GameObject* off = scene().CreateObject("off");
    GameObject* third = scene().CreateObject("third");
    GameObject* gone = scene().CreateObject("gone");
    for (GameObject* o : {first, second, hidden, underOff, third, gone}) o->SetTag("Zombie");
    first->transform.SetParent(&third->transform);  // tree order is not creation order
    second->transform.SetParent(&holder->transform);
    hidden->SetActive(false);
    underOff->transform.SetParent(&off->transform);
    off->SetActive(false);
    scene().Destroy(gone);

    EXPECT_EQ(scene().FindGameObjectsWithTag("Zombie"), (std::vector<GameObject*>{first, second, third}));
    EXPECT_EQ(scene().FindWithTag("Zombie"), first);
    EXPECT_EQ(scene().FindWithTag("Nobody"), nullptr);
    EXPECT_TRUE(scene().FindGameObjectsWithTag("Nobody").empty());
    EXPECT_EQ(scene().Find("third"), third);
    EXPECT_EQ(scene().Find("hidden"), nullptr);
}

// The tag lists are kept as objects are made, copied, re-tagged and deleted; the answer keeps creation
// order whatever happened in between, since the nearest-target searches break ties by it.
// What is destroyed in any order is torn down in creation order; the rest stays listed, in order, for
// every query and pass; what a hook destroys in the flush goes in the same frame.
class AddsAndDestroysOnDestroy : public Component {
private:
    void OnDestroy() override {
        gLog.push_back(gameObject().name + ":OnDestroy");
        gameObject().scene().Destroy(gameObject().AddComponent<Marker>());
    }
};

TEST_F(SceneTest, DestructionInAnyOrderGoesInCreationOrderAndLeavesTheRestListed) {
    std::vector<GameObject*> o;
    for (int i = 0; i < 6; ++i) {
        o.push_back(scene().CreateObject("o" + std::to_string(i)));
        o.back()->SetTag("Target");
        o.back()->AddComponent<Probe>();
    }
    GameObject* child = scene().CreateObject("child", &o[4]->transform);
    child->AddComponent<Probe>();
    GameObject* keeper = scene().CreateObject("keeper");
    keeper->AddComponent<AddsAndDestroysOnDestroy>();
    Marker* mark = o[5]->AddComponent<Marker>();
    engine.Frame(0.02f);

    gLog.clear();
    scene().Destroy(o[4]);  // with its child
    scene().Destroy(o[1]);
    scene().Destroy(o[2]->GetComponent<Probe>());  // the component only
    scene().Destroy(mark);
    scene().Destroy(keeper->GetComponent<AddsAndDestroysOnDestroy>());
    engine.Frame(0.02f);
    Log torn(gLog.end() - 9, gLog.end());
    EXPECT_EQ(torn, (Log{"o1:OnDisable", "o2:OnDisable", "o4:OnDisable", "child:OnDisable", "o1:OnDestroy",
                         "o2:OnDestroy", "o4:OnDestroy", "child:OnDestroy", "keeper:OnDestroy"}));

    EXPECT_EQ(scene().FindGameObjectsWithTag("Target"), (std::vector<GameObject*>{o[0], o[2], o[3], o[5]}));
    std::vector<std::string> names;
    for (GameObject* x : scene().objects()) names.push_back(x->name);
    EXPECT_EQ(names, (std::vector<std::string>{"o0", "o2", "o3", "o5", "keeper"}));
    EXPECT_EQ(o[5]->GetComponent<Marker>(), nullptr);
    EXPECT_EQ(keeper->GetComponent<Marker>(), nullptr);  // added and destroyed in the flush: gone too
    gLog.clear();
    engine.Frame(0.02f);
    Log frames;
    for (const std::string& line : gLog)
        if (line.ends_with(":OnFrame")) frames.push_back(line);
    EXPECT_EQ(frames, (Log{"o0:OnFrame", "o3:OnFrame", "o5:OnFrame"}));
}

TEST_F(SceneTest, TagListsFollowRetagsCopiesAndDeletionsInCreationOrder) {
    GameObject* a = scene().CreateObject("a");
    GameObject* b = scene().CreateObject("b");
    GameObject* c = scene().CreateObject("c");
    for (GameObject* o : {a, b, c}) o->SetTag("Target");
    a->SetTag("Untagged");  // a death
    EXPECT_EQ(scene().FindGameObjectsWithTag("Target"), (std::vector<GameObject*>{b, c}));
    a->SetTag("Target");  // a revival: back in its place, not at the end
    EXPECT_EQ(scene().FindGameObjectsWithTag("Target"), (std::vector<GameObject*>{a, b, c}));

    GameObject* copy = scene().Instantiate(*b);
    EXPECT_EQ(copy->tag(), "Target");
    b->SetActive(false);
    EXPECT_EQ(scene().FindGameObjectsWithTag("Target"), (std::vector<GameObject*>{a, c, copy}));
    b->SetActive(true);

    scene().Destroy(c);
    engine.Frame(0.02f);
    EXPECT_EQ(scene().FindGameObjectsWithTag("Target"), (std::vector<GameObject*>{a, b, copy}));
    EXPECT_EQ(scene().TaggedObjects("Target").size(), 3u);  // the deleted one left the list
    EXPECT_EQ(scene().FindWithTag("Untagged"), nullptr);
    GameObject* plain = scene().CreateObject("plain");
    EXPECT_EQ(scene().FindWithTag("Untagged"), plain);
}

// Kinds related by inheritance are answered together, in the order of a walk over the objects and their
// components; a kind first asked for before any exists is found once one is made.
TEST_F(SceneTest, FindObjectsOfTypeMergesKindsInListingOrder) {
    struct Base : Component {};
    struct Left : Base {};
    struct Right : Base {};
    EXPECT_EQ(scene().FindObjectOfType<Base>(), nullptr);
    GameObject* first = scene().CreateObject("first");
    GameObject* second = scene().CreateObject("second");
    Right* r2 = second->AddComponent<Right>();
    Left* l1 = first->AddComponent<Left>();  // added later, to the older object: listed first
    Right* r1 = first->AddComponent<Right>();
    Left* l2 = second->AddComponent<Left>();
    EXPECT_EQ(scene().FindObjectsOfType<Base>(), (std::vector<Base*>{l1, r1, r2, l2}));
    EXPECT_EQ(scene().FindObjectsOfType<Left>(), (std::vector<Left*>{l1, l2}));
    EXPECT_EQ(scene().FindObjectOfType<Base>(), l1);
    // One kind asked about several types keeps the answers apart; an interface beside Component is
    // reached across.
    struct Shout {
        virtual ~Shout() = default;
    };
    struct Loud : Left, Shout {};
    Loud* loud = scene().CreateObject("loud")->AddComponent<Loud>();
    const GameObject& o = loud->gameObject();
    for (int twice = 0; twice < 2; ++twice) {
        EXPECT_EQ(first->GetComponent<Right>(), r1);
        EXPECT_EQ(first->GetComponent<Base>(), l1);
        EXPECT_EQ(o.GetComponent<Right>(), nullptr);
        EXPECT_EQ(o.GetComponent<Left>(), loud);
        EXPECT_EQ(o.GetComponent<Shout>(), static_cast<Shout*>(loud));
        EXPECT_EQ(first->GetComponent<Shout>(), nullptr);
    }
    scene().Destroy(loud);

    scene().Destroy(r1);
    first->SetActive(false);
    EXPECT_EQ(scene().FindObjectsOfType<Base>(), (std::vector<Base*>{r2, l2}));
    first->SetActive(true);
    engine.Frame(0.02f);
    EXPECT_EQ(scene().FindObjectsOfType<Base>(), (std::vector<Base*>{l1, r2, l2}));
}

// The frame passes reach only kinds that have the hook, yet keep the walk's order: kinds mixed on one
// object, a component added to an older object later, kinds without the hook in between.
TEST_F(SceneTest, FramePassesKeepListingOrderAcrossKinds) {
    GameObject* first = scene().CreateObject("first");
    GameObject* second = scene().CreateObject("second");
    second->AddComponent<Probe>();
    first->AddComponent<Marker>();
    first->AddComponent<Probe>();
    second->AddComponent<Switch>();
    engine.Frame(0.02f);
    GameObject* third = scene().CreateObject("third");
    third->AddComponent<Probe>();
    first->AddComponent<Probe>();
    engine.Frame(0.02f);
    gLog.clear();
    engine.Frame(0.02f);
    Log frames;
    for (const std::string& line : gLog)
        if (line.ends_with(":OnFrame")) frames.push_back(line);
    EXPECT_EQ(frames, (Log{"first:OnFrame", "first:OnFrame", "second:OnFrame", "third:OnFrame"}));
}

// A resting component is left out of every pass until one of its causes wakes it; it then runs in its
// place in the listing. The watcher is looked at before each pass, so a watcher moved by a routine wakes
// it for that frame's late pass.
TEST_F(SceneTest, ARestingComponentSkipsThePassesUntilAnyOfItsCausesWakesIt) {
    GameObject* a = scene().CreateObject("A");
    a->AddComponent<Probe>();
    GameObject* b = scene().CreateObject("B");
    Probe* pb = b->AddComponent<Probe>();
    GameObject* c = scene().CreateObject("C");
    c->AddComponent<Probe>();
    GameObject* watcher = scene().CreateObject("W");
    engine.Frame(0.02f);
    const vec3 point{10, 0, 0};
    auto frames = [&] {
        gLog.clear();
        engine.Frame(0.02f);
        Log out;
        for (const std::string& line : gLog)
            if (line.ends_with(":OnPhysicsStep") || line.ends_with(":OnFrame") ||
                line.ends_with(":OnLateFrame"))
                out.push_back(line);
        return out;
    };
    const Log all{"A:OnPhysicsStep", "B:OnPhysicsStep", "C:OnPhysicsStep", "A:OnFrame",    "B:OnFrame",
                  "C:OnFrame",       "A:OnLateFrame",   "B:OnLateFrame",   "C:OnLateFrame"};
    const Log withoutB{"A:OnPhysicsStep", "C:OnPhysicsStep", "A:OnFrame",
                       "C:OnFrame",       "A:OnLateFrame",   "C:OnLateFrame"};

    struct Cause {
        const char* name;
        std::function<void()> wake;
    };
    const Cause causes[] = {
        {"the watcher comes near",
         [&] {
             watcher->transform.SetPosition({9, 0, 0.5f});
         }},
        {"its object moves",
         [&] {
             b->transform.SetPosition({0, 1, 0});
         }},
        {"switched off and on",
         [&] {
             pb->SetEnabled(false);
             pb->SetEnabled(true);
         }},
        {"Wake()", [&] { pb->Wake(); }},
    };
    for (const Cause& cause : causes) {
        watcher->transform.SetPosition({0, 0, 0});
        pb->RestUntilNear(*watcher, point, 2);
        ASSERT_TRUE(pb->resting()) << cause.name;
        EXPECT_EQ(frames(), withoutB) << cause.name;
        EXPECT_EQ(frames(), withoutB) << cause.name;
        cause.wake();
        EXPECT_EQ(frames(), all) << cause.name;
        EXPECT_FALSE(pb->resting()) << cause.name;
    }

    // Just outside the radius it stays asleep; brought near by a routine between the passes, it misses
    // that frame's OnFrame but not its OnLateFrame.
    watcher->transform.SetPosition({0, 0, 0});
    pb->RestUntilNear(*watcher, point, 2);
    watcher->transform.SetPosition({12.01f, 0, 0});
    EXPECT_EQ(frames(), withoutB);
    auto moveNear = [](Transform* t) -> Routine {
        co_await Wait::NextFrame();
        t->SetPosition({11.5f, 0, 0});
    };
    a->GetComponent<Probe>()->StartRoutine(moveNear(&watcher->transform));
    EXPECT_EQ(frames(), (Log{"A:OnPhysicsStep", "C:OnPhysicsStep", "A:OnFrame", "C:OnFrame", "A:OnLateFrame",
                             "B:OnLateFrame", "C:OnLateFrame"}));
    EXPECT_EQ(frames(), all);

    // Resting within a ring, it wakes when the watcher goes as far as the ring's outer radius.
    pb->RestUntilNear(*watcher, point, 2, 5);
    watcher->transform.SetPosition({14.9f, 0, 0});
    EXPECT_EQ(frames(), withoutB);
    watcher->transform.SetPosition({15, 0, 0});
    EXPECT_EQ(frames(), all);

    // The watcher destroyed wakes it at once; a component destroyed while it rests just goes.
    pb->RestUntilNear(*watcher, point, 2);
    scene().Destroy(watcher);
    EXPECT_EQ(frames(), all);
    GameObject* other = scene().CreateObject("W2");
    pb->RestUntilNear(*other, point, 2);
    scene().Destroy(b);
    EXPECT_EQ(frames(), withoutB);
    EXPECT_EQ(frames(), withoutB);
}

TEST_F(SceneTest, ComponentLookupWalksChildrenDepthFirstAndSkipsInactive) {
    GameObject* root = scene().CreateObject("root");
    GameObject* a = scene().CreateObject("a", &root->transform);
    GameObject* a1 = scene().CreateObject("a1", &a->transform);
    GameObject* b = scene().CreateObject("b", &root->transform);
    GameObject* off = scene().CreateObject("off", &root->transform);
    Marker* m1 = a1->AddComponent<Marker>();
    Marker* m2 = b->AddComponent<Marker>();
    Marker* m3 = off->AddComponent<Marker>();
    off->SetActive(false);

    EXPECT_EQ(root->GetComponent<Marker>(), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Marker>(), m1);
    EXPECT_EQ(root->GetComponentsInChildren<Marker>(), (std::vector<Marker*>{m1, m2}));
    EXPECT_EQ(root->GetComponentsInChildren<Marker>(true), (std::vector<Marker*>{m1, m2, m3}));
    EXPECT_EQ(off->GetComponentInChildren<Marker>(), nullptr);
    EXPECT_EQ(off->GetComponentInChildren<Marker>(true), m3);
    EXPECT_EQ(a1->GetComponentInParent<Marker>(), m1);
    EXPECT_EQ(a->GetComponentInParent<Marker>(), nullptr);
    EXPECT_EQ(static_cast<Component*>(b->GetComponent<Component>()), m2);

    scene().Destroy(m2);  // gone from lookups at once, deleted at the frame end
    EXPECT_EQ(b->GetComponent<Marker>(), nullptr);
    engine.Frame(0.02f);
    EXPECT_TRUE(b->components().empty());
}

void ExpectNear(vec3 actual, vec3 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

TEST_F(SceneTest, ReparentingKeepsEitherTheWorldPoseOrTheLocalPose) {
    GameObject* parent = scene().CreateObject("parent");
    parent->transform.SetLocalPosition({10, 0, 0});
    parent->transform.SetLocalEulerAngles({0, 90, 0});
    parent->transform.SetLocalScale(vec3(2));
    for (bool keepWorld : {true, false}) {
        GameObject* o = scene().CreateObject("o");
        o->transform.SetLocalPosition({1, 2, 3});
        o->transform.SetLocalEulerAngles({0, 30, 0});
        o->transform.SetParent(&parent->transform, keepWorld);
        EXPECT_EQ(o->transform.parent(), &parent->transform);
        if (keepWorld) {
            ExpectNear(o->transform.position(), {1, 2, 3}, "world position kept");
            ExpectNear(o->transform.forward(), math::FromEuler({0, 30, 0}) * math::Forward, "facing kept");
            ExpectNear(o->transform.lossyScale(), vec3(1), "scale kept");
            ExpectNear(o->transform.localPosition(), {-1.5f, 1, -4.5f}, "local position");
        } else {
            ExpectNear(o->transform.localPosition(), {1, 2, 3}, "local position kept");
            // Yaw 90 turns +z toward +x, so local (1, 2, 3) * 2 lands at (10 + 6, 4, -2).
            ExpectNear(o->transform.position(), {16, 4, -2}, "moved with the parent");
            ExpectNear(o->transform.eulerAngles(), {0, 120, 0}, "turned with the parent");
        }
        vec3 p{0.5f, -1, 7};
        ExpectNear(o->transform.InverseTransformPoint(o->transform.TransformPoint(p)), p, "point round trip");
    }
    // A parent cannot become the child of its own descendant.
    Transform& child = *parent->transform.GetChild(0);
    parent->transform.SetParent(&child);
    EXPECT_EQ(parent->transform.parent(), nullptr);
}

// World poses are kept between reads: every change above a transform that was read must reach it.
TEST_F(SceneTest, WorldPoseFollowsEveryChangeAboveAfterItWasRead) {
    GameObject* top = scene().CreateObject("top");
    GameObject* mid = scene().CreateObject("mid", &top->transform);
    GameObject* leaf = scene().CreateObject("leaf", &mid->transform);
    GameObject* other = scene().CreateObject("other");
    other->transform.SetLocalPosition({0, 5, 0});
    leaf->transform.SetLocalPosition({1, 0, 0});
    // The pose from the locals alone, folded down the chain as it stands.
    auto reference = [](const Transform& t) {
        glm::mat4 m(1);
        quat r(1, 0, 0, 0);
        vec3 s(1);
        for (const Transform* p = &t; p; p = p->parent()) {
            m = glm::translate(glm::mat4(1), p->localPosition()) * glm::mat4_cast(p->localRotation()) *
                glm::scale(glm::mat4(1), p->localScale()) * m;
            r = p->localRotation() * r;
            s = p->localScale() * s;
        }
        return std::tuple{vec3(m[3]), r, s};
    };
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"top moved",
         [&] {
             top->transform.SetLocalPosition({0, 0, 4});
         }},
        {"mid turned",
         [&] {
             mid->transform.SetLocalEulerAngles({0, 90, 0});
         }},
        {"top scaled",
         [&] {
             top->transform.SetLocalScale({2, 3, 2});
         }},
        {"top placed in world space",
         [&] {
             top->transform.SetPosition({-7, 1, 0});
         }},
        {"mid moved under other, local kept", [&] { mid->transform.SetParent(&other->transform, false); }},
        {"other turned",
         [&] {
             other->transform.SetLocalEulerAngles({30, 0, 0});
         }},
        {"leaf back under top, world kept", [&] { leaf->transform.SetParent(&top->transform, true); }},
        {"top turned again",
         [&] {
             top->transform.SetLocalEulerAngles({0, 0, 45});
         }},
    };
    for (const Change& c : changes) {
        std::uint32_t before = leaf->transform.worldVersion();
        vec3 wasAt = leaf->transform.position();
        c.apply();
        auto [position, rotation, scale] = reference(leaf->transform);
        ExpectNear(leaf->transform.position(), position, c.what);
        ExpectNear(leaf->transform.TransformPoint(vec3(0)), position, c.what);
        ExpectNear(leaf->transform.forward(), rotation * math::Forward, c.what);
        ExpectNear(leaf->transform.lossyScale(), scale, c.what);
        if (leaf->transform.position() != wasAt) {
            EXPECT_NE(leaf->transform.worldVersion(), before) << c.what;
        }
    }
    // A change to an unrelated tree leaves the version alone.
    std::uint32_t settled = leaf->transform.worldVersion();
    mid->transform.SetLocalPosition({9, 9, 9});
    EXPECT_EQ(leaf->transform.worldVersion(), settled);
}

// Marks stop where a whole row of children is stale already, so a read anywhere must still see every
// change made above it, whatever else was read or left unread in between.
TEST_F(SceneTest, WorldPoseFollowsChangesAboveWhicheverTransformsWereReadBetween) {
    GameObject* top = scene().CreateObject("top");
    GameObject* mid = scene().CreateObject("mid", &top->transform);
    GameObject* leaf = scene().CreateObject("leaf", &mid->transform);
    GameObject* twig = scene().CreateObject("twig", &mid->transform);
    GameObject* bud = scene().CreateObject("bud", &twig->transform);
    GameObject* other = scene().CreateObject("other");
    std::vector<GameObject*> all{top, mid, leaf, twig, bud};
    for (size_t i = 0; i < all.size(); ++i) all[i]->transform.SetLocalPosition({1, float(i), 0});
    auto reference = [](const Transform& t) {
        glm::mat4 m(1);
        for (const Transform* p = &t; p; p = p->parent())
            m = glm::translate(glm::mat4(1), p->localPosition()) * glm::mat4_cast(p->localRotation()) *
                glm::scale(glm::mat4(1), p->localScale()) * m;
        return vec3(m[3]);
    };
    std::uint32_t state = 7;
    auto next = [&state](std::uint32_t n) {
        state = state * 1664525u + 1013904223u;
        return (state >> 16) % n;
    };
    for (int step = 0; step < 400; ++step) {
        Transform& moved = all[next(4)]->transform;  // bud never has children to reach
        switch (next(4)) {
            case 0:
                moved.SetLocalPosition({float(next(9)), 1, float(next(9))});
                break;
            case 1:
                moved.SetLocalEulerAngles({0, float(next(360)), float(next(40))});
                break;
            case 2:
                moved.SetLocalScale(vec3(1 + float(next(3))));
                break;
            default:
                // Between two parents, so the row of children of each changes too.
                if (&moved != &top->transform && &moved != &mid->transform)
                    moved.SetParent(moved.parent() == &mid->transform ? &other->transform : &mid->transform,
                                    next(2) == 0);
        }
        // Reads of one or two transforms, chosen at random; the rest stay unread.
        for (int reads = 1 + int(next(2)); reads > 0; --reads) {
            Transform& read = all[next(5)]->transform;
            ExpectNear(read.position(), reference(read), read.gameObject().name.c_str());
            if (next(2))
                ExpectNear(read.TransformPoint(vec3(0)), reference(read), read.gameObject().name.c_str());
        }
    }
}

// The walker's step in one call: the pose the two calls leave, to the bit, under a turned and scaled
// parent, under unturned ones (the short way), under one turned only by its own parent, and under one
// turned after steps taken unturned; and a move that physics hears of.
TEST_F(SceneTest, LookAtAndStepLeavesThePoseOfLookAtThenAStepForward) {
    struct Case {
        const char* name;
        vec3 areaTurn, areaScale, worldTurn, laterTurn;
    };
    const Case cases[] = {
        {"turned and scaled", {0, 37, 0}, {1, 2, 1}, {0, 0, 0}, {0, 37, 0}},
        {"unturned and scaled", {0, 0, 0}, {1, 2, 1}, {0, 0, 0}, {0, 0, 0}},
        {"unturned", {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}},
        {"turned by its own parent", {0, 0, 0}, {1, 1, 1}, {0, -50, 0}, {0, 0, 0}},
        {"turned after unturned steps", {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {10, 80, 0}},
    };
    const vec3 targets[] = {{9, 0, 4}, {-3, 0.5f, 2}, {1, 0, 1}, {1, 5, 1}, {0, 0, -8}, {2, -1, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* world = scene().CreateObject("world");
        world->transform.SetEulerAngles(c.worldTurn);
        GameObject* area = scene().CreateObject("area", &world->transform);
        area->transform.SetPosition({3, 0, -2});
        area->transform.SetLocalEulerAngles(c.areaTurn);
        area->transform.SetLocalScale(c.areaScale);
        GameObject* a = scene().CreateObject("a", &area->transform);
        GameObject* b = scene().CreateObject("b", &area->transform);
        GameObject* child = scene().CreateObject("child", &a->transform);
        child->transform.SetLocalPosition({0, 1, 0.5f});
        for (GameObject* o : {a, b}) o->transform.SetPosition({1, 0, 1});
        int step = 0;
        for (vec3 target : targets) {
            if (++step == 4) area->transform.SetLocalEulerAngles(c.laterTurn);
            (void)child->transform.position();  // read, so the step must reach it
            a->transform.LookAtAndStep(target, 0.05f);
            vec3 here = b->transform.position();
            b->transform.LookAt(target);
            b->transform.SetPosition(here + b->transform.forward() * 0.05f);
            EXPECT_EQ(a->transform.localPosition(), b->transform.localPosition());
            EXPECT_EQ(a->transform.localRotation(), b->transform.localRotation());
            EXPECT_EQ(a->transform.position(), b->transform.position());
            EXPECT_EQ(a->transform.rotation(), b->transform.rotation());
            ExpectNear(child->transform.position(), a->transform.TransformPoint({0, 1, 0.5f}),
                       "child follows");
        }
        a->transform.Watch(true);
        (void)scene().TakeTouched();
        a->transform.LookAtAndStep({5, 0, 5}, 0.1f);
        EXPECT_EQ(scene().TakeTouched(), std::vector<Transform*>{&a->transform});
        a->transform.Watch(false);
    }
}

// The main camera is kept between asks, so every way of changing which one it is must show at once.
TEST_F(SceneTest, TheMainCameraIsTheFirstActiveTaggedOneAfterAnyChange) {
    EXPECT_EQ(Camera::main(), nullptr);
    GameObject* rig = scene().CreateObject("rig");
    GameObject* one = scene().CreateObject("one", &rig->transform);
    GameObject* two = scene().CreateObject("two");
    auto* first = one->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), nullptr) << "not tagged yet";
    one->SetTag("MainCamera");
    EXPECT_EQ(Camera::main(), first);
    auto* second = two->AddComponent<Camera>();
    two->SetTag("MainCamera");
    EXPECT_EQ(Camera::main(), first) << "the first made comes first";
    struct Change {
        const char* what;
        std::function<void()> away, back;
    };
    const Change changes[] = {
        {"object off", [&] { one->SetActive(false); }, [&] { one->SetActive(true); }},
        {"parent off", [&] { rig->SetActive(false); }, [&] { rig->SetActive(true); }},
        {"camera disabled", [&] { first->SetEnabled(false); }, [&] { first->SetEnabled(true); }},
        {"tag taken", [&] { one->SetTag("Untagged"); }, [&] { one->SetTag("MainCamera"); }},
    };
    for (const Change& c : changes) {
        c.away();
        EXPECT_EQ(Camera::main(), second) << c.what;
        c.back();
        EXPECT_EQ(Camera::main(), first) << c.what << ", undone";
    }
    one->transform.SetParent(nullptr);
    rig->SetActive(false);
    EXPECT_EQ(Camera::main(), first) << "out of the rig, the rig no longer matters";
    scene().Destroy(one);
    EXPECT_EQ(Camera::main(), second) << "destroyed, before the frame ends";
    scene().Destroy(second);
    EXPECT_EQ(Camera::main(), nullptr);
}

// The projection is kept between points, so a camera moved, turned or zoomed projects afresh.
TEST_F(SceneTest, WorldToScreenPointFollowsTheCameraAsItMovesAndZooms) {
    GameObject* eye = scene().CreateObject("eye");
    auto* cam = eye->AddComponent<Camera>();
    const float cx = Screen::width() * 0.5f, cy = Screen::height() * 0.5f;
    auto centred = [&](vec3 p, const char* what) {
        vec3 s = cam->WorldToScreenPoint(p);
        EXPECT_NEAR(s.x, cx, 1e-3f) << what;
        EXPECT_NEAR(s.y, cy, 1e-3f) << what;
    };
    centred({0, 0, 10}, "ahead");
    eye->transform.SetPosition({5, 0, 0});
    centred({5, 0, 10}, "moved");
    EXPECT_LT(cam->WorldToScreenPoint({0, 0, 10}).x, cx - 1) << "what was ahead is off to the left";
    eye->transform.SetEulerAngles({0, 90, 0});
    centred({15, 0, 0}, "turned");
    float high = cam->WorldToScreenPoint({15, 1, 0}).y;
    cam->fieldOfView = 30;
    EXPECT_GT(cam->WorldToScreenPoint({15, 1, 0}).y, high + 1) << "zoomed in, a point above rises";
}

TEST_F(SceneTest, AxesFollowTheWorldRotation) {
    struct Case {
        vec3 euler;
        vec3 forward, right, up;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{0, 90, 0}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},    // yaw turns +z toward +x
        {{90, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},    // positive pitch looks down
        {{0, 0, 90}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},    // roll turns right toward up
        {{90, 90, 0}, {0, -1, 0}, {0, 0, -1}, {1, 0, 0}},  // yaw applies last
    };
    for (const Case& c : cases) {
        GameObject* o = scene().CreateObject("o");
        o->transform.SetEulerAngles(c.euler);
        ExpectNear(o->transform.forward(), c.forward, "forward");
        ExpectNear(o->transform.right(), c.right, "right");
        ExpectNear(o->transform.up(), c.up, "up");
    }
    // Under a turned parent the world axes combine both rotations.
    GameObject* parent = scene().CreateObject("parent");
    parent->transform.SetEulerAngles({0, 90, 0});
    GameObject* child = scene().CreateObject("child", &parent->transform);
    child->transform.SetLocalEulerAngles({0, 90, 0});
    ExpectNear(child->transform.forward(), {0, 0, -1}, "combined forward");
    child->transform.SetForward({0, 0, 1});
    ExpectNear(child->transform.forward(), {0, 0, 1}, "SetForward in world space");
    ExpectNear(child->transform.localEulerAngles(), {0, 270, 0}, "local angle under the parent");
}

TEST_F(SceneTest, EulerDegreesRoundTrip) {
    const vec3 angles[] = {{0, 0, 0},       {10, 20, 30},   {-30, -45, -60}, {80, 350, 1},
                           {89.5f, 10, 20}, {270, 180, 90}, {0, 359.5f, 0}};
    for (vec3 e : angles) {
        GameObject* o = scene().CreateObject("o");
        o->transform.SetLocalEulerAngles(e);
        vec3 back = o->transform.localEulerAngles();
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
        }
        // The same rotation comes back (pitch beyond 90 reads as another triple for the same turn).
        quat q = math::FromEuler(e);
        quat r = math::FromEuler(back);
        for (vec3 axis : {math::Forward, math::Right, math::Up})
            ExpectNear(r * axis, q * axis, "same rotation");
        if (e.x > -90 && e.x < 90) {
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(math::DeltaAngle(back[i], e[i]), 0, 1e-3f) << "angle " << i << " of " << e.x;
        }
    }
}

}  // namespace
}  // namespace camp
