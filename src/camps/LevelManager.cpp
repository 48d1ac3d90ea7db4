#include "camps/LevelManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "camps/CampController.h"
#include "core/GameManager.h"
#include "core/Sounds.h"
#include "platform/audio/Sound.h"
#include "platform/io/NumberFormat.h"
#include "platform/io/Trace.h"
#include "player/PlayerController.h"
#include "presentation/CameraHolder.h"
#include "presentation/MainCanvas.h"
#include "progression/UpgradeArea.h"
#include "zombies/InvasionDoorController.h"
#include "zombies/ZombieController.h"

namespace camp {

LevelManager* LevelManager::instance = nullptr;

LevelManager::~LevelManager() {
    if (instance == this) instance = nullptr;
}

void LevelManager::OnCreate() {
    instance = this;
}

// ---- Countdown ----

std::string LevelManager::ClockText() const {
    return FormatInteger(timeMinute, 1) + ":" + FormatInteger(timeSeconds, 2);
}

void LevelManager::WriteClock() {
    if (MainCanvas::instance && MainCanvas::instance->invasionTimer)
        MainCanvas::instance->invasionTimer->text = ClockText();
}

void LevelManager::ResetTimer() {
    timeMinute = minutesForInvasion;
    timeSeconds = secondsForInvasion;
    isTimerOn = false;
    WriteClock();
    StartTimer();
}

void LevelManager::StartTimer() {
    if (isTimerOn) return;
    isTimerOn = true;
    timerRoutine_ = StartRoutine(TimerCounter());
}

Routine LevelManager::TimerCounter() {
    // One tick: the first runs at once, so the configured time shows only for that instant.
    if (GameManager::instance && GameManager::instance->HasLost()) co_return;
    if (timeSeconds == 0) {
        timeMinute -= 1;
        timeSeconds = 59;
    } else {
        timeSeconds -= 1;
    }
    WriteClock();
    if (timeMinute == 0 && timeSeconds > 0 && timeSeconds <= 10) Sound::Play(sounds::kTick);
    co_await Wait::Seconds(1);
    if (timeMinute != 0 || timeSeconds != 0)
        timerRoutine_ = StartRoutine(TimerCounter());
    else
        StartRoutine(InvasionStarted());
}

// ---- Invasion ----

void LevelManager::StartInvasion() {
    StartRoutine(InvasionStarted());
}
void LevelManager::EndInvation() {
    StartRoutine(InvasionEnded());
}

Routine LevelManager::InvasionStarted() {
    // An invasion started early (the developer key) ends the countdown that was still running; otherwise
    // the end's new countdown would tick beside the old one and the clock would run at double speed.
    StopRoutine(timerRoutine_);
    timerRoutine_ = 0;
    if (GameManager::instance) GameManager::instance->playingState = PlayingState::Invaded;
    // The warning second is no time for shopping: the survivor is taken away at its end.
    UpgradeArea::ClosePanel();
    MainCanvas* canvas = MainCanvas::instance;
    if (canvas) MainCanvas::PlayPanelClip(canvas->transitionPanel);
    Sound::Play(sounds::kInvasionHorn);
    Trace::Event("invasionStarted");
    co_await Wait::Seconds(1);

    int openCamps = 0;
    float doorsHalfWidth = 0;  // the survivor stands at the origin through the invasion
    for (auto& c : campAreas)
        if (c && c->isActiveAndEnabled()) {
            c->SetCampState(true);
            ++openCamps;
            for (auto& door : c->invasionDoors)
                if (door) doorsHalfWidth = std::max(doorsHalfWidth, std::abs(door->transform().position().x));
        }
    if (CameraHolder::instance) CameraHolder::instance->FrameInvasion(openCamps, doorsHalfWidth);
    if (PlayerController* p = PlayerController::instance) {
        p->isInvaded = true;
        p->transform().SetPosition({0, 0, 0});
        p->ResetHealthAndAmmo();
    }
    if (canvas) canvas->CheckInvasionUi(true, invadersAmount);
    // An invasion with nobody to fight would never end and the countdown would never return: it ends
    // the way the last kill ends one.
    if (invadersAmount <= 0) StartRoutine(InvasionEnded());
    co_await Wait::Seconds(1);

    // Already ending (nobody to fight, or the end key): the end's banners have the screen, and the
    // invasion's own would be left over on the exploring layout.
    if (isEnding_) co_return;
    if (canvas && canvas->invasionStartedPanel) canvas->invasionStartedPanel->SetActive(true);
    if (canvas) MainCanvas::PlayPanelClip(canvas->objectiveInvasionPanel, "Objective New Animation");
    co_await Wait::Seconds(2);
    if (canvas && canvas->invasionStartedPanel) canvas->invasionStartedPanel->SetActive(false);
}

void LevelManager::InvaderKill() {
    invadersAmount -= 1;
    if (MainCanvas::instance) MainCanvas::instance->CheckInvasionUi(true, invadersAmount);
    if (invadersAmount <= 0) StartRoutine(InvasionEnded());
}

int LevelManager::StandDownInvaders() {
    int stood = 0;
    for (auto& camp : campAreas) {
        if (!camp) continue;
        for (auto& door : camp->invasionDoors) {
            if (!door) continue;
            for (auto& ref : door->zombiesSpawned) {
                ZombieController* z = ref.Get();
                if (!z || !z->isAlive || !z->gameObject().activeInHierarchy()) continue;
                z->gameObject().SetActive(false);
                ++stood;
            }
        }
    }
    return stood;
}

Routine LevelManager::InvasionEnded() {
    // One end at a time: a second request (the end key again, a kill during the end) changes nothing.
    if (isEnding_) co_return;
    isEnding_ = true;
    struct Ended {
        bool& flag;
        ~Ended() { flag = false; }  // also when the routine is stopped
    } ended{isEnding_};
    // Ended early (the developer key): the invaders still standing leave and are taken off the count, or
    // the next invasion would start with them counted and could never end.
    MainCanvas* canvas = MainCanvas::instance;
    if (invadersAmount > 0) {
        StandDownInvaders();
        invadersAmount = 0;
        if (canvas) canvas->CheckInvasionUi(true, invadersAmount);
    }
    if (canvas) MainCanvas::PlayPanelClip(canvas->objectiveInvasionPanel, "Objective Complete Animation");
    if (canvas && canvas->invasionEndedPanel) canvas->invasionEndedPanel->SetActive(true);
    co_await Wait::Seconds(2);

    if (canvas && canvas->invasionEndedPanel) canvas->invasionEndedPanel->SetActive(false);
    if (canvas) MainCanvas::PlayPanelClip(canvas->transitionPanel);
    co_await Wait::Seconds(1);

    for (auto& c : campAreas)
        if (c) c->SetCampState(false);  // opened camps or not: every door is restored
    if (PlayerController* p = PlayerController::instance) {
        p->isInvaded = false;
        p->transform().SetPosition({0, 0, 0});
    }
    if (canvas) canvas->CheckInvasionUi(false, invadersAmount);
    ResetTimer();
    if (GameManager::instance) GameManager::instance->playingState = PlayingState::Exploring;
    Trace::Event("invasionEnded");
}

// ---- Zombie areas ----

void LevelManager::StartResetZombieAreas() {
    StartRoutine(ResetZombieAreas());
}

Routine LevelManager::ResetZombieAreas() {
    co_await Wait::Seconds(0.5);
    for (auto& a : zombieAreaControllers)
        if (a) a->ResetZombies();
    Trace::Event("zoneReset");
}

// ---- Camp arrow ----

void LevelManager::ShowNearestCamp() {
    PlayerController* player = PlayerController::instance;
    if (!player) return;
    float best = std::numeric_limits<float>::infinity();
    for (auto& c : campAreas) {
        if (!c || !c->isActiveAndEnabled()) continue;
        float d = glm::distance(c->transform().position(), player->transform().position());
        if (d < best) {
            best = d;
            player->nearestCamp = c;
        }
    }
}

}  // namespace camp
