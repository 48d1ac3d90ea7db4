// Template copies, destruction and weak references, and objects kept alive across scene loads.
#include "platform/scene/Engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FixtureComponents.h"

namespace camp {
namespace {

using fixture::Unit;

// GoogleTest builds a new fixture for each test, so scenes and objects never carry over. The
// static counters and logs of the components do, which is why tests reset them before counting.
class TemplateTest : public ::testing::Test {
protected:
    // The engine member is already constructed when this body runs. A frame of 0.25 s is exact in
    // binary, so delays such as 0.5 fall due on a precise frame with no rounding drift.
    TemplateTest() {
        fixture::RegisterAll();
        engine.fixedFrameTime = 0.25f;
    }
    Scene& scene() { return engine.scene(); }
    Engine engine{CAMP_FIXTURES_DIR "/levels"};
};

TEST_F(TemplateTest, CopyingATemplateCopiesItsTreeAndPointsInsideReferencesIntoTheCopy) {
    GameObject* squad = engine.levels().Template("Squad");
    GameObject* marker = engine.levels().Template("Marker");
    // The quaternion takes w first, so this is the identity rotation and only the position
    // changes.
    GameObject* first = scene().Instantiate(*squad, vec3(5, 0, 0), quat(1, 0, 0, 0));
    GameObject* second = scene().Instantiate(*squad);

    for (GameObject* copy : {first, second}) {
        ASSERT_NE(copy, squad);
        EXPECT_EQ(copy->name, "Squad");
        EXPECT_TRUE(copy->templateName.empty());  // a copy writes back as an object of its own
        ASSERT_EQ(copy->transform.childCount(), 2);
        GameObject& leader = copy->transform.GetChild(0)->gameObject();
        GameObject& flag = copy->transform.GetChild(1)->gameObject();
        EXPECT_EQ(leader.name, "Leader");
        EXPECT_FALSE(flag.activeSelf());
        EXPECT_NE(flag.GetComponent<fixture::Mark>(), nullptr);

        Unit* root = copy->GetComponent<Unit>();
        Unit* lead = leader.GetComponent<Unit>();
        // Stops the test here, since both pointers are dereferenced below.
        ASSERT_TRUE(root && lead);
        EXPECT_EQ(root->target.Get(), &leader);
        EXPECT_EQ(root->buddy.Get(), lead);
        // List elements are redirected one by one and keep their order.
        EXPECT_EQ(root->squad, (std::vector<Ref<GameObject>>{&leader, copy}));
        EXPECT_EQ(root->spawn.Get(), marker);  // outside the copied tree: stays
        EXPECT_EQ(lead->count, 5);
        EXPECT_EQ(lead->target.Get(), copy);
        EXPECT_EQ(lead->buddy.Get(), root);
        EXPECT_EQ(root->created, 1);  // copies wake up
    }
    // The child's offset (0, 0, 2) is added to the root's placement at (5, 0, 0).
    EXPECT_EQ(first->transform.GetChild(0)->position(), vec3(5, 0, 2));

    // The template itself is untouched and asleep.
    Unit* original = squad->GetComponent<Unit>();
    // Redirecting references must write to the copy alone; a shared write would show up here as a
    // pointer into one of the copies.
    EXPECT_EQ(original->target.Get(), &squad->transform.GetChild(0)->gameObject());
    EXPECT_EQ(original->created, 0);
    EXPECT_TRUE(scene().FindGameObjectsWithTag("Marker").empty());
}

TEST_F(TemplateTest, CopyingASceneObjectKeepsReferencesThatLeaveTheCopiedTree) {
    GameObject* outside = scene().CreateObject("outside");
    GameObject* src = scene().CreateObject("src");
    GameObject* part = scene().CreateObject("part", &src->transform);
    Unit* unit = src->AddComponent<Unit>();
    Unit* partUnit = part->AddComponent<Unit>();
    unit->target = outside;
    // The two units point at each other across parent and child, so neither reference can be
    // redirected correctly until both objects have a counterpart in the copy.
    unit->buddy = partUnit;
    partUnit->buddy = unit;
    partUnit->squad = {outside, src};

    // The new parent is also the target of a reference. Being above the copy does not make it part
    // of the copied tree, so that reference must stay as it is.
    GameObject* copy = scene().Instantiate(*src, &outside->transform);
    EXPECT_EQ(copy->transform.parent(), &outside->transform);
    Unit* copyUnit = copy->GetComponent<Unit>();
    Unit* copyPart = copy->transform.GetChild(0)->gameObject().GetComponent<Unit>();
    EXPECT_EQ(copyUnit->target.Get(), outside);
    EXPECT_EQ(copyUnit->buddy.Get(), copyPart);
    EXPECT_EQ(copyPart->buddy.Get(), copyUnit);
    EXPECT_EQ(copyPart->squad, (std::vector<Ref<GameObject>>{outside, copy}));
}

TEST_F(TemplateTest, DestroyWaitsForTheFrameEndOrTheDelay) {
    struct Case {
        float delay;
        float timeScale;
        int framesAlive;  // frames after which references still read; -1: still there after 8 frames
    };
    // With 0.25 s frames, a delay of 0.5 survives the first frame and ends in the second, giving
    // 1. A delay of 0.6 outlasts 0.5 and ends at 0.75, giving 2. At scale 0 a delay never runs
    // down, yet a delay of 0 still ends with the frame.
    const Case cases[] = {{0, 1, 0}, {0.5f, 1, 1}, {0.6f, 1, 2}, {0.5f, 0, -1}, {0, 0, 0}};
    for (const Case& c : cases) {
        Unit::destroyedCount = 0;
        engine.time().timeScale = c.timeScale;
        GameObject* o = scene().Instantiate(*engine.levels().Template("Squad"));
        Ref<GameObject> root = o;
        Ref<GameObject> child = &o->transform.GetChild(0)->gameObject();
        Ref<Unit> unit = o->GetComponent<Unit>();
        scene().Destroy(o, c.delay);
        EXPECT_TRUE(root && child && unit) << c.delay << ": still there until the frame ends";
        int frames = 0;
        while (root && frames < 8) {
            engine.RunFrames(1);
            if (root) ++frames;
        }
        if (c.framesAlive < 0) {
            EXPECT_TRUE(root) << c.delay;
            // Game time stands still in this case, so a second, immediate request ends the object.
            // The hook count below also shows that the pending delayed request adds no second
            // round of hooks.
            scene().Destroy(o);
            engine.RunFrames(1);
        } else {
            EXPECT_EQ(frames, c.framesAlive) << c.delay << " at scale " << c.timeScale;
        }
        EXPECT_FALSE(root || child || unit) << c.delay;
        EXPECT_EQ(Unit::destroyedCount, 2) << c.delay;  // root and leader, once each
    }
}

// Destroys another object when it goes, from either hook.
class Chain : public Component {
public:
    // The last link leaves this empty, so its hook hands null to Destroy and the test relies on
    // that doing nothing.
    Ref<GameObject> next;
    bool fromDisable = false;
    inline static std::vector<std::string> log;

private:
    void OnDisable() override {
        log.push_back(gameObject().name + ":OnDisable");
        // The next object is only queued. If it were torn down on the spot, b:OnDisable would be
        // logged before a:OnDestroy, and the two modes would give different logs.
        if (fromDisable) gameObject().scene().Destroy(next.Get());
    }
    void OnDestroy() override {
        log.push_back(gameObject().name + ":OnDestroy");
        if (!fromDisable) gameObject().scene().Destroy(next.Get());
    }
};

TEST_F(TemplateTest, WeakReferencesReadEmptyAfterTheFlushAndNeverDangle) {
    for (bool fromDisable : {false, true}) {
        Chain::log.clear();
        GameObject* a = scene().CreateObject("a");
        GameObject* b = scene().CreateObject("b");
        GameObject* c = scene().CreateObject("c");
        Chain* ca = a->AddComponent<Chain>();
        Chain* cb = b->AddComponent<Chain>();
        c->AddComponent<Chain>();
        ca->next = b;
        cb->next = c;
        ca->fromDisable = cb->fromDisable = fromDisable;
        Ref<GameObject> ra = a, rb = b, rc = c;
        Ref<Chain> rcb = cb;

        // Only the first object is destroyed by the test; b and c go through the hooks, all within
        // one frame.
        scene().Destroy(a);
        engine.RunFrames(1);
        // Hooks that destroy more in the flush are flushed too, each with its own hooks.
        EXPECT_EQ(Chain::log, (std::vector<std::string>{"a:OnDisable", "a:OnDestroy", "b:OnDisable",
                                                        "b:OnDestroy", "c:OnDisable", "c:OnDestroy"}))
            << fromDisable;
        EXPECT_FALSE(ra || rb || rc || rcb);
        EXPECT_EQ(rb.Get(), nullptr);

        // New objects may take the freed slots; the old references still read empty.
        for (int i = 0; i < 4; ++i) scene().CreateObject("new")->AddComponent<Chain>();
        // Four objects were made for three freed ones, so a reference that checked only its slot
        // could read a newcomer.
        EXPECT_FALSE(ra || rb || rc || rcb);
    }

    // A component destroyed on its own goes; its object stays.
    GameObject* holder = scene().CreateObject("holder");
    Ref<Unit> unit = holder->AddComponent<Unit>();
    scene().Destroy(unit.Get());
    // Destroying a single component waits for the frame end too.
    EXPECT_TRUE(unit);
    engine.RunFrames(1);
    EXPECT_FALSE(unit);
    EXPECT_EQ(scene().Find("holder"), holder);
}

TEST_F(TemplateTest, ObjectsKeptAliveSurviveSceneLoads) {
    engine.LoadSceneNow("Alpha");
    GameObject* camp = scene().Find("Camp");
    ASSERT_NE(camp, nullptr);
    scene().DontDestroyOnLoad(&camp->transform.GetChild(0)->gameObject());  // keeps the whole root
    Ref<GameObject> lamp = scene().Find("Lamp");
    GameObject* doomed = scene().CreateObject("doomed");
    scene().DontDestroyOnLoad(doomed);
    scene().Destroy(doomed, 0.5f);  // its delayed end still comes in the next scene
    Ref<GameObject> doomedRef = doomed;
    engine.RunFrames(1);
    // Reset after the frame, so that the count covers the scene load alone.
    Unit::destroyedCount = 0;

    engine.LoadSceneNow("Beta");
    EXPECT_EQ(engine.activeSceneName(), "Beta");
    EXPECT_FALSE(lamp);
    EXPECT_EQ(Unit::destroyedCount, 1);  // the lamp's; the camp's units stay
    EXPECT_EQ(scene().Find("Camp"), camp);
    EXPECT_EQ(camp->transform.childCount(), 2);
    EXPECT_NE(scene().Find("Post"), nullptr);
    EXPECT_EQ(camp->GetComponent<Unit>()->created, 1);  // not woken again
    // The kept object is listed before the one that came with the new scene.
    EXPECT_EQ(scene().FindGameObjectsWithTag("Camp"), (std::vector<GameObject*>{camp, scene().Find("Post")}));

    EXPECT_TRUE(doomedRef);
    // One frame before the load used up 0.25 of the 0.5 s delay. Two more bring it to 0.75, past
    // the end, so the countdown must carry on across the load.
    engine.RunFrames(2);
    EXPECT_FALSE(doomedRef);
}

}  // namespace
}  // namespace camp
