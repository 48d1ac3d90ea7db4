// The countdown, the invasion's start and end, and camps entered once per stay.
#include "camps/LevelManager.h"
#include "core/GameFixture.h"
#include "player/PlayerController.h"
#include "presentation/CameraHolder.h"
#include "presentation/MainCanvas.h"

namespace camp::test {
namespace {

class InvasionCycleTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        engine->fixedFrameTime = 0.02f;
        engine->LoadSceneNow("Invasion");
        lm = LevelManager::instance;
        ASSERT_TRUE(lm);
    }
    // Runs until just after `t` seconds of game time since the scene loaded.
    void RunTo(double t) {
        while (engine->time().timeSinceLevelLoad < t - 1e-6) engine->RunFrames(1);
    }
    std::string Clock() const { return MainCanvas::instance->invasionTimer->text; }
    PlayingState State() const { return GameManager::instance->playingState; }

    LevelManager* lm = nullptr;
};

TEST_F(InvasionCycleTest, TheClockCountsDownAndTheInvasionStartsAfterZeroHasShownForASecond) {
    engine->RunFrames(1);
    EXPECT_EQ(Clock(), "0:59");  // 1:00 shows only for the instant the countdown starts
    RunTo(58.99);
    EXPECT_EQ(Clock(), "0:01");
    RunTo(59.01);
    EXPECT_EQ(Clock(), "0:00");
    EXPECT_EQ(State(), PlayingState::Exploring);
    RunTo(60.01);
    EXPECT_EQ(State(), PlayingState::Invaded);
    EXPECT_EQ(Count("invasionStarted"), 1);
}

TEST_F(InvasionCycleTest, AnInvasionWithNoInvaderEndsAndTheCountdownComesBack) {
    PlayerController::instance->transform().SetPosition({20, 0.02f, 0});
    lm->StartInvasion();
    RunTo(1.01);
    EXPECT_TRUE(PlayerController::instance->isInvaded);
    EXPECT_NEAR(glm::length(PlayerController::instance->transform().position()), 0, 1e-4);
    EXPECT_TRUE(MainCanvas::instance->invasionAmountPanel->activeSelf());
    RunTo(4.5);  // nothing to fight: it ends 3 s later, as after a last kill
    EXPECT_EQ(Count("invasionEnded"), 1);
    EXPECT_EQ(State(), PlayingState::Exploring);
    EXPECT_FALSE(PlayerController::instance->isInvaded);
    EXPECT_TRUE(MainCanvas::instance->invasionTimerPanel->activeSelf());
}

TEST_F(InvasionCycleTest, AnInvasionWithNoInvaderLeavesNoInvasionBannerBehind) {
    lm->StartInvasion();
    GameObject* started = MainCanvas::instance->invasionStartedPanel.Get();
    GameObject* ended = MainCanvas::instance->invasionEndedPanel.Get();
    ASSERT_TRUE(started && ended);
    for (double t : {1.5, 2.5, 3.5, 5.0, 8.0}) {
        RunTo(t);
        EXPECT_FALSE(started->activeSelf()) << t;  // the end's banner has the screen
        EXPECT_EQ(ended->activeSelf(), t < 3) << t;
    }
    EXPECT_EQ(Count("invasionEnded"), 1);
}

TEST_F(InvasionCycleTest, TheEndKeyTakesTheStandingInvadersOffTheCountAndEndsOnce) {
    GameManager::instance->isTesting = true;
    engine->RunFrames(1);    // the level's countdown has started
    lm->invadersAmount = 3;  // as if the doors had enabled three invaders
    lm->StartInvasion();
    RunTo(1.5);
    ASSERT_TRUE(PlayerController::instance->isInvaded);
    for (int press = 0; press < 2; ++press) {  // twice during one end
        engine->input().TapKey("Space");
        engine->RunFrames(2);
    }
    EXPECT_EQ(lm->invadersAmount, 0);
    RunTo(6);
    EXPECT_EQ(Count("invasionEnded"), 1);
    EXPECT_EQ(State(), PlayingState::Exploring);
    // One countdown: four seconds later the clock has gone down by four seconds, not eight.
    const int before = lm->timeMinute * 60 + lm->timeSeconds;
    RunTo(10);
    const int gone = before - (lm->timeMinute * 60 + lm->timeSeconds);
    EXPECT_GE(gone, 3);
    EXPECT_LE(gone, 5);
    // The next invasion, with nobody to fight, ends by itself.
    lm->StartInvasion();
    RunTo(14.5);
    EXPECT_EQ(Count("invasionEnded"), 2);
}

TEST_F(InvasionCycleTest, TheLastKillEndsTheInvasionThreeSecondsLater) {
    lm->minutesForInvasion = 0;
    lm->secondsForInvasion = 3;
    lm->invadersAmount = 2;  // as if two doors had enabled one invader each
    RunTo(4.01);             // the countdown ran out at 3 s; the doors closed a second later
    ASSERT_TRUE(PlayerController::instance->isInvaded);
    lm->InvaderKill();
    EXPECT_EQ(MainCanvas::instance->invasionAmount->text, "1");
    double killAt = engine->time().timeSinceLevelLoad;
    lm->InvaderKill();
    EXPECT_EQ(MainCanvas::instance->invasionAmount->text, "0");
    PlayerController::instance->transform().SetPosition({20, 0.02f, 0});
    RunTo(killAt + 2.9);
    EXPECT_EQ(State(), PlayingState::Invaded);
    RunTo(killAt + 3.05);
    EXPECT_EQ(State(), PlayingState::Exploring);
    EXPECT_NEAR(glm::length(PlayerController::instance->transform().position()), 0, 0.2f);
    EXPECT_EQ(Clock(), "0:02");  // the configured time minus the first tick
}

TEST_F(InvasionCycleTest, ACampIsEnteredOncePerStay) {
    PlayerController* p = PlayerController::instance;
    engine->RunFrames(3);
    EXPECT_FALSE(p->isInsideCamp);
    int saves = Count("saveRequested");
    p->transform().SetPosition({-1, 0.02f, 0});  // inside camp 1 only
    engine->RunFrames(20);
    EXPECT_TRUE(p->isInsideCamp);
    EXPECT_EQ(Count("campEntered"), 1);
    EXPECT_EQ(Count("saveRequested"), saves + 1);
    EXPECT_EQ(CameraHolder::instance->exploringTransformState.stepCount, 0);
    RunTo(engine->time().timeSinceLevelLoad + 0.6);
    EXPECT_EQ(Count("zoneReset"), 1);

    // Out of camp 1 while still inside camp 2: out, then in again on the next step.
    p->transform().SetPosition({7, 0.02f, 0});
    engine->RunFrames(5);
    EXPECT_EQ(Count("campLeft"), 1);
    EXPECT_EQ(Count("campEntered"), 2);
    EXPECT_TRUE(p->isInsideCamp);

    p->transform().SetPosition({30, 0.02f, 0});
    engine->RunFrames(5);
    EXPECT_FALSE(p->isInsideCamp);
    EXPECT_EQ(CameraHolder::instance->exploringTransformState.stepCount, 1);
    // During an invasion walking in changes nothing.
    p->isInvaded = true;
    p->transform().SetPosition({-1, 0.02f, 0});
    engine->RunFrames(5);
    EXPECT_FALSE(p->isInsideCamp);
}

}  // namespace
}  // namespace camp::test
