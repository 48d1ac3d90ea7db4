// The survivor's health and ammunition: hits, healing, reloading, pickups and the invasion's reset.
#include <algorithm>

#include "core/GameManager.h"
#include "core/SaveManager.h"
#include "core/Sounds.h"
#include "platform/audio/Sound.h"
#include "platform/io/Trace.h"
#include "platform/scene/Scene.h"
#include "player/PlayerController.h"
#include "presentation/FeedbacksController.h"
#include "presentation/HealthBar.h"
#include "presentation/MainCanvas.h"
#include "progression/DroneController.h"

namespace camp {

namespace {

const char* const kHeartBeat = "Heart Beat Outline Animation";
const char* const kHealing = "Healing Outline Animation";

// Null without a canvas or without its animation, so callers test the result before playing.
AnimationClipPlayer* HealthOutline() {
    return MainCanvas::instance ? MainCanvas::instance->healthOutlineAnimation.Get() : nullptr;
}

// While the flag is false, JoystickControls skips its whole movement and aiming block, leaving
// velocity and animator flags as they were.
void SetInput(bool enabled) {
    if (GameManager::instance) GameManager::instance->gameInputEnabled = enabled;
}

}  // namespace

// LoadPlayer calls this once the save has loaded; without upgrade data, health and the bar are
// left untouched.
void PlayerController::SetHealth() {
    const PlayerUpgradesData* u = SaveManager::Upgrades();
    if (!u) return;
    totalHealth = health = static_cast<float>(u->totalHealth);
    MainCanvas* canvas = MainCanvas::instance;
    // The fill counts 100 health as 1.0, so a total of 120 passes 1.2.
    if (canvas && canvas->playerHealth) canvas->playerHealth->SetFill(totalHealth / 100.0f);
    if (healthBarTemplate && canvas && canvas->healthPanel) {
        GameObject* bar =
            gameObject().scene().Instantiate(*healthBarTemplate, &canvas->healthPanel->transform);
        bar->transform.SetAsFirstSibling();  // beneath the panel's other elements
        healthBar = bar;
    }
}

// ---- Hits ----

void PlayerController::StartGettingDamage(float damageAmount) {
    // Blows after a loss are dropped, so they cannot replay the death steps.
    if (GameManager::instance && GameManager::instance->HasLost()) return;
    StartRoutine(PlayerDamage(damageAmount));
}

Routine PlayerController::PlayerDamage(float damageAmount) {
    isDamaged = true;
    // A 20-point blow at 15 health gives -5, clamped to 0. The upper bound keeps a negative damage
    // from healing, and health must not be below 0 on entry or the clamp's bounds would cross.
    health = std::clamp(health - damageAmount, 0.0f, health);
    // The bar takes the whole blow even past empty; it stops at 0 by itself.
    if (healthBar && totalHealth > 0)
        if (HealthBar* bar = healthBar->GetComponent<HealthBar>())
            bar->ChangeHealth(-(damageAmount / totalHealth));
    if (FeedbacksController* fx = FeedbacksController::instance) {
        fx->PlayCameraShakeEffect();
        fx->PlayPostProcessEffect();
    }
    AnimationClipPlayer* outline = HealthOutline();
    // With a total of 100 the heartbeat starts at 25 or below. A fatal blow starts it too, and the
    // death branch stops it again.
    if (health <= totalHealth * 0.25f && outline) outline->Play(kHeartBeat);
    if (Trace::HasSink()) Trace::Event("playerHit", {{"damage", damageAmount}, {"health", health}});

    if (health > 0) {
        if (playerAnimator) {
            // Layer 1 has full weight only for the second the reaction lasts.
            playerAnimator->SetLayerWeight(1, 1);
            playerAnimator->SetTrigger("damage");
        }
        co_await Wait::Seconds(1);
        // Overlapping hits are not queued: the first reaction to end clears the flag for all of them.
        if (playerAnimator) playerAnimator->SetLayerWeight(1, 0);
        isDamaged = false;
        VariablesExtensions::HapticFeedback(HapticPreset::Warning);
        co_return;
    }
    // Death: isDamaged stays up, so no weapon fires again.
    SetInput(false);
    // This closes StartGettingDamage and JoystickControls to the dead survivor.
    if (GameManager::instance) GameManager::instance->SetHasLost(true);
    if (playerAnimator) playerAnimator->SetTrigger("die");
    if (outline) outline->Stop(kHeartBeat);
    VariablesExtensions::HapticFeedback(HapticPreset::Warning);
    Sound::Play(sounds::kDeath);
    Trace::Event("died");
}

// ---- Healing ----

void PlayerController::StartHealPlayer() {
    // At full health no routine starts, so the controls are not locked for nothing.
    if (totalHealth > health) StartRoutine(HealPlayer());
}

Routine PlayerController::HealPlayer() {
    SetInput(false);
    if (playerAnimator) playerAnimator->SetBool("isMoving", false);
    // With input locked, JoystickControls no longer writes the velocity; without this the survivor
    // would keep the last one and slide on.
    if (Rb) Rb->SetVelocity(vec3(0));
    if (playerAnimator) {
        playerAnimator->SetLayerWeight(2, 1);
        playerAnimator->SetTrigger("heal");
    }
    if (healParticles) gameObject().scene().Instantiate(*healParticles, &transform());
    if (AnimationClipPlayer* outline = HealthOutline()) outline->Play(kHealing);

    // 20 health a second; the last step may overshoot by less than one step, as it always has.
    {
        // The enclosing block ends the hum as soon as health is full, before the pauses below.
        SoundLoop hum(sounds::kHealLoop);
        while (health < totalHealth) {
            // From 99.8 of 100 the last step lands on 100.3.
            health += 0.5f;
            // The bar moves by the same share as health: 0.5 of 100 is 0.005 a step.
            if (healthBar)
                if (HealthBar* bar = healthBar->GetComponent<HealthBar>())
                    bar->ChangeHealth(0.5f / totalHealth);
            co_await Wait::Seconds(0.025);
        }
    }
    Trace::Event("healed", {{"health", health}});
    VariablesExtensions::HapticFeedback(HapticPreset::MediumImpact);
    co_await Wait::Seconds(1);
    // Control returns a second after healing ends, while layer 2 keeps its weight for one second
    // more.
    SetInput(true);
    co_await Wait::Seconds(1);
    if (playerAnimator) playerAnimator->SetLayerWeight(2, 0);
}

// ---- Ammunition ----

bool PlayerController::IsShortOfAmmo(bool withDrone) const {
    // Without upgrade data nothing counts as short, so no reload starts and an ammunition drop is
    // left lying.
    const PlayerUpgradesData* u = SaveManager::Upgrades();
    if (!u) return false;
    if (currentPistolAmmo < u->pistolMagazine) return true;
    // Level 0 means no rifle is owned; its empty count must not read as a shortage.
    if (u->rifleLevel > 0 && currenRifleAmmo < u->rifleMagazine) return true;
    // AmmoDrop passes false when deciding to fly in, but uses the default on contact, so a short
    // drone alone still lets the drop be taken.
    return withDrone && u->droneLevel > 0 && DroneController::instance &&
           DroneController::instance->droneAmmo < u->droneMagazine;
}

// Counts are assigned, not added to: 3 rounds of a 12-round magazine become 12, and a repeated
// call changes nothing. Each count is set before its text is updated.
void PlayerController::Refill() {
    const PlayerUpgradesData* u = SaveManager::Upgrades();
    if (!u) return;
    currentPistolAmmo = u->pistolMagazine;
    WeaponController::UpdateAmmoText(WeaponType::Pistol);
    if (u->rifleLevel > 0) {
        currenRifleAmmo = u->rifleMagazine;
        WeaponController::UpdateAmmoText(WeaponType::Rifle);
    }
    if (u->droneLevel > 0 && DroneController::instance) DroneController::instance->RefreshDrone();
}

void PlayerController::StartReloadingAmmo() {
    // Full magazines skip the routine, and with it the three-second lock.
    if (IsShortOfAmmo()) StartRoutine(ReloadPlayerAmmo());
}

Routine PlayerController::ReloadPlayerAmmo() {
    SetInput(false);
    if (playerAnimator) playerAnimator->SetBool("isMoving", false);
    if (Rb) Rb->SetVelocity(vec3(0));
    if (playerAnimator) playerAnimator->SetTrigger("reload");
    {
        SoundLoop clicks(sounds::kReloadLoop);
        // The rounds arrive halfway: 1.5 seconds of clicking come before the refill and 1.5 quiet
        // seconds follow before control returns.
        co_await Wait::Seconds(1.5);
    }
    Refill();
    Trace::Event("reloaded",
                 {{"currentPistolAmmo", currentPistolAmmo}, {"currenRifleAmmo", currenRifleAmmo}});
    VariablesExtensions::HapticFeedback(HapticPreset::MediumImpact);
    co_await Wait::Seconds(1.5);
    SetInput(true);
}

// Unlike the reload, this is immediate and leaves the controls alone. It does not test for a
// shortage; AmmoDrop does that before calling.
void PlayerController::PickUpAmmo() {
    Refill();
    Trace::Event("ammoPickedUp",
                 {{"currentPistolAmmo", currentPistolAmmo}, {"currenRifleAmmo", currenRifleAmmo}});
    VariablesExtensions::HapticFeedback(HapticPreset::MediumImpact);
}

void PlayerController::ResetHealthAndAmmo() {
    // The difference must be taken before health is overwritten, since the bar is moved by
    // changes. After a heal that overshot it is slightly negative and brings the bar back down.
    float restored = totalHealth - health;
    health = totalHealth;
    if (healthBar && totalHealth > 0)
        if (HealthBar* bar = healthBar->GetComponent<HealthBar>()) bar->ChangeHealth(restored / totalHealth);
    if (AnimationClipPlayer* outline = HealthOutline()) outline->Play(kHealing);
    Refill();
}

}  // namespace camp
