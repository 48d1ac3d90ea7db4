// The tutorial prompts at their moments, the events of their changes, and the end-of-level trigger.
#include "core/GameFixture.h"
#include "platform/ui/InputActions.h"
#include "player/PlayerController.h"
#include "presentation/EolController.h"
#include "presentation/TutorialController.h"

namespace camp::test {
namespace {

// Runs the Prompts scene and checks when a tutorial prompt appears and when the end-of-level
// celebration fires. Trace events are the evidence: the sink notes each event's name, and for
// prompt events a line with the prompt's name too, so a test can compare both what is visible and
// what was reported. Input goes in through a virtual gamepad stick, and position through the
// survivor's transform, each followed by a few frames for the game to react.
class TutorialTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // Installed before the scene loads, so a prompt traced during start-up would land in the
        // lists as well and break the exact comparisons.
        Trace::SetSink([this](const std::string& name, const Trace::Json& fields) {
            events.push_back(name);
            if (fields.contains("prompt"))
                prompts.push_back(name + " " + fields["prompt"].get<std::string>());
        });
        engine->fixedFrameTime = 0.02f;
        engine->LoadSceneNow("Prompts");
        engine->RunFrames(3);
    }
    void TearDown() override {
        // The stick value is written through a static call, not to the scene, so it is put back to
        // rest for whatever test runs next.
        InputControls::Write("<Gamepad>/leftStick", {0, 0});
        GameFixture::TearDown();
    }
    void Steer() {
        // Two frames pushed and two released, so both the push and the return to rest are seen by
        // the game's updates.
        InputControls::Write("<Gamepad>/leftStick", {0, 1});
        engine->RunFrames(2);
        InputControls::Write("<Gamepad>/leftStick", {0, 0});
        engine->RunFrames(2);
    }
    bool Shown(const Ref<GameObject>& prompt) { return prompt->activeSelf(); }
    TutorialController& Tutorial() { return *TutorialController::instance; }
    PlayerSaveData& Progress() { return *SaveManager::instance->activeSave.playerSaveData; }
    void PutSurvivorAt(vec3 at) {
        PlayerController::instance->transform().SetPosition(at);
        engine->RunFrames(2);
    }

    std::vector<std::string> prompts;
};

TEST_F(TutorialTest, TheLeaveCampPromptWaitsForTheFirstSteerAndComesBackAfterARestart) {
    engine->RunFor(3);
    EXPECT_TRUE(SaveManager::instance->hasLoaded);
    EXPECT_FALSE(Shown(Tutorial().leaveCampTutorial));  // loaded, but never steered
    Steer();
    EXPECT_TRUE(Shown(Tutorial().leaveCampTutorial));
    EXPECT_EQ(prompts, std::vector<std::string>{"promptShown leaveCamp"});

    GameManager::instance->RestartFunction();
    engine->RunFor(3);
    EXPECT_FALSE(Shown(Tutorial().leaveCampTutorial));
    Steer();
    EXPECT_TRUE(Shown(Tutorial().leaveCampTutorial));
    EXPECT_EQ(Count("promptShown"), 2);

    // A finished tutorial shows nothing, steer as one may.
    Progress().isStartingTutorialFinished = true;
    // The flag is set before the restart, so the start-up that follows already finds the tutorial
    // finished.
    GameManager::instance->RestartFunction();
    engine->RunFor(3);
    Steer();
    engine->RunFor(1);
    EXPECT_FALSE(Shown(Tutorial().leaveCampTutorial));
    EXPECT_FALSE(Shown(Tutorial().goBackToCampTutorial));
    EXPECT_FALSE(Shown(Tutorial().unlockNewCampTutorial));
    EXPECT_EQ(Count("promptShown"), 2);
}

TEST_F(TutorialTest, APromptChangeIsTracedOnceAndTheHelperGivesThePromptBack) {
    using P = TutorialController::Prompt;
    // Six calls give three events: a call that asks for the state a prompt already has is not
    // traced. The return value is the prompt's own object.
    EXPECT_EQ(TutorialController::SetPromptShown(P::UnlockNewCamp, true),
              Tutorial().unlockNewCampTutorial.Get());
    TutorialController::SetPromptShown(P::UnlockNewCamp, true);
    TutorialController::SetPromptShown(P::GoBackToCamp, false);  // already hidden
    TutorialController::SetPromptShown(P::GoBackToCamp, true);
    TutorialController::SetPromptShown(P::UnlockNewCamp, false);
    TutorialController::SetPromptShown(P::UnlockNewCamp, false);
    EXPECT_EQ(prompts, (std::vector<std::string>{"promptShown unlockNewCamp", "promptShown goBackToCamp",
                                                 "promptHidden unlockNewCamp"}));
    EXPECT_TRUE(Shown(Tutorial().goBackToCampTutorial));
    EXPECT_FALSE(Shown(Tutorial().unlockNewCampTutorial));
}

TEST_F(TutorialTest, TheEndOfLevelCelebratesOnceAndOnlyForTheSurvivor) {
    EolController& eol = *EolController::instance;
    ASSERT_FALSE(eol.confettiHolder->activeSelf());
    engine->scene().Find("Crate")->transform.SetPosition({0, 1, 20});  // something else walks in
    engine->RunFrames(3);
    EXPECT_FALSE(eol.isTriggered);
    EXPECT_FALSE(eol.confettiHolder->activeSelf());

    PutSurvivorAt({0, 0.02f, 20});
    EXPECT_TRUE(eol.isTriggered);
    EXPECT_TRUE(eol.confettiHolder->activeSelf());
    // Hiding the holder by hand makes a second celebration visible: walking out to z 0 and back to
    // 20 would switch it on again if the trigger were not spent.
    eol.confettiHolder->SetActive(false);  // as if the celebration were over
    PutSurvivorAt({0, 0.02f, 0});
    PutSurvivorAt({0, 0.02f, 20});
    EXPECT_FALSE(eol.confettiHolder->activeSelf());
    EXPECT_EQ(Count("endOfLevel"), 1);
}

}  // namespace
}  // namespace camp::test
