// Animators and clip players: parameters with their declared defaults, triggers raised until the state
// step consumes them, layer weights, the reset on deactivation, and clips that play, stop and end.
#include "platform/animation/Animator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/Engine.h"

namespace camp {
namespace {

// Level data here names no objects, templates or data files.
class NoRefs : public JsonReadContext {
public:
    GameObject* ResolveObject(const std::string& id) override { throw FieldError("no object " + id); }
    GameObject* ResolveTemplate(const std::string& name) override { throw FieldError("no template " + name); }
    Json LoadDataFile(const std::string& name) override { throw FieldError("no data " + name); }
};

class AnimatorTest : public ::testing::Test {
protected:
    // Frames of 0.25 s are exact in binary, which lets the clip tests compare times with plain
    // equality: three frames give exactly 0.75.
    AnimatorTest() {
        RegisterAnimationComponents();
        engine.fixedFrameTime = 0.25f;
        model = engine.scene().CreateObject("model");
        animator = model->AddComponent<Animator>();
        player = model->AddComponent<AnimationClipPlayer>();
    }
    // Reads `json` into `c` as a level file would.
    static void Read(Component& c, const char* json) {
        NoRefs ctx;
        // Going through the component's own type record exercises the real field reader, so a bad
        // key or value surfaces here as a FieldError.
        c.type().readFields(c, Json::parse(json), ctx);
    }
    Engine engine{CAMP_FIXTURES_DIR "/levels"};
    GameObject* model = nullptr;
    Animator* animator = nullptr;
    AnimationClipPlayer* player = nullptr;
};

TEST_F(AnimatorTest, ParametersReadTheirDeclaredDefaultsUntilSetAndResetWhenTheModelIsSwitchedOff) {
    Read(*animator, R"({"parameters": [{"name": "isMoving", "type": "bool", "defaultBool": true},
                                       {"name": "movementSpeed", "type": "float", "defaultFloat": 0.5},
                                       {"name": "die", "type": "trigger"}],
                        "layerWeights": [1, 0.25]})");
    // Declared parameters answer with their defaults before anything sets them; undeclared ones
    // read as false or 0 instead of failing.
    EXPECT_TRUE(animator->GetBool("isMoving"));
    EXPECT_EQ(animator->GetFloat("movementSpeed"), 0.5f);
    EXPECT_FALSE(animator->GetBool("isStrafing"));
    EXPECT_EQ(animator->GetFloat("unknown"), 0);
    EXPECT_EQ(animator->GetLayerWeight(1), 0.25f);

    animator->SetBool("isMoving", false);
    animator->SetFloat("movementSpeed", -3);
    animator->SetBool("isStrafing", true);  // undeclared: warned about, still kept
    animator->SetLayerWeight(1, 1);
    animator->SetTrigger("die");
    EXPECT_FALSE(animator->GetBool("isMoving"));
    EXPECT_EQ(animator->GetFloat("movementSpeed"), -3);
    EXPECT_TRUE(animator->GetBool("isStrafing"));

    // Switching the object off drops every value set at run time: declared parameters and layer 1
    // return to what the level data gave, the undeclared isStrafing is forgotten and the pending
    // "die" is lowered. The trigger count survives, because it records how often SetTrigger was
    // called, not what is still raised.
    model->SetActive(false);
    model->SetActive(true);
    EXPECT_TRUE(animator->GetBool("isMoving"));
    EXPECT_EQ(animator->GetFloat("movementSpeed"), 0.5f);
    EXPECT_FALSE(animator->GetBool("isStrafing"));
    EXPECT_EQ(animator->GetLayerWeight(1), 0.25f);
    EXPECT_FALSE(animator->IsTriggerSet("die"));
    EXPECT_EQ(animator->TriggerCount("die"), 1);
}

TEST_F(AnimatorTest, BadParameterListsAreRejectedNamingTheField) {
    try {
        Read(*animator, R"({"parameters": [{"name": "isMoving", "type": "int"}]})");
        // Reached only if the read did not throw; without it, an accepted "int" would let the test
        // pass silently.
        FAIL() << "read an unknown parameter type";
    } catch (const FieldError& e) {
        const std::string& path = e.path();  // the join of list indexes is the field list's business
        EXPECT_EQ(path.rfind("parameters", 0), 0u) << path;
        EXPECT_TRUE(path.ends_with("[0].type")) << path;
        // The message has to list the accepted types, and finding "trigger" in quotes stands for
        // that list.
        EXPECT_NE(std::string(e.what()).find("\"trigger\""), std::string::npos) << e.what();
    }
    // The singular key is not a declared field, and an unknown key must be an error, or a misspelt
    // setting in a level would go unnoticed.
    EXPECT_THROW(Read(*animator, R"({"layerWeight": [1]})"), FieldError);
}

// Raising a trigger twice before a frame still makes it fire once, while TriggerCount counts both
// calls.
TEST_F(AnimatorTest, ATriggerStaysRaisedUntilTheFramesStateStepConsumesIt) {
    animator->SetTrigger("damage");
    animator->SetTrigger("damage");
    EXPECT_TRUE(animator->IsTriggerSet("damage"));
    engine.RunFrames(1);
    EXPECT_FALSE(animator->IsTriggerSet("damage"));
    EXPECT_EQ(animator->firedTriggers(), (std::vector<std::string>{"damage"}));
    EXPECT_EQ(animator->TriggerCount("damage"), 2);
    // firedTriggers describes the latest step only, so a frame with nothing raised empties it.
    engine.RunFrames(1);
    EXPECT_TRUE(animator->firedTriggers().empty());

    animator->SetTrigger("heal");
    animator->ResetTrigger("heal");
    engine.RunFrames(1);
    EXPECT_TRUE(animator->firedTriggers().empty()) << "a lowered trigger is never consumed";
    EXPECT_EQ(animator->TriggerCount("heal"), 1);

    // Off, the animator takes no step, so the trigger waits for it.
    animator->SetEnabled(false);
    animator->SetTrigger("reload");
    engine.RunFrames(2);
    EXPECT_TRUE(animator->IsTriggerSet("reload"));
}

TEST_F(AnimatorTest, LayerWeightsDefaultToABaseLayerOfOneAndStayWithinZeroAndOne) {
    EXPECT_EQ(animator->GetLayerWeight(0), 1);
    EXPECT_EQ(animator->GetLayerWeight(2), 0);
    animator->SetLayerWeight(2, 1);
    // Weights are clamped, so 7 is stored as 1. A negative layer index is ignored on writing and
    // reads as 0.
    animator->SetLayerWeight(3, 7);
    animator->SetLayerWeight(-1, 1);
    EXPECT_EQ(animator->GetLayerWeight(2), 1);
    EXPECT_EQ(animator->GetLayerWeight(3), 1);
    EXPECT_EQ(animator->GetLayerWeight(-1), 0);
    animator->SetLayerWeight(2, 0);
    EXPECT_EQ(animator->GetLayerWeight(2), 0);
}

TEST_F(AnimatorTest, ClipsPlayOneAtATimeInGameTimeAndStopAtTheirLength) {
    Read(*player, R"({"clips": [{"name": "Objective New Animation", "length": 1},
                                {"name": "Heart Beat Outline Animation", "length": 0.5, "loop": true}],
                      "defaultClip": "Objective New Animation"})");
    // Reading a default clip does not start it, and asking for a name that is not in the list
    // returns false and leaves the player idle.
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(player->Play("Missing"));
    EXPECT_FALSE(player->isPlaying());

    ASSERT_TRUE(player->Play());
    EXPECT_TRUE(player->IsPlaying("Objective New Animation"));
    engine.RunFrames(3);
    EXPECT_EQ(player->TimeOf("Objective New Animation"), 0.75f);
    player->Play();  // already playing: carries on
    // Clips follow game time, so four frames at scale 0 add nothing. The frame after it takes 0.75
    // to 1.0, the clip's length, and ends it. Had the second Play restarted the clip, it would
    // still be running then.
    engine.time().timeScale = 0;
    engine.RunFrames(4);
    EXPECT_EQ(player->TimeOf("Objective New Animation"), 0.75f);
    engine.time().timeScale = 1;
    engine.RunFrames(1);
    EXPECT_FALSE(player->isPlaying()) << "a clip that does not loop ends at its length";

    player->Play("Heart Beat Outline Animation");
    // Three frames are 0.75 s; the looping clip is 0.5 s long, so its time wraps round to 0.25.
    engine.RunFrames(3);
    EXPECT_TRUE(player->IsPlaying("Heart Beat Outline Animation"));
    EXPECT_EQ(player->TimeOf("Heart Beat Outline Animation"), 0.25f);
    player->Stop("Objective New Animation");  // not the one playing
    EXPECT_TRUE(player->isPlaying());
    // Starting another clip replaces the current one, and the new clip begins at 0 with no frame
    // run in between.
    player->Play("Objective New Animation");
    EXPECT_FALSE(player->IsPlaying("Heart Beat Outline Animation"));
    EXPECT_EQ(player->TimeOf("Objective New Animation"), 0);
    player->Stop("Objective New Animation");
    EXPECT_FALSE(player->isPlaying());

    player->Play();
    model->SetActive(false);
    EXPECT_FALSE(player->isPlaying()) << "switching the object off stops its clip";
}

TEST_F(AnimatorTest, WithoutADefaultThePlayerPlaysItsFirstClipAndCanStartOnItsOwn) {
    Read(*player, R"({"clips": [{"name": "Drone - Spawning", "length": 0.5},
                                {"name": "Drone - Despawning", "length": 0.5}],
                      "playAutomatically": true})");
    EXPECT_TRUE(player->Play());
    EXPECT_TRUE(player->IsPlaying("Drone - Spawning"));
    // The player joined an active object before these fields were read, so playAutomatically is
    // tried by switching the object off and on. Stopping first makes sure that the clip seen
    // afterwards was started by the activation.
    player->Stop();
    model->SetActive(false);
    model->SetActive(true);
    EXPECT_TRUE(player->IsPlaying("Drone - Spawning"));

    AnimationClipPlayer* empty = engine.scene().CreateObject("empty")->AddComponent<AnimationClipPlayer>();
    EXPECT_FALSE(empty->Play());
}

TEST(AnimationTrackTest, EvaluatesLinearlyBetweenKeysAndHoldsAtTheEnds) {
    AnimationTrack track;
    // Two keys share the time 1.0 to make a sudden step: at exactly 1.0 the later key wins, giving
    // 5 and not 3. At 0.75, halfway between the first two keys, x is (1 + 3) / 2 = 2 and w is 0.5.
    // Before the first key and after the last, the nearest key's value holds; a track without keys
    // gives zeros.
    track.keys = {{0.5f, {1, 1, 1, 1}}, {1.0f, {3, 1, 1, 0}}, {1.0f, {5, 0, 0, 0}}};
    const std::pair<float, vec4> cases[] = {
        {0, {1, 1, 1, 1}}, {0.75f, {2, 1, 1, 0.5f}}, {1.0f, {5, 0, 0, 0}}, {9, {5, 0, 0, 0}}};
    for (auto [t, want] : cases) EXPECT_EQ(track.Evaluate(t), want) << "t = " << t;
    EXPECT_EQ(AnimationTrack{}.Evaluate(1), vec4(0));
}

}  // namespace
}  // namespace camp
