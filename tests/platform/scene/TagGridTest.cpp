// The search of a tag's objects by place: what it finds follows moves (of the object or of one above it),
// tag changes, activation, destruction and reloads exactly as a scan of the tag's list would, without the
// scan.
#include "platform/scene/TagGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/scene/Engine.h"
#include "platform/scene/Scene.h"

namespace camp {
namespace {

using Names = std::vector<std::string>;

class TagGridTest : public ::testing::Test {
protected:
    Engine engine{CAMP_FIXTURES_DIR "/levels"};
    Scene& scene = engine.scene();

    GameObject* Add(const char* name, vec3 position, Transform* parent = nullptr,
                    const char* tag = "Target") {
        GameObject* o = scene.CreateObject(name, parent);
        o->SetTag(tag);
        o->transform.SetPosition(position);
        return o;
    }
    // The names of what a search finds, sorted; each found where its transform stands now.
    Names Near(vec3 from, float radius, const char* tag = "Target") {
        Names names;
        scene.VisitTaggedNear(tag, from, radius, [&](GameObject& o, vec3 at) {
            EXPECT_EQ(at, o.transform.position()) << o.name;
            names.push_back(o.name);
        });
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(TagGridTest, FollowsMovesOfTheObjectAndOfEveryOneAboveIt) {
    GameObject* area = scene.CreateObject("area");
    GameObject* group = scene.CreateObject("group", &area->transform);
    GameObject* a = Add("a", {1, 0, 0}, &group->transform);
    Add("b", {30, 0, 0});
    EXPECT_EQ(Near({0, 0, 0}, 5), Names{"a"});  // the first search files them

    a->transform.SetPosition({40, 0, 1});
    EXPECT_EQ(Near({0, 0, 0}, 5), Names{});
    EXPECT_EQ(Near({35, 0, 0}, 6), (Names{"a", "b"}));
    // The area moves again and again, with searches between and without: each time the child goes too.
    for (float x : {-40.0f, -20.0f, 0.0f, 10.0f}) {
        area->transform.SetPosition({x, 0, 0});
        if (x != -20) {
            EXPECT_EQ(Near({x + 40, 0, 1}, 0.5f), Names{"a"}) << x;
        }
    }
    // Its position read in between (as a walk of the scene might) changes nothing.
    group->transform.SetLocalPosition({0, 0, 20});
    (void)a->transform.position();
    group->transform.SetLocalPosition({0, 0, 30});
    EXPECT_EQ(Near({50, 0, 31}, 0.5f), Names{"a"});
    // Turned and scaled above, then moved to another parent and to none.
    area->transform.SetRotation(math::FromEuler({0, 90, 0}));
    area->transform.SetLocalScale(vec3(2));
    EXPECT_EQ(Near(a->transform.position(), 0.01f), Names{"a"});
    a->transform.SetParent(nullptr, false);
    EXPECT_EQ(Near(a->transform.localPosition(), 0.01f), Names{"a"});
    a->transform.SetParent(&group->transform, true);
    group->transform.SetLocalPosition({5, 5, 5});
    EXPECT_EQ(Near(a->transform.position(), 0.01f), Names{"a"});
}

TEST_F(TagGridTest, TagChangesActivationDestructionAndReloadsKeepItRight) {
    GameObject* holder = scene.CreateObject("holder");
    GameObject* a = Add("a", {1, 0, 0}, &holder->transform);
    GameObject* b = Add("b", {2, 0, 0});
    GameObject* c = Add("c", {3, 0, 0}, nullptr, "Other");
    EXPECT_EQ(Near({0, 0, 0}, 10), (Names{"a", "b"}));
    EXPECT_EQ(Near({0, 0, 0}, 10, "Other"), Names{"c"});

    b->SetTag("Other");
    c->SetTag("Target");
    c->transform.SetPosition({4, 0, 0});
    EXPECT_EQ(Near({0, 0, 0}, 10), (Names{"a", "c"}));
    EXPECT_EQ(Near({0, 0, 0}, 10, "Other"), Names{"b"});
    b->SetTag("Untagged");
    EXPECT_EQ(Near({0, 0, 0}, 10, "Other"), Names{});
    EXPECT_EQ(Near({0, 0, 0}, 10, "Untagged"), (Names{"b", "holder"}));  // the plain walk

    holder->SetActive(false);
    EXPECT_EQ(Near({0, 0, 0}, 10), Names{"c"});
    a->transform.SetPosition({-1, 0, 0});  // moved while inactive
    holder->SetActive(true);
    EXPECT_EQ(Near({-1, 0, 0}, 0.5f), Names{"a"});

    scene.Destroy(c);
    EXPECT_EQ(Near({0, 0, 0}, 10), Names{"a"});  // at once, before the flush deletes it
    scene.FlushDestroyed(0);
    EXPECT_EQ(Near({0, 0, 0}, 10), Names{"a"});
    scene.Destroy(holder);  // the child goes with it
    scene.FlushDestroyed(0);
    EXPECT_EQ(Near({0, 0, 0}, 10), Names{});

    // A new scene's load keeps what is kept alive and files what it brings.
    GameObject* kept = Add("kept", {1, 0, 1});
    scene.DontDestroyOnLoad(kept);
    Add("gone", {1, 0, 2});
    scene.UnloadAllExceptPersistent();
    GameObject* fresh = Add("fresh", {1, 0, 3});
    GameObject* copy = scene.Instantiate(*fresh, {2, 0, 3}, quat(1, 0, 0, 0));
    copy->name = "copy";
    EXPECT_EQ(Near({1, 0, 2}, 1.5f), (Names{"copy", "fresh", "kept"}));

    // Objects handed to another scene leave this one's grid and join that one's.
    Scene other("other");
    GameObject* moving = other.CreateObject("moving");
    moving->SetTag("Target");
    bool seen = false;
    other.VisitTaggedNear("Target", {0, 0, 0}, 1, [&](GameObject&, vec3) { seen = true; });
    EXPECT_TRUE(seen);
    scene.TakeObjectsFrom(other, {moving});
    seen = false;
    other.VisitTaggedNear("Target", {0, 0, 0}, 1, [&](GameObject&, vec3) { seen = true; });
    EXPECT_FALSE(seen);
    moving->transform.SetPosition({1, 0, 1.5f});
    EXPECT_EQ(Near({1, 0, 1.5f}, 0.75f), (Names{"kept", "moving"}));
}

TEST_F(TagGridTest, FindsNothingForAnEmptyOrBrokenRadius) {
    Add("a", {0, 0, 0});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float radius : {0.0f, -1.0f, nan}) EXPECT_EQ(Near({0, 0, 0}, radius), Names{}) << radius;
    EXPECT_EQ(Near({nan, 0, 0}, 5), Names{});
    Add("far", {1e9f, 0, -1e9f});
    Add("lost", {nan, 0, 0});
    EXPECT_EQ(Near({0, 0, 0}, std::numeric_limits<float>::infinity()), (Names{"a", "far"}));
    EXPECT_EQ(Near({1e9f, 0, -1e9f}, 1), Names{"far"});
}

TEST_F(TagGridTest, ACrowdedSpotHoldsAsManyAsComeAndLetsThemGo) {
    // More than one cell holds, all on one spot: the rest go on in further cells of the same place.
    std::vector<GameObject*> crowd;
    for (int i = 0; i < 0x10000 + 10; ++i) crowd.push_back(Add("c", {1, 0, 1}));
    Add("near", {-1, 0, 1});
    size_t found = 0;
    scene.VisitTaggedNear("Target", {0, 0, 1}, 1.5f, [&](GameObject&, vec3) { ++found; });
    EXPECT_EQ(found, crowd.size() + 1);
    // One of the first cell and one of the further one leave and come back; a few go for good.
    crowd.front()->transform.SetPosition({20, 0, 0});
    crowd.back()->transform.SetPosition({20, 0, 0});
    EXPECT_EQ(Near({20, 0, 0}, 1), (Names{"c", "c"}));
    crowd.front()->transform.SetPosition({1, 0, 1});
    crowd.back()->transform.SetPosition({1, 0, 1});
    for (int i = 1; i <= 5; ++i) scene.Destroy(crowd[size_t(i)]);
    scene.FlushDestroyed(0);
    found = 0;
    scene.VisitTaggedNear("Target", {1, 0, 1}, 0.5f, [&](GameObject& o, vec3 at) {
        EXPECT_EQ(at, o.transform.position());
        ++found;
    });
    EXPECT_EQ(found, crowd.size() - 5);
    EXPECT_EQ(Near({20, 0, 0}, 1), Names{});
}

// Checks that a search finds every live target the scan of the tag's list puts below `radius`, each where
// it stands now, and nothing beyond the search's reach.
void ExpectFindsWhatTheScanFinds(const Scene& scene, vec3 from, float radius) {
    std::vector<const GameObject*> found;
    const float reach = TagGrid::Reach(from, radius);
    scene.VisitTaggedNear("Target", from, radius, [&](GameObject& o, vec3 at) {
        EXPECT_EQ(at, o.transform.position());
        EXPECT_LE(glm::dot(at - from, at - from), reach * reach);
        EXPECT_TRUE(!o.isDestroyed() && o.activeInHierarchy() && o.CompareTag("Target"));
        found.push_back(&o);
    });
    std::vector<const GameObject*> scanned;
    for (const GameObject* o : scene.TaggedObjects("Target")) {
        const vec3 d = o->transform.position() - from;
        if (!o->isDestroyed() && o->activeInHierarchy() && std::sqrt(glm::dot(d, d)) < radius)
            scanned.push_back(o);
    }
    for (const GameObject* o : scanned)
        ASSERT_NE(std::find(found.begin(), found.end(), o), found.end()) << o->transform.position().x;
    std::sort(found.begin(), found.end());
    EXPECT_EQ(std::adjacent_find(found.begin(), found.end()), found.end());  // each once
}

// Random scenes changed at random: targets at the root and under areas that move, turn and scale, on
// cell edges, sharing spots (equals), switched off, re-tagged, re-parented, destroyed and made anew.
// After each change, searches from random spots (some on the targets themselves, some far off the
// grid's middle) find what the scan finds.
TEST_F(TagGridTest, AgreesWithAScanOfTheTagOverRandomScenes) {
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        scene.UnloadAllExceptPersistent();
        std::mt19937 rng(seed);
        auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
        auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
        const float offset = seed % 2 ? 0.0f : 3000.0f;  // far from the origin, cell edges round
        auto spot = [&] {
            switch (pick(4)) {
                case 0:
                    return vec3(8 * float(pick(9)) - 32, 0, 8 * float(pick(9)) - 32) + offset;  // edges
                case 1:
                    return vec3(float(pick(3)), 1, float(pick(3))) + offset;  // shared spots
                default:
                    return vec3(uniform(-40, 40), uniform(-2, 2), uniform(-40, 40)) + offset;
            }
        };
        std::vector<GameObject*> areas, targets;
        for (int i = 0; i < 4; ++i) {
            areas.push_back(scene.CreateObject("area"));
            areas.back()->transform.SetPosition(spot() - offset);
        }
        for (int i = 0; i < 60; ++i) {
            Transform* parent = pick(2) ? &areas[pick(areas.size())]->transform : nullptr;
            targets.push_back(Add("t", spot(), parent));
        }
        for (int step = 0; step < 400; ++step) {
            GameObject* t = targets[pick(targets.size())];
            GameObject* area = areas[pick(areas.size())];
            switch (pick(9)) {
                case 0:
                case 1:
                    t->transform.SetPosition(spot());
                    break;
                case 2:
                    area->transform.SetLocalPosition(area->transform.localPosition() +
                                                     (spot() - offset) * 0.1f);
                    break;
                case 3:
                    area->transform.SetRotation(math::FromEuler({0, uniform(0, 360), 0}));
                    break;
                case 4:
                    t->SetTag(t->CompareTag("Target") ? "Other" : "Target");
                    break;
                case 5: {
                    GameObject* o = pick(2) ? t : area;
                    o->SetActive(!o->activeSelf());
                    break;
                }
                case 6:
                    t->transform.SetParent(pick(3) ? &area->transform : nullptr, pick(2));
                    break;
                case 7:
                    area->transform.SetLocalScale(vec3(uniform(0.5f, 2)));
                    break;
                case 8:
                    scene.Destroy(t);
                    if (pick(2)) scene.FlushDestroyed(0);
                    std::erase(targets, t);
                    targets.push_back(Add("t", spot(), pick(2) ? &area->transform : nullptr));
                    break;
            }
            if (pick(3) == 0) continue;  // some changes come in runs, unsearched between
            for (int q = 0; q < 3; ++q) {
                const vec3 from = pick(3) ? spot() : targets[pick(targets.size())]->transform.position();
                const float radius = pick(4) ? uniform(0, 16) : float(pick(3) * 8);
                SCOPED_TRACE(testing::Message()
                             << "seed " << seed << " step " << step << " radius " << radius);
                ExpectFindsWhatTheScanFinds(scene, from, radius);
                if (HasFatalFailure()) return;
            }
        }
        scene.FlushDestroyed(0);
    }
}

}  // namespace
}  // namespace camp
