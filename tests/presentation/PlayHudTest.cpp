// The HUD's panels in the play scene as shipped: the upgrade cards' look, the out-of-ammunition prompt and
// arrow, the invasion's banner, and the level-complete panel with its new game.
#include <filesystem>

#include "core/GameManager.h"
#include "core/SaveManager.h"
#include "platform/io/Trace.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Screen.h"
#include "platform/ui/Image.h"
#include "player/PlayerController.h"
#include "presentation/EolController.h"
#include "presentation/HudWarnings.h"
#include "presentation/InvasionAlarm.h"
#include "presentation/LevelCompletePanel.h"
#include "presentation/PlaySceneFixture.h"
#include "presentation/UpgradeCardLook.h"

namespace camp::test {
namespace {

class PlayHudTest : public PlaySceneFixture {
protected:
    void SetUp() override {
        PlaySceneFixture::SetUp();
        Trace::SetSink([this](const std::string& name, const Trace::Json&) { events.push_back(name); });
    }
    void TearDown() override {
        Trace::SetSink(nullptr);
        PlaySceneFixture::TearDown();
    }
    int Count(const std::string& name) const { return static_cast<int>(std::count(events.begin(), events.end(), name)); }
    template <class T>
    T* One() {
        std::vector<T*> all = engine->scene().FindObjectsOfType<T>();
        return all.empty() ? nullptr : all.front();
    }
    UpgradeCardLook* Card(UpgradeType type) {
        for (UpgradeCardLook* look : engine->scene().FindObjectsOfType<UpgradeCardLook>())
            if (look->card && look->card->upgradeType == type) return look;
        return nullptr;
    }
    std::vector<std::string> events;
};

// A card draws what its button says differently, never what it says: too dear is grey with a red price,
// affordable is the card's own colour with a gold price, a card that sells nothing is idle and shows its
// own stats; the change a purchase makes takes the stats' place while there is one.
TEST_F(PlayHudTest, UpgradeCardsShowWhetherTheyCanBeBoughtAndWhatAPurchaseChanges) {
    Load();
    MainCanvas& canvas = *MainCanvas::instance;
    canvas.upgradesPanel->SetActive(true);
    GameManager& gm = *GameManager::instance;
    PlayerController::instance->campNumber = 2;
    gm.currency = 0;
    canvas.UpdateCurrencyText();
    engine->RunFrames(2);
    UpgradeCardLook* health = Card(UpgradeType::Health);
    ASSERT_TRUE(health);
    EXPECT_EQ(health->look(), UpgradeCardLook::Look::TooDear);
    EXPECT_EQ(health->priceText->color, health->shortColor);
    EXPECT_EQ(health->background->color, health->greyColor);
    // The button's own stats stay as it wrote them; the drawn label says what the purchase changes.
    const int total = SaveManager::Upgrades()->totalHealth;
    EXPECT_EQ(health->statsText->text, std::to_string(total) + "%");
    EXPECT_FALSE(health->statsText->enabled());
    EXPECT_EQ(health->changeText->text,
              "Health " + std::to_string(total) + " \u2192 " + std::to_string(total + 20) + "%");

    gm.currency = 100000;
    canvas.UpdateCurrencyText();
    engine->RunFrames(2);
    EXPECT_EQ(health->look(), UpgradeCardLook::Look::Buyable);
    EXPECT_EQ(health->priceText->color, health->priceColor);

    UpgradeCardLook* pistol = Card(UpgradeType::Pistol);
    ASSERT_TRUE(pistol);
    EXPECT_EQ(pistol->changeText->text.rfind("Range 16 \u2192 ", 0), 0u) << pistol->changeText->text;
    EXPECT_EQ(pistol->statsText->text.rfind("Range: 16M\nFire Rate: ", 0), 0u) << pistol->statsText->text;

    // The rifle's magazine cannot be sold before the rifle: idle, and its own "Magazine: Locked" shows.
    UpgradeCardLook* magazine = Card(UpgradeType::RifleAmmo);
    ASSERT_TRUE(magazine);
    EXPECT_EQ(magazine->look(), UpgradeCardLook::Look::Idle);
    EXPECT_TRUE(magazine->statsText->enabled());
    EXPECT_EQ(magazine->statsText->text, "Magazine: Locked");
    EXPECT_FALSE(magazine->changeText->enabled());
}

// With nothing left to shoot the HUD says where to go; the arrow shows only while the nearest ammunition
// zone is off screen, sits inside the screen and points toward it. A refill takes both away.
TEST_F(PlayHudTest, AnEmptyMagazinePointsTheWayToTheAmmunition) {
    Load();
    PlayerController& player = *PlayerController::instance;
    HudWarnings* warnings = One<HudWarnings>();
    ASSERT_TRUE(warnings && warnings->reloadPrompt && warnings->ammoArrow);
    player.transform().SetPosition({3, 0, -11});  // beside the camp's ammunition zone
    engine->RunFor(1);                              // the camera settles over the survivor
    player.currentPistolAmmo = 0;
    engine->RunFrames(2);
    EXPECT_TRUE(warnings->isOutOfAmmo());
    EXPECT_TRUE(warnings->reloadPrompt->activeSelf());
    EXPECT_FALSE(warnings->ammoArrow->activeSelf()) << "the zone is in view";

    // Far to the north: the zone is behind the survivor, below the screen's bottom edge.
    player.transform().SetPosition({0, 0, 120});
    engine->RunFor(2);
    player.currentPistolAmmo = 0;
    engine->RunFrames(2);
    ASSERT_TRUE(warnings->ammoArrow->activeSelf());
    const vec3 at = warnings->ammoArrow->transform.position();
    EXPECT_GT(at.x, 0);
    EXPECT_LT(at.x, static_cast<float>(Screen::width()));
    EXPECT_GT(at.y, 0);
    EXPECT_LT(at.y, static_cast<float>(Screen::height()) * 0.25f);  // along the bottom edge
    const float angle = warnings->ammoArrow->GetComponent<Image>()->iconAngle;
    EXPECT_NEAR(std::abs(std::remainder(angle, 360.0f)), 180, 45) << "points down";

    player.currentPistolAmmo = 12;
    engine->RunFrames(2);
    EXPECT_FALSE(warnings->reloadPrompt->activeSelf());
    EXPECT_FALSE(warnings->ammoArrow->activeSelf());

    // Reloading at the zone answers the prompt: it goes the moment the controls are held, before the
    // magazine is full again.
    player.currentPistolAmmo = 0;
    engine->RunFrames(2);
    ASSERT_TRUE(warnings->reloadPrompt->activeSelf());
    player.StartReloadingAmmo();
    engine->RunFrames(2);
    EXPECT_EQ(player.currentPistolAmmo, 0) << "still reloading";
    EXPECT_FALSE(warnings->reloadPrompt->activeSelf());
}

TEST_F(PlayHudTest, AnInvasionPunchesInItsBannerWithTheHudLitAndTakesItDown) {
    Load();
    InvasionAlarm* alarm = One<InvasionAlarm>();
    ASSERT_TRUE(alarm);
    GameManager::instance->playingState = PlayingState::Invaded;
    engine->RunFor(0.2);
    EXPECT_TRUE(alarm->isBannerShown());
    EXPECT_TRUE(alarm->edgePulse->activeSelf());
    EXPECT_TRUE(MainCanvas::instance->hudPanel->activeInHierarchy());
    EXPECT_EQ(Count("invasionBanner"), 1);
    engine->RunFor(alarm->bannerSeconds);
    EXPECT_FALSE(alarm->isBannerShown());
    EXPECT_EQ(Count("invasionBanner"), 1);
}

// The panel comes after the celebration with the level's figures. Only the confirmation starts over; the
// old save is then kept beside the new one, and the level starts again from the new game.
TEST_F(PlayHudTest, TheLevelCompletePanelStartsANewGameOnlyOnceConfirmed) {
    Load();
    LevelCompletePanel* done = LevelCompletePanel::instance;
    ASSERT_TRUE(done && EolController::instance);
    done->CountKill(2.5f);
    done->CountKill(2.5f);
    // A restart (after losing) keeps the figures: they are the session's, not the attempt's.
    GameManager::instance->RestartFunction();
    engine->RunFor(1);
    done = LevelCompletePanel::instance;
    ASSERT_TRUE(done && EolController::instance);
    EXPECT_EQ(done->kills(), 2);
    EXPECT_GT(done->timePlayed(), 0.9);
    EolController::instance->isTriggered = true;
    engine->RunFor(done->showDelay - 0.5);
    EXPECT_FALSE(done->isShown()) << "the confetti has the screen first";
    engine->RunFor(1);
    ASSERT_TRUE(done->isShown());
    EXPECT_EQ(done->killsText->text, "2");
    EXPECT_EQ(done->coinsText->text, "5");
    EXPECT_EQ(Count("levelCompleteShown"), 1);

    // Straight to the answer without the question: nothing happens.
    done->ConfirmNewGame();
    EXPECT_EQ(Count("newGameStarted"), 0);
    done->AskNewGame();
    EXPECT_TRUE(done->confirm->activeSelf());
    EXPECT_FALSE(done->summary->activeSelf());
    done->CancelNewGame();
    EXPECT_TRUE(done->summary->activeSelf());
    done->KeepPlaying();
    EXPECT_FALSE(done->isShown());

    // Once more, through to a new game.
    LevelCompletePanel* again = LevelCompletePanel::instance;
    again->panel->SetActive(true);
    again->AskNewGame();
    again->ConfirmNewGame();
    EXPECT_EQ(Count("newGameStarted"), 1);
    engine->RunFor(1);
    EXPECT_EQ(Count("restart"), 2);  // the earlier one, and the new game's
    bool kept = false;
    for (auto& e : std::filesystem::directory_iterator(dataDir))
        kept = kept || e.path().filename().string().find(".before-new-game-1") != std::string::npos;
    EXPECT_TRUE(kept);
    ASSERT_TRUE(LevelCompletePanel::instance);
    EXPECT_FALSE(LevelCompletePanel::instance->isShown());
    EXPECT_EQ(LevelCompletePanel::instance->kills(), 0);
}

}  // namespace
}  // namespace camp::test
