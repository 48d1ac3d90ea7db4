#include "player/WeaponController.h"

#include <algorithm>

#include "core/GameManager.h"
#include "core/SaveManager.h"
#include "core/Sounds.h"
#include "platform/audio/Sound.h"
#include "platform/io/Trace.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Time.h"
#include "player/PlayerController.h"
#include "presentation/WeaponPanel.h"
#include "zombies/ZombieController.h"

namespace camp {

namespace {

// Normalised lerp along the shorter arc, so an easing pose never swings the long way round.
quat EaseRotation(quat from, quat to, float k) {
    if (glm::dot(from, to) < 0) to = -to;
    quat q = from * (1 - k) + to * k;
    float len = glm::length(q);
    return len > 0 ? q / len : to;
}

}  // namespace

bool WeaponController::IsShotDue(float timer, float step) {
    // The timer runs out between two frames; the shot goes with the frame nearer that moment. Waiting
    // for the timer to pass 0 exactly would lose a frame whenever the float sums land a hair above it
    // (30 frames of 20/60 leave 10 - 30 * 0.33333334 > 0), and the weapon would fire a few percent slow.
    return timer <= 0.5f * step;
}

std::string WeaponController::AmmoText(int count, int magazine) {
    return std::to_string(count) + "/" + std::to_string(magazine);
}

void WeaponController::UpdateAmmoText(WeaponType type) {
    PlayerController* player = PlayerController::instance;
    WeaponPanel* panel = WeaponPanel::instance;
    if (!player || !panel || !SaveManager::instance) return;
    const auto& upgrades = SaveManager::instance->activeSave.playerUpgradesData;
    if (!upgrades) return;
    if (type == WeaponType::Pistol) {
        if (panel->pistolBulletsAmount)
            panel->pistolBulletsAmount->text = AmmoText(player->currentPistolAmmo, upgrades->pistolMagazine);
    } else if (panel->rifleBulletsAmount) {
        panel->rifleBulletsAmount->text = AmmoText(player->currenRifleAmmo, upgrades->rifleMagazine);
    }
}

// ---- The aiming step, every frame ----

void WeaponController::OnFrame() {
    PlayerController* player = PlayerController::instance;
    if (!player) return;
    if (GameManager::instance && GameManager::instance->HasLost()) return;
    if (player->isDamaged || !player->isAiming) return;
    // Only the weapon in hand: a holstered one may still point at a zombie from the survivor's back.
    if (player->currentWeaponController.Get() != this) return;

    // Counted only while aiming, so a weapon lowered right after a shot keeps the rest of its wait.
    const float step = weaponFireRate * Time::deltaTime();
    if (fireRateTimer > 0) fireRateTimer -= step;

    // The line of fire is looked along only when a shot could follow: a ray each frame of the wait
    // would cost a crowd's worth of physics for nothing.
    if (!aimSight || !IsShotDue(fireRateTimer, step)) return;
    RaycastHit hit;
    Transform& sight = aimSight->transform;
    if (!Physics::Raycast(sight.position(), sight.forward(), hit, weaponRange, aimTargetLayers)) return;
    // Anything else on the target layers (scenery put there by mistake) only blocks the line of fire.
    ZombieController* zombie =
        hit.gameObject ? hit.gameObject->GetComponentInParent<ZombieController>() : nullptr;
    if (!zombie) return;

    bool isPistol = weaponType == WeaponType::Pistol;
    int& bullets = isPistol ? player->currentPistolAmmo : player->currenRifleAmmo;
    int otherBullets = isPistol ? player->currenRifleAmmo : player->currentPistolAmmo;
    if (bullets >= 1) {
        if (emptyAmmoSpawner) emptyAmmoSpawner->SpawnEmptyAmmo();
        if (bulletMuzzle) bulletMuzzle->Play();
        if (shotEffects) shotEffects->Play(hit.point);
        fireRateTimer = 10;
        Sound::Play(isPistol ? sounds::kPistolShot : sounds::kRifleShot);
        if (Trace::HasSink())
            Trace::Event("shot", {{"weaponType", static_cast<int>(weaponType)},
                                  {"target", zombie->gameObject().name}});
        zombie->GetShot(weaponDamage, hit.point);
        bullets -= 1;
        UpdateAmmoText(weaponType);
        VariablesExtensions::HapticFeedback(HapticPreset::LightImpact);
    } else if (otherBullets >= 1) {
        player->SwitchWeapon();
    }
}

// ---- Poses ----

void WeaponController::SetAimingState(bool isAiming) {
    StopAllRoutines();
    StartRoutine(AimingState(isAiming));
}

Routine WeaponController::AimingState(bool isAiming) {
    if (!isAiming && bulletMuzzle) bulletMuzzle->Stop();
    const float duration = 1;
    float elapsed = 0;
    while (elapsed < duration) {
        float dt = Time::deltaTime();
        float k = std::clamp(10 * dt, 0.0f, 1.0f);
        // The re-parenting kept the world pose; this glides the instance onto its new mount.
        Transform& self = transform();
        self.SetLocalPosition(math::Lerp(self.localPosition(), vec3(0), k));
        self.SetLocalRotation(EaseRotation(self.localRotation(), quat(1, 0, 0, 0), k));
        if (weapon) {
            Transform& model = weapon->transform;
            model.SetLocalPosition(
                math::Lerp(model.localPosition(), isAiming ? aimingPosition : holsterPosition, k));
            model.SetLocalRotation(
                EaseRotation(model.localRotation(), isAiming ? aimingRotation : holsterRotation, k));
        }
        elapsed += dt;
        co_await Wait::NextFrame();
    }
}

void WeaponController::SetHoldingPositionAndRotation() {
    if (!weapon) return;
    holsterPosition = weapon->transform.localPosition();
    holsterRotation = weapon->transform.localRotation();
}

void WeaponController::SetAimingPositionAndRotation() {
    if (!weapon) return;
    aimingPosition = weapon->transform.localPosition();
    aimingRotation = weapon->transform.localRotation();
}

}  // namespace camp
