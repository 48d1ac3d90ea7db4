// The scenery bands: scattering trees and grass under their holders within the ranges, replacing the last
// scattering, writing it back with the level, and the shipped level keeping its path and camps clear.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

#include "camps/CampController.h"
#include "camps/SceneryScatter.h"
#include "core/GameComponents.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Engine.h"
#include "platform/scene/LevelFiles.h"
#include "platform/scene/MeshRenderer.h"
#include "platform/scene/Scene.h"
#include "presentation/EolController.h"

namespace camp::test {
namespace {

class SceneryTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterGameComponents();
        engine = std::make_unique<Engine>(CAMP_FIXTURES_DIR "/game", 7);
        Scene& scene = engine->scene();
        GameObject* band = scene.CreateObject("Band");
        band->id = "band";
        scatter = band->AddComponent<SceneryScatter>();
        treesHolder = scene.CreateObject("Trees Holder");
        treesHolder->transform.SetPosition({100, 0, 0});
        grassHolder = scene.CreateObject("Grass Holder");
        for (const char* name : {"Pine", "Oak"}) {
            GameObject* t = scene.CreateObject(name);
            t->transform.SetLocalPosition({5, 0.25f, 5});
            t->transform.SetLocalEulerAngles({0, 33, 0});
            t->AddComponent<MeshRenderer>();
            scatter->trees.push_back(t);
        }
        GameObject* tuft = scene.CreateObject("Tuft");
        tuft->AddComponent<MeshRenderer>();
        scatter->grass.push_back(tuft);
        scatter->treesHolder = treesHolder;
        scatter->grassHolder = grassHolder;
        scatter->treesAmount = 40;
        scatter->grassAmount = 5;
        scatter->xPositionSpawn = {-20, -10};
        scatter->zPositionSpawn = {3, 4};
    }
    int Alive(const char* name) const {
        int n = 0;
        for (GameObject* o : engine->scene().objects()) n += !o->isDestroyed() && o->name == name;
        return n;
    }

    std::unique_ptr<Engine> engine;
    SceneryScatter* scatter = nullptr;
    GameObject* treesHolder = nullptr;
    GameObject* grassHolder = nullptr;
};

TEST_F(SceneryTest, SpawnTreesPlacesTheAmountUnderTheHolderWithinTheRangesAndReplacesTheLastScattering) {
    auto check = [&] {
        ASSERT_EQ(scatter->treesSpawned.size(), 40u);
        EXPECT_EQ(treesHolder->transform.childCount(), 40);
        EXPECT_EQ(Alive("Pine") + Alive("Oak"), 42);  // the two templates and the copies
        EXPECT_GT(Alive("Pine"), 1);
        EXPECT_GT(Alive("Oak"), 1);
        for (auto& ref : scatter->treesSpawned) {
            GameObject* t = ref.Get();
            ASSERT_TRUE(t);
            vec3 p = t->transform.localPosition();
            EXPECT_EQ(t->transform.parent(), &treesHolder->transform);
            EXPECT_TRUE(p.x >= -20 && p.x <= -10) << p.x;
            EXPECT_TRUE(p.z >= 3 && p.z <= 4) << p.z;
            EXPECT_FLOAT_EQ(p.y, 0.25f);  // the template's own height
            vec3 e = t->transform.localEulerAngles();
            EXPECT_NEAR(std::remainder(e.x, 360.0f), 0, 1e-3);
            EXPECT_NEAR(std::remainder(e.z, 360.0f), 0, 1e-3);
            EXPECT_NEAR(e.y, std::round(e.y), 1e-2);  // whole degrees, the template's own turn replaced
        }
    };
    scatter->SpawnTrees();
    check();
    scatter->SpawnTrees();
    check();
    EXPECT_EQ(grassHolder->transform.childCount(), 0);  // grass is its own command

    scatter->SpawnGrass();
    EXPECT_EQ(grassHolder->transform.childCount(), 5);
    scatter->treesAmount = 0;
    scatter->SpawnTrees();
    EXPECT_TRUE(scatter->treesSpawned.empty());
    EXPECT_EQ(treesHolder->transform.childCount(), 0);
    EXPECT_EQ(Alive("Pine") + Alive("Oak"), 2);
    EXPECT_EQ(grassHolder->transform.childCount(), 5);  // untouched by the trees' clearing
}

// Clumped, the trees stand in no more groups than asked, each tree near others of its group, all inside
// the band even where a clump's disc reaches past its edge.
TEST_F(SceneryTest, ClumpedTreesGatherInTheirGroupsInsideTheBand) {
    scatter->xPositionSpawn = {-50, 50};
    scatter->zPositionSpawn = {-50, 50};
    scatter->treeClumps = 3;
    scatter->clumpRadius = 3;
    scatter->SpawnTrees();
    ASSERT_EQ(scatter->treesSpawned.size(), 40u);
    std::vector<vec2> at;
    for (auto& ref : scatter->treesSpawned) {
        vec3 p = ref->transform.localPosition();
        EXPECT_TRUE(p.x >= -50 && p.x <= 50 && p.z >= -50 && p.z <= 50) << p.x << ", " << p.z;
        at.emplace_back(p.x, p.z);
    }
    // Groups: trees joined while within a clump's width of each other.
    std::vector<int> group(at.size(), -1);
    int groups = 0;
    for (size_t i = 0; i < at.size(); ++i) {
        if (group[i] >= 0) continue;
        std::vector<size_t> open{i};
        group[i] = groups;
        while (!open.empty()) {
            size_t k = open.back();
            open.pop_back();
            for (size_t j = 0; j < at.size(); ++j)
                if (group[j] < 0 && glm::distance(at[k], at[j]) <= 2 * scatter->clumpRadius) {
                    group[j] = groups;
                    open.push_back(j);
                }
        }
        ++groups;
    }
    EXPECT_LE(groups, 3);
    EXPECT_GE(groups, 1);
}

TEST_F(SceneryTest, ABandThatCannotScatterNamesTheFieldAndKeepsItsLastScattering) {
    scatter->SpawnTrees();
    struct Case {
        const char* mentions;
        std::function<void()> spoil;
    };
    const Case cases[] = {
        {"'treesHolder': missing", [&] { scatter->treesHolder = nullptr; }},
        {"'trees': empty", [&] { scatter->trees.clear(); }},
        {"'trees[1]': missing", [&] { scatter->trees[1] = nullptr; }},
    };
    for (const Case& c : cases) {
        Ref<GameObject> holder = scatter->treesHolder;
        std::vector<Ref<GameObject>> templates = scatter->trees;
        c.spoil();
        try {
            scatter->SpawnTrees();
            ADD_FAILURE() << "no error for " << c.mentions;
        } catch (const LevelError& e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("'band'"), std::string::npos) << e.what();
        }
        EXPECT_EQ(scatter->treesSpawned.size(), 40u);
        scatter->treesHolder = holder;
        scatter->trees = templates;
    }
    // With nothing to place, no list is needed.
    scatter->grass.clear();
    scatter->grassAmount = 0;
    EXPECT_NO_THROW(scatter->SpawnGrass());
}

// The shipped level: its bands' scattering is stored with it, stands on the ground, and none of it is on
// the path, in a camp or at the finish (with a margin for the walls and the trees' crowns), wherever the
// level puts them.
TEST(ShippedSceneryTest, TheStoredScatteringKeepsThePathAndTheCampsClear) {
    RegisterGameComponents();
    Engine engine(CAMP_LEVELS_DIR, 1);
    LevelFiles::Staged staged = engine.levels().Stage("Battle Scene");
    struct Rect {
        vec2 lo, hi;
        bool Holds(vec3 p) const { return p.x > lo.x && p.x < hi.x && p.z > lo.y && p.z < hi.y; }
    };
    auto around = [](const GameObject& o, vec3 size, float margin) {
        vec3 c = o.transform.position();
        return Rect{vec2(c.x, c.z) - vec2(size.x, size.z) / 2.0f - margin,
                    vec2(c.x, c.z) + vec2(size.x, size.z) / 2.0f + margin};
    };
    std::vector<Rect> keepOut;
    std::optional<Rect> ground;
    for (GameObject* o : staged.scene->objects()) {
        if (o->GetComponent<CampController>())
            if (auto* box = o->GetComponent<BoxCollider>()) keepOut.push_back(around(*o, box->size, 2.5f));
        if (o->GetComponent<EolController>())
            if (auto* box = o->GetComponent<BoxCollider>()) keepOut.push_back(around(*o, box->size, 2.5f));
        if (o->name == "Path") keepOut.push_back(around(*o, o->GetComponent<MeshRenderer>()->size, 2.5f));
        if (o->name == "Ground") ground = around(*o, o->GetComponent<MeshRenderer>()->size, 0);
    }
    ASSERT_GE(keepOut.size(), 5u);  // three camps, the path and the finish
    ASSERT_TRUE(ground);
    int trees = 0, grass = 0;
    for (GameObject* o : staged.scene->objects()) {
        auto* band = o->GetComponent<SceneryScatter>();
        if (!band) continue;
        for (auto* list : {&band->treesSpawned, &band->grassSpawned}) {
            for (auto& ref : *list) {
                ASSERT_TRUE(ref) << o->id;
                vec3 p = ref->transform.position();
                for (const Rect& r : keepOut)
                    EXPECT_FALSE(r.Holds(p))
                        << o->id << ": " << ref->id << " at (" << p.x << ", " << p.z << ")";
                EXPECT_TRUE(ground->Holds(p)) << ref->id << " is off the ground";
            }
        }
        trees += static_cast<int>(band->treesSpawned.size());
        grass += static_cast<int>(band->grassSpawned.size());
    }
    EXPECT_GT(trees, 0);
    EXPECT_GT(grass, 0);
}

}  // namespace
}  // namespace camp::test
