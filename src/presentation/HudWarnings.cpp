#include "presentation/HudWarnings.h"

#include <cmath>

#include "camps/LevelManager.h"
#include "core/GameManager.h"
#include "core/SaveManager.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Time.h"
#include "player/PlayerController.h"
#include "presentation/MainCanvas.h"
#include "presentation/WeaponPanel.h"

namespace camp {

void HudWarnings::OnLateFrame() {
    time_ += Time::unscaledDeltaTime();
    PlayerController* player = PlayerController::instance;
    WeaponPanel* panel = WeaponPanel::instance;
    const bool lost = GameManager::instance && GameManager::instance->HasLost();
    if (player && panel && !lost) {
        Show(pistol_, panel->pistolBulletsAmount.Get(), player->currentPistolAmmo <= 0);
        bool ownsRifle = SaveManager::instance && SaveManager::instance->activeSave.playerUpgradesData &&
                         SaveManager::instance->activeSave.playerUpgradesData->rifleLevel > 0;
        Show(rifle_, panel->rifleBulletsAmount.Get(), ownsRifle && player->currenRifleAmmo <= 0);
    } else {
        Restore(pistol_);
        Restore(rifle_);
    }
    LevelManager* level = LevelManager::instance;
    bool closing = level && level->isTimerOn && GameManager::instance &&
                   GameManager::instance->playingState == PlayingState::Exploring && level->timeMinute == 0 &&
                   level->timeSeconds <= countdownWarningSeconds;
    Show(clock_, MainCanvas::instance ? MainCanvas::instance->invasionTimer.Get() : nullptr,
         closing && !lost);
}

void HudWarnings::Show(Warned& w, Text* text, bool warn) {
    if (w.text.Get() != text) {
        Restore(w);
        w.text = text;
    }
    if (!text) return;
    if (!warn) {
        Restore(w);
        return;
    }
    if (!w.on) {
        w.color = text->color;
        w.scale = text->transform().localScale();
        w.on = true;
    }
    // A beat that rises quickly and settles, rather than a smooth wobble, reads as an alarm.
    float beat = std::fmod(time_ * pulsesPerSecond, 1.0f);
    float swell = std::exp(-6 * beat);
    text->color = glm::mix(warningColor, vec4(1, 1, 1, warningColor.w), 0.35f * swell);
    text->transform().SetLocalScale(w.scale * (1 + pulseScale * swell));
}

void HudWarnings::Restore(Warned& w) {
    if (!w.on) return;
    w.on = false;
    if (Text* text = w.text.Get()) {
        text->color = w.color;
        text->transform().SetLocalScale(w.scale);
    }
}

void HudWarnings::OnDisable() {
    Restore(pistol_);
    Restore(rifle_);
    Restore(clock_);
}

}  // namespace camp
