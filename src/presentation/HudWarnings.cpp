#include "presentation/HudWarnings.h"

#include <algorithm>
#include <cmath>

#include "camps/LevelManager.h"
#include "core/GameManager.h"
#include "core/SaveManager.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Time.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Screen.h"
#include "platform/ui/Image.h"
#include "player/AmmoArea.h"
#include "player/PlayerController.h"
#include "presentation/MainCanvas.h"
#include "presentation/WeaponPanel.h"

namespace camp {

void HudWarnings::OnStart() {
    for (AmmoArea* zone : gameObject().scene().ListedOfType<AmmoArea>())
        ammoZones_.emplace_back(&zone->gameObject());
}

void HudWarnings::OnLateFrame() {
    time_ += Time::unscaledDeltaTime();
    PlayerController* player = PlayerController::instance;
    WeaponPanel* panel = WeaponPanel::instance;
    const bool lost = GameManager::instance && GameManager::instance->HasLost();
    bool out = false;
    if (player && panel && !lost) {
        Show(pistol_, panel->pistolBulletsAmount.Get(), player->currentPistolAmmo <= 0);
        bool ownsRifle = SaveManager::instance && SaveManager::instance->activeSave.playerUpgradesData &&
                         SaveManager::instance->activeSave.playerUpgradesData->rifleLevel > 0;
        Show(rifle_, panel->rifleBulletsAmount.Get(), ownsRifle && player->currenRifleAmmo <= 0);
        out = player->currentPistolAmmo <= 0 && (!ownsRifle || player->currenRifleAmmo <= 0) &&
              !player->isInvaded;  // an invasion refills at its start and keeps the survivor in camp
    } else {
        Restore(pistol_);
        Restore(rifle_);
    }
    PointToAmmo(out);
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
    const float swell = Swell();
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

float HudWarnings::Swell() const {
    // A beat that rises quickly and settles, rather than a smooth wobble, reads as an alarm.
    return std::exp(-6 * std::fmod(time_ * pulsesPerSecond, 1.0f));
}

void HudWarnings::PointToAmmo(bool out) {
    outOfAmmo_ = out;
    // In the camp's shop the sheet has that part of the screen; the arrow still shows the way.
    const MainCanvas* canvas = MainCanvas::instance;
    const bool shopping = canvas && canvas->upgradesPanel && canvas->upgradesPanel->activeInHierarchy();
    // While the controls are held (reloading at a zone, say) the prompt has been answered.
    const PlayerController* player = PlayerController::instance;
    const bool held = GameManager::instance && !GameManager::instance->gameInputEnabled;
    const bool prompt = out && !shopping && !held;
    if (reloadPrompt && reloadPrompt->activeSelf() != prompt) reloadPrompt->SetActive(prompt);
    if (!ammoArrow) return;
    Camera* cam = Camera::main();
    const GameObject* nearest = nullptr;
    if (out && player && cam) {
        const vec3 at = player->transform().position();
        float best = 0;
        for (const Ref<GameObject>& zone : ammoZones_) {
            if (!zone || !zone->activeInHierarchy()) continue;
            const float d = glm::length(zone->transform.position() - at);
            if (!nearest || d < best) {
                nearest = zone.Get();
                best = d;
            }
        }
    }
    bool shown = false;
    if (nearest) {
        const vec2 size(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
        const vec3 s = cam->WorldToScreenPoint(nearest->transform.position());
        const vec2 centre = size * 0.5f;
        vec2 to = vec2(s.x, s.y) - centre;
        if (s.z < 0) to = -to;  // behind the camera the projection comes out mirrored
        const float unit = std::min(size.x, size.y) / 720.0f;  // the HUD's reference units in pixels
        const vec2 reach = glm::max(centre - vec2(arrowMargin * unit), vec2(1));
        const bool onScreen = s.z > 0 && std::abs(to.x) <= centre.x && std::abs(to.y) <= centre.y;
        if (!onScreen && glm::length(to) > 1e-3f) {
            // Out along the line toward the zone to the inset frame's edge, turned to point along it.
            const float k = std::min(reach.x / std::max(std::abs(to.x), 1e-3f),
                                     reach.y / std::max(std::abs(to.y), 1e-3f));
            const vec2 p = centre + to * k;
            ammoArrow->transform.SetPosition({p.x, p.y, 0});
            if (Image* icon = ammoArrow->GetComponent<Image>())
                icon->iconAngle = glm::degrees(std::atan2(to.y, to.x)) - 90.0f;
            // On the same beat as the empty count, so the two read as one warning.
            ammoArrow->transform.SetLocalScale(vec3(1 + pulseScale * 1.5f * Swell()));
            shown = true;
        }
    }
    if (ammoArrow->activeSelf() != shown) ammoArrow->SetActive(shown);
}

void HudWarnings::OnDisable() {
    Restore(pistol_);
    Restore(rifle_);
    Restore(clock_);
}

}  // namespace camp
