// Scene files: loading the fixture levels, bad files reported once and harmlessly, background loads,
// and writing a scene back.
#include "platform/scene/LevelFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FixtureComponents.h"
#include "platform/scene/Engine.h"

namespace camp {
namespace {

using fixture::Unit;

// Drives scene loading through a real Engine over the fixture levels, by the three routes it
// offers: at once, at the end of a frame, and in the background. The tests compare object
// pointers, reference targets, error text and the fixture components' hook counters before and
// after each load. The last test goes the other way, writing a changed scene to JSON, loading that
// into a second Scene and comparing the two documents. Each test gets a fresh Engine, but the
// destroy counter is static and shared, so the fixture's constructor resets it through
// RegisterAll.
class LevelFilesTest : public ::testing::Test {
protected:
    LevelFilesTest() { fixture::RegisterAll(); }
    Scene& scene() { return engine.scene(); }
    Engine engine{CAMP_FIXTURES_DIR "/levels"};
};

TEST_F(LevelFilesTest, LoadsObjectsFieldsAndReferencesByName) {
    EXPECT_EQ(engine.levels().FirstScene(), "Alpha");
    engine.LoadSceneNow("Alpha");
    EXPECT_EQ(engine.activeSceneName(), "Alpha");
    GameObject* camp = scene().Find("Camp");
    ASSERT_NE(camp, nullptr);
    EXPECT_EQ(camp->id, "camp");
    EXPECT_EQ(camp->tag(), "Camp");
    EXPECT_EQ(camp->layer(), 3);
    EXPECT_EQ(camp->transform.localPosition(), vec3(1, 2, 3));
    EXPECT_EQ(camp->transform.localScale(), vec3(2));
    EXPECT_NEAR(camp->transform.forward().x, 1, 1e-5f);
    ASSERT_EQ(camp->transform.childCount(), 2);
    GameObject& gate = camp->transform.GetChild(0)->gameObject();
    GameObject& guard = camp->transform.GetChild(1)->gameObject();
    // Under the turned, doubled parent: yaw 90 sends local +z to world +x.
    EXPECT_LT(glm::distance(gate.transform.position(), vec3(11, 2, 3)), 1e-4f);
    EXPECT_NE(gate.GetComponent<fixture::Mark>(), nullptr);
    EXPECT_FALSE(guard.activeSelf());

    Unit* u = camp->GetComponent<Unit>();
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->count, 7);
    EXPECT_FLOAT_EQ(u->speed, 2.5f);
    EXPECT_TRUE(u->armed);
    EXPECT_EQ(u->label, "north");
    EXPECT_EQ(u->offset, vec3(0, 1, 0));
    EXPECT_TRUE(math::NearlyEqual(u->facing, math::FromEuler({0, 45, 0}), 1e-6f));
    // Camp refers to its children here and the guard refers back to Camp below. Whichever object
    // is made first, one reference names an object that does not exist yet, so ids cannot be
    // resolved while making objects one by one.
    EXPECT_EQ(u->target.Get(), &gate);
    EXPECT_EQ(u->buddy.Get(), guard.GetComponent<Unit>());
    EXPECT_EQ(u->stats.health, 10);
    EXPECT_EQ(u->stats.label, "inline");
    ASSERT_TRUE(u->archetype);
    EXPECT_EQ(u->archetype->health, 30);
    EXPECT_EQ(u->archetype.name, "runner");
    // The squad keeps its own order, guard then gate, which is the reverse of the child order
    // above.
    EXPECT_EQ(u->squad, (std::vector<Ref<GameObject>>{&guard, &gate}));
    // A template reference leads to the object held by the level files themselves, so it is
    // compared by address and not looked up in the scene.
    EXPECT_EQ(u->spawn.Get(), engine.levels().Template("Squad"));

    // The inactive guard waits for its first activation; the disabled lamp is made but not enabled.
    Unit* guardUnit = guard.GetComponent<Unit>();
    EXPECT_EQ(guardUnit->created, 0);
    EXPECT_EQ(guardUnit->target.Get(), camp);
    EXPECT_EQ(guardUnit->stats.health, 30);  // a record read from its data file
    Unit* lampUnit = scene().Find("Lamp")->GetComponent<Unit>();
    EXPECT_EQ(lampUnit->created, 1);
    EXPECT_FALSE(lampUnit->enabled());
    EXPECT_EQ(lampUnit->archetype.get(), u->archetype.get());  // one shared record per name
    EXPECT_EQ(u->created, 1);
}

TEST_F(LevelFilesTest, ABadFileGivesOneMessageAndLeavesTheSceneRunning) {
    struct Case {
        const char* scene;
        std::vector<std::string> mentions;  // file, object, field, what is wrong
    };
    // Each row pairs a scene name with fragments that must all occur in its message. List
    // positions count from zero, so squad[1] is the second entry. The archetype fragment has no
    // closing quote, which lets the field path go on after it. BadTemplate must name both the
    // level that asked for the template and the place inside the template that failed.
    const Case cases[] = {
        {"BadJson", {"bad-json.json", "not valid JSON"}},
        {"BadValue", {"bad-value.json", "object 'camp'", "field 'FixtureUnit.count'", "whole number"}},
        {"BadReference", {"bad-reference.json", "object 'camp'", "field 'FixtureUnit.target'", "'nowhere'"}},
        {"BadComponent", {"bad-component.json", "object 'sentry'", "components[0]", "'FixtureNope'"}},
        {"BadLayer", {"bad-layer.json", "object 'camp'", "field 'layer'", "0 to 31"}},
        {"BadRecord",
         {"bad-record.json", "object 'camp'", "field 'FixtureUnit.stats.health'", "whole number"}},
        {"BadList", {"bad-list.json", "object 'camp'", "field 'FixtureUnit.squad[1]'", "object id"}},
        {"BadData", {"bad-data.json", "object 'camp'", "field 'FixtureUnit.archetype", "nothing.json"}},
        {"BadTemplate",
         {"bad-template.json", "object 'camp'", "field 'FixtureUnit.spawn'", "Broken.json", "object 'broken'",
          "FixtureUnit.speed"}},
        {"Missing", {"missing.json", "cannot be opened"}},
        {"Outside", {"scenes.json", "'scenes.Outside'", "plain file name"}},
        {"Nowhere", {"scenes.json", "no scene named 'Nowhere'"}},
    };
    engine.LoadSceneNow("Alpha");
    engine.RunFrames(1);
    // Kept as pointers, so a scene rebuilt with equal contents at other addresses would not pass
    // as untouched.
    const std::vector<GameObject*> before = scene().objects();
    for (const Case& c : cases) {
        std::string message;
        try {
            engine.LoadSceneNow(c.scene);
            ADD_FAILURE() << c.scene << " loaded";
        } catch (const LevelError& e) {
            // If nothing was thrown, message stays empty and the fragment checks fail as well.
            message = e.what();
        }
        for (const std::string& m : c.mentions)
            EXPECT_NE(message.find(m), std::string::npos) << c.scene << ": \"" << message << "\" lacks " << m;

        engine.LoadScene(c.scene);  // at the frame end: reported, not thrown
        engine.RunFrames(1);
        EXPECT_EQ(engine.lastLoadError(), message) << c.scene;
        EXPECT_EQ(engine.activeSceneName(), "Alpha");
        EXPECT_EQ(scene().objects(), before) << c.scene;
    }
    // Covers the whole loop: twelve bad scenes, each tried twice, and no Unit's OnDestroy has run
    // in any of the 24 attempts.
    EXPECT_EQ(Unit::destroyedCount, 0);
}

TEST_F(LevelFilesTest, ABackgroundLoadReportsProgressThenReplacesTheSceneExceptKeptObjects) {
    engine.LoadSceneNow("Alpha");
    GameObject* kept = scene().CreateObject("kept");
    scene().DontDestroyOnLoad(kept);
    // A Ref, because the object goes away while it is held: the Ref then tests false, where a
    // plain pointer would dangle.
    Ref<GameObject> camp = scene().Find("Camp");

    auto op = engine.LoadSceneAsync("Beta");
    // Starts with the value before any frame, so three entries mean a start, at least one step
    // between and the end.
    std::vector<float> progress{op->progress};
    // The limit of ten frames turns a load that never finishes into a failed assertion instead of
    // a hang.
    for (int i = 0; i < 10 && !op->isDone; ++i) {
        EXPECT_TRUE(camp) << "the old scene runs while the new one loads";
        engine.RunFrames(1);
        progress.push_back(op->progress);
    }
    ASSERT_TRUE(op->isDone);
    EXPECT_TRUE(op->error.empty());
    EXPECT_GE(progress.size(), 3u);  // at least one frame shows a value between
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);
    EXPECT_EQ(engine.activeSceneName(), "Beta");
    EXPECT_FALSE(camp);
    std::vector<std::string> names;
    for (GameObject* o : scene().objects()) names.push_back(o->name);
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "Post"}));

    auto bad = engine.LoadSceneAsync("BadValue");
    engine.RunFrames(4);
    // A failed load sets error but never isDone, so code that waits on isDone alone would wait
    // forever.
    EXPECT_FALSE(bad->isDone);
    EXPECT_NE(bad->error.find("bad-value.json"), std::string::npos);
    EXPECT_EQ(engine.activeSceneName(), "Beta");
}

// A scene read and staged ahead (a piece per frame) loads in the same frames with the same progress as
// one that is not, shows nothing before its load, and a bad file is reported by the load, not before.
TEST_F(LevelFilesTest, AScenePreparedAheadLoadsAsAnyOtherAndReportsABadFileAtItsLoad) {
    // Goes back to Alpha first, so the plain and the prepared load start from the same scene and
    // their results can be compared.
    auto load = [&](const std::string& name, bool prepared) {
        engine.LoadSceneNow("Alpha");
        const std::vector<GameObject*> before = scene().objects();
        if (prepared) {
            // The plain BadValue load has run before the prepared one and may have left its error,
            // so the check is for no change rather than for empty text.
            const std::string errorBefore = engine.lastLoadError();
            engine.PrepareScene(name);
            engine.RunFrames(3);
            EXPECT_EQ(engine.activeSceneName(), "Alpha") << name;
            EXPECT_EQ(scene().objects(), before) << name;
            EXPECT_EQ(engine.lastLoadError(), errorBefore) << name;
        }
        auto op = engine.LoadSceneAsync(name);
        std::vector<float> progress;
        // Runs all six frames even when the load ends sooner. Both lists then have equal length,
        // and finishing a frame earlier or later shows up as a different value.
        for (int i = 0; i < 6; ++i) {
            engine.RunFrames(1);
            progress.push_back(op->progress);
        }
        return std::make_pair(progress, op->error);
    };
    for (const std::string name : {"Beta", "BadValue"}) {
        auto plain = load(name, false);
        auto ahead = load(name, true);
        EXPECT_EQ(ahead.first, plain.first) << name;
        EXPECT_EQ(ahead.second, plain.second) << name;
        EXPECT_EQ(engine.activeSceneName(), name == "Beta" ? "Beta" : "Alpha");
    }
}

// Floats written back may differ in the last bits from what the author typed.
void ExpectSameDocument(const Json& a, const Json& b, const std::string& at = "") {
    // One float is enough to choose this branch: 2 and 2.0 have different JSON types, yet they
    // should count as equal. Two whole numbers skip it and must match exactly.
    if (a.is_number_float() || b.is_number_float()) {
        ASSERT_TRUE(a.is_number() && b.is_number()) << at;
        EXPECT_NEAR(a.get<double>(), b.get<double>(), 1e-4) << at;
        return;
    }
    // A failed ASSERT leaves only this call, so the loops in the callers go on and report other
    // differences too.
    ASSERT_EQ(a.type(), b.type()) << at;
    if (a.is_object()) {
        // With equal sizes, finding every key of a in b proves the key sets are the same. Without
        // this check, extra keys in b would go unnoticed.
        ASSERT_EQ(a.size(), b.size()) << at << ": " << a.dump() << " vs " << b.dump();
        for (auto it = a.begin(); it != a.end(); ++it) {
            ASSERT_TRUE(b.contains(it.key())) << at << "." << it.key();
            // The path grows with each level, as in ".objects[0].components[0].count", so a
            // failure says where the documents differ.
            ExpectSameDocument(it.value(), b[it.key()], at + "." + it.key());
        }
    } else if (a.is_array()) {
        ASSERT_EQ(a.size(), b.size()) << at;
        for (size_t i = 0; i < a.size(); ++i)
            ExpectSameDocument(a[i], b[i], at + "[" + std::to_string(i) + "]");
    } else {
        EXPECT_EQ(a, b) << at;
    }
}

TEST_F(LevelFilesTest, WritingBackGivesAFileThatLoadsToTheSameScene) {
    engine.LoadSceneNow("Alpha");
    GameObject* camp = scene().Find("Camp");
    camp->GetComponent<Unit>()->count = 99;  // as an authoring command would change it
    // Camp already has two children, so this one is written as children[2]. The space in its name
    // becomes an underscore in the written id.
    GameObject* added = scene().CreateObject("Added Tree", &camp->transform);
    added->transform.SetLocalEulerAngles({0, 30, 0});
    added->AddComponent<Unit>()->target = scene().Find("Lamp");
    GameObject* kept = scene().CreateObject("kept");
    scene().DontDestroyOnLoad(kept);

    const Json written = engine.levels().Write(scene());
    EXPECT_EQ(written["name"], "Alpha");
    ASSERT_EQ(written["objects"].size(), 2u);  // kept objects stay out of the level
    const Json& campJson = written["objects"][0];
    EXPECT_EQ(campJson["components"][0]["count"], 99);
    // The prefix tells what a reference leads to: "template:" or "data:" for things outside the
    // scene, a bare id such as "lamp" for an object in it.
    EXPECT_EQ(campJson["components"][0]["spawn"], "template:Squad");
    EXPECT_EQ(campJson["components"][0]["archetype"], "data:runner");
    EXPECT_EQ(campJson["children"][2]["id"], "Added_Tree");
    EXPECT_EQ(campJson["children"][2]["components"][0]["target"], "lamp");
    EXPECT_EQ(written["objects"][1]["components"][0]["enabled"], false);

    auto path =
        std::filesystem::temp_directory_path() /
        ("camp-levelfiles-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".json");
    {
        // The inner block closes the stream, so the whole text is on disk before StageFile reads
        // it.
        std::ofstream out(path);
        out << written.dump(2);
    }
    Scene reloaded("Alpha");
    // StageFile reads the file and Activate puts the result into the second scene, leaving the
    // engine's own scene as it was.
    LevelFiles::Activate(engine.levels().StageFile(path.string(), "Alpha"), reloaded);
    std::filesystem::remove(path);
    // Anything Write leaves out would be absent from both documents and go unnoticed here, so the
    // checks after it look at the loaded objects themselves.
    ExpectSameDocument(engine.levels().Write(reloaded), written);
    Unit* again = reloaded.Find("Camp")->GetComponent<Unit>();
    EXPECT_EQ(again->count, 99);
    // The reference must lead to the gate of the reloaded scene, not to the one still alive in the
    // engine's scene.
    EXPECT_EQ(again->target.Get(), reloaded.Find("Gate"));
}

}  // namespace
}  // namespace camp
