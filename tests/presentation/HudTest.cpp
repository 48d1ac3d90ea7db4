// The heads-up display's refreshes: health locks, the invasion layout, the reward popup, the test button.
#include "core/GameFixture.h"
#include "presentation/MainCanvas.h"
#include "presentation/PopupController.h"

namespace camp::test {
namespace {

// Loads the "Hud" scene through the game fixture and checks what the canvas shows after its
// refresh methods are called directly. Each test changes shared game state, such as the active
// save's upgrades or the GameManager's currency, then calls the canvas or runs frames and reads
// the widgets back. The canvas pointer is taken only after three frames have run, and a missing
// canvas fails the set-up, so no test body runs with a null pointer.
class HudTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        engine->LoadSceneNow("Hud");
        engine->RunFrames(3);
        canvas = MainCanvas::instance;
        ASSERT_TRUE(canvas);
    }
    std::vector<bool> Locks() const {
        std::vector<bool> shown;
        for (auto& l : canvas->playerHealthLocks) shown.push_back(l->activeSelf());
        return shown;
    }
    MainCanvas* canvas = nullptr;
};

// Level n hides the first n of the five locks, so level 3 leaves only the last two showing.
// Dropping from 4 to 1 changes nothing, because a refresh hides locks but does not show them
// again.
TEST_F(HudTest, HealthLocksHideUpToTheLevelAndNeverComeBack) {
    auto& upgrades = *SaveManager::instance->activeSave.playerUpgradesData;
    upgrades.totalHealthLevel = 3;
    canvas->UpdatePlayerHealthLocks();
    EXPECT_EQ(Locks(), (std::vector<bool>{false, false, false, true, true}));
    upgrades.totalHealthLevel = 4;
    canvas->UpdatePlayerHealthLocks();
    EXPECT_EQ(Locks(), (std::vector<bool>{false, false, false, false, true}));
    upgrades.totalHealthLevel = 1;
    canvas->UpdatePlayerHealthLocks();
    EXPECT_EQ(Locks(), (std::vector<bool>{false, false, false, false, true}));
    upgrades.totalHealthLevel = 9;  // beyond the locks: only the test key gets here
    canvas->UpdatePlayerHealthLocks();
    EXPECT_EQ(Locks(), (std::vector<bool>(5, false)));
}

TEST_F(HudTest, TheInvasionLayoutSwitchesBothWays) {
    canvas->CheckInvasionUi(true, 0);
    EXPECT_FALSE(canvas->invasionTimerPanel->activeSelf());
    EXPECT_TRUE(canvas->invasionAmountPanel->activeSelf());
    EXPECT_EQ(canvas->invasionAmount->text, "0");
    // The exploring panel is put away by scaling it to zero, not by switching it off, so its scale
    // is what has to be checked.
    EXPECT_EQ(canvas->objectiveExploringPanel->transform.localScale(), vec3(0));
    canvas->CheckInvasionUi(false, 7);
    EXPECT_TRUE(canvas->invasionTimerPanel->activeSelf());
    EXPECT_FALSE(canvas->invasionAmountPanel->activeSelf());
    EXPECT_EQ(canvas->invasionAmount->text, "0");  // the count is ignored while exploring
    auto* clip = canvas->objectiveExploringPanel->GetComponent<AnimationClipPlayer>();
    EXPECT_TRUE(clip->IsPlaying("Objective New Animation"));
    // Half a second is enough for the clip to bring the scale from 0 back to 1.
    engine->RunFor(0.5);
    EXPECT_NEAR(canvas->objectiveExploringPanel->transform.localScale().x, 1,
                1e-4);  // only this clip brings it back
}

TEST_F(HudTest, APopupPaysItsRewardBeforeItIsFirstDrawn) {
    GameManager::instance->currency = 1475;
    GameObject* popup =
        engine->scene().Instantiate(*engine->levels().Template("HudPopup"), &canvas->popupPanel->transform);
    // The reward has to be set between instantiating and the next frame, because the popup pays it
    // out in its start. Here 1475 + 25 gives 1500, which the currency text shortens to "1.5K".
    popup->GetComponent<PopupController>()->rewardAmount = 25;
    engine->RunFrames(1);  // its start comes before this frame's drawing
    EXPECT_EQ(GameManager::instance->currency, 1500);
    EXPECT_EQ(popup->GetComponent<Text>()->text, "+25");
    EXPECT_EQ(canvas->currencyText->text, "1.5K");
    EXPECT_TRUE(canvas->currencyAnimation->isPlaying());
}

TEST_F(HudTest, TheTestCurrencyButtonWorksOnlyWhileTesting) {
    // Stopped first, so that an animation found playing later can only have been started by the
    // button.
    canvas->currencyAnimation->Stop();
    float before = GameManager::instance->currency;
    canvas->IncreaseCurrency();
    EXPECT_EQ(GameManager::instance->currency, before);
    EXPECT_FALSE(canvas->currencyAnimation->isPlaying());  // not even the animation
    GameManager::instance->isTesting = true;
    canvas->IncreaseCurrency();
    EXPECT_EQ(GameManager::instance->currency, before + 1000);
    EXPECT_TRUE(canvas->currencyAnimation->isPlaying());
}

}  // namespace
}  // namespace camp::test
