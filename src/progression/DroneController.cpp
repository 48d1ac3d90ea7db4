/*
 * Runs the companion drone as a small state machine around isDroneOn and droneAmmo. The save's
 * upgrade record is the source: FillFromSave copies damage, range and a full magazine out of it at
 * start-up, on a refill and after a drone purchase, then brings the drone out. Each physics step
 * DroneMovement aims, fires and moves; a step that begins with no rounds starts the despawn
 * routine. Purchases change the record first and the live fields second, so the record must be
 * loaded before either means anything.
 */
#include "progression/DroneController.h"

#include <algorithm>

#include "core/GameManager.h"
#include "core/SaveManager.h"
#include "core/Sounds.h"
#include "core/VariablesExtensions.h"
#include "platform/animation/Animator.h"
#include "platform/audio/Sound.h"
#include "platform/io/Trace.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "player/PlayerController.h"
#include "player/WeaponController.h"
#include "presentation/WeaponPanel.h"
#include "zombies/ZombieController.h"

namespace camp {

DroneController* DroneController::instance = nullptr;

namespace {

constexpr int kFirstDroneMagazine = DroneController::kFirstMagazine;
// The upgrade card's preview reads the same class constants, so a change to them alters the
// purchase and its advertised result together.
constexpr float kDroneLevelStep = DroneController::kLevelStep;
constexpr int kDroneMagazineStep = DroneController::kMagazineStep;

const char* const kSpawning = "Drone - Spawning";
const char* const kDespawning = "Drone - Despawning";

bool GameLost() {
    // Without a game manager the game counts as not lost, and the drone keeps working.
    return GameManager::instance && GameManager::instance->HasLost();
}

void PlayClip(const Ref<GameObject>& model, const char* clip) {
    if (!model) return;
    if (AnimationClipPlayer* player = model->GetComponent<AnimationClipPlayer>()) player->Play(clip);
}

}  // namespace

DroneController::~DroneController() {
    // Cleared only by the current holder, so destroying an older drone leaves a newer one's
    // pointer in place.
    if (instance == this) instance = nullptr;
}

void DroneController::Describe(Fields<DroneController>& f) {
    using D = DroneController;
    f("icon", &D::icon)("droneHolder", &D::droneHolder)("droneModel", &D::droneModel)("droneAim",
                                                                                      &D::droneAim);
    // A negative aimSpeed would drive the aim point away from its target, and with no gap left it
    // would divide by zero in DroneMovement.
    const FieldRule some = FieldRule::AtLeast(0);
    // The fire-rate timer runs down at this rate: at 0 or below the drone would never fire again.
    f("isDroneOn", &D::isDroneOn)("droneDamage", &D::droneDamage, some)("droneFireRate", &D::droneFireRate,
                                                                        FieldRule::Above(0));
    f("droneRange", &D::droneRange, some)("aimSpeed", &D::aimSpeed, some)("droneAmmo", &D::droneAmmo, some)(
        "fireRateTimer", &D::fireRateTimer)("bulletMuzzle", &D::bulletMuzzle)("shotEffects", &D::shotEffects)(
        "aimSight", &D::aimSight)("aimTargetLayers", &D::aimTargetLayers);
    f("offsetFromPlayer", &D::offsetFromPlayer)("followSpeed", &D::followSpeed, some)("despawnSpeed",
                                                                                      &D::despawnSpeed, some);
}

void DroneController::UpdateDroneAmmoText() {
    const PlayerUpgradesData* u = SaveManager::Upgrades();
    WeaponPanel* panel = WeaponPanel::instance;
    if (!u || !panel || !panel->droneBulletsAmount) return;
    panel->droneBulletsAmount->text = WeaponController::AmmoText(droneAmmo, u->droneMagazine);
}

// ---- Start-up, refills and purchases ----

Routine DroneController::LoadDrone() {
    // The record is read once, so the wait has to come first: before loading, a bought drone could
    // look locked and its panel would be hidden.
    co_await Wait::Until([] { return SaveManager::instance && SaveManager::instance->hasLoaded; });
    const PlayerUpgradesData* u = SaveManager::Upgrades();
    bool unlocked = u && u->isDroneUnlocked;
    if (unlocked) FillFromSave(*u);
    ShowPanel(unlocked);
}

void DroneController::FillFromSave(const PlayerUpgradesData& u) {
    droneDamage = u.droneLevelDamage;
    droneRange = u.droneLevelRange;
    // The rounds are set before SpawnDrone because its trace event reports them.
    droneAmmo = u.droneMagazine;
    SpawnDrone();
    UpdateDroneAmmoText();
}

void DroneController::ShowPanel(bool shown) {
    if (WeaponPanel* panel = WeaponPanel::instance)
        if (panel->dronePanel) panel->dronePanel->SetActive(shown);
}

void DroneController::RefreshDrone() {
    const PlayerUpgradesData* u = SaveManager::Upgrades();
    if (!u || !u->isDroneUnlocked) return;
    // This also ends a start-up still waiting for the save; the fill below does the same work.
    StopAllRoutines();  // a despawn waiting to hide the drone is called off
    FillFromSave(*u);
    ShowPanel(true);
}

void DroneController::UpgradeDrone() {
    PlayerUpgradesData* u = SaveManager::Upgrades();
    if (!u) return;
    // The current price is charged before it doubles: at 100, this purchase costs 100 and the next
    // 200.
    if (GameManager::instance) GameManager::instance->currency -= u->droneLevelPrice;
    u->droneLevelPrice *= 2;
    // Only the first purchase unlocks the drone and sets the magazine; later ones leave a magazine
    // enlarged by UpgradeDroneAmmo as it is.
    if (u->droneLevel == 0) {
        u->isDroneUnlocked = true;
        u->droneMagazine = kFirstDroneMagazine;
    }
    u->droneLevel += 1;
    u->droneLevelDamage += kDroneLevelStep;
    u->droneLevelRange += kDroneLevelStep;
    // Comes after the record is complete: RefreshDrone returns early while the drone is locked,
    // and copies the new damage and range from the record.
    RefreshDrone();
    VariablesExtensions::HapticFeedback(HapticPreset::Selection);
}

void DroneController::UpgradeDroneAmmo() {
    PlayerUpgradesData* u = SaveManager::Upgrades();
    if (!u) return;
    if (GameManager::instance) GameManager::instance->currency -= u->droneMagazinePrice;
    u->droneMagazinePrice *= 2;
    u->droneMagazineLevel += 1;
    // The purchase also refills: with 3 rounds left of 16, the drone ends with 20 of 20.
    u->droneMagazine += kDroneMagazineStep;
    // Not a refresh: a drone away for lack of rounds stays away until the next refill.
    droneAmmo = u->droneMagazine;
    UpdateDroneAmmoText();
    VariablesExtensions::HapticFeedback(HapticPreset::Selection);
}

// ---- Coming and going ----

void DroneController::SpawnDrone() {
    // A drone already out is only refilled by the caller; its spawning clip does not play again.
    if (isDroneOn) return;
    isDroneOn = true;
    if (droneHolder) droneHolder->SetActive(true);
    PlayClip(droneModel, kSpawning);
    Trace::Event("droneBack", {{"droneAmmo", droneAmmo}});
}

void DroneController::DespawnDrone() {
    StartRoutine(DespawningDrone());
}

Routine DroneController::DespawningDrone() {
    if (!isDroneOn) co_return;
    // Cleared before the wait, so aiming and firing stop at once while the model stays visible for
    // the second its clip is given. It also makes a second despawn return at the check above.
    isDroneOn = false;
    PlayClip(droneModel, kDespawning);
    Trace::Event("droneLeft");
    co_await Wait::Seconds(1);
    if (droneHolder) droneHolder->SetActive(false);
}

// ---- Every physics step ----

GameObject* DroneController::FindClosestEnemy() const {
    if (!isDroneOn) return nullptr;
    // The search radius is half the ray's length: with a range of 30, targets are sought within 15
    // while the shot can reach 30.
    return ZombieController::FindNearestTarget(gameObject().scene(), transform().position(), 10000,
                                               droneRange * 0.5f);
}

void DroneController::DroneMovement() {
    PlayerController* player = PlayerController::instance;
    if (!player) return;
    const float step = Time::deltaTime();
    const bool lost = GameLost();
    // Taken before firing: the shot that empties the magazine is still followed by a normal step, and
    // the drone leaves on the next one.
    const bool empty = droneAmmo <= 0;

    if (isDroneOn && !lost) {
        if (GameObject* target = FindClosestEnemy()) {
            if (droneAim) {
                // The holder turns to where the aim point stood after the previous step, then the
                // point moves on, so the turn trails the glide by one step.
                if (droneHolder) droneHolder->transform.LookAt(droneAim->transform.position());
                vec3 aim = droneAim->transform.position();
                vec3 to = target->transform.position() + vec3(0, 1, 0) - aim;
                float gap = glm::length(to), reach = aimSpeed * step;
                // The last stretch lands exactly on the target instead of overshooting. With
                // aimSpeed 10 and a step of 0.02 the reach is 0.2: a gap of 1 closes by 0.2, a gap
                // of 0.1 closes fully. A gap of zero takes the first branch too, so nothing is
                // divided by it.
                droneAim->transform.SetPosition(gap <= reach ? aim + to : aim + to * (reach / gap));
            }
            const float run = droneFireRate * step;
            // The countdown stops once it reaches 0 or passes it, so waiting without a target does
            // not build up extra shots. At rate 20 and a step of 0.02 it falls by 0.4, taking 25
            // steps from 10.
            if (fireRateTimer > 0) fireRateTimer -= run;
            RaycastHit hit;
            // Looked along only when a shot could follow, as for the weapons.
            if (aimSight && WeaponController::IsShotDue(fireRateTimer, run) && droneAmmo >= 1 &&
                Physics::Raycast(aimSight->transform.position(), aimSight->transform.forward(), hit,
                                 droneRange, aimTargetLayers)) {
                // Anything else on the target layers only blocks the line of fire, as for the weapons.
                ZombieController* zombie =
                    hit.gameObject ? hit.gameObject->GetComponentInParent<ZombieController>() : nullptr;
                // Timer and rounds change only on a zombie hit. A blocked or missed ray costs
                // nothing, and the timer stays due for another try on the next step.
                if (zombie) {
                    if (bulletMuzzle) bulletMuzzle->Play();
                    if (shotEffects) shotEffects->Play(hit.point);
                    fireRateTimer = 10;
                    Sound::Play(sounds::kDroneShot);
                    // The round is taken off further down, so the event subtracts it here to
                    // report what is left after the shot.
                    if (Trace::HasSink())
                        Trace::Event("droneShot", {{"target", zombie->gameObject().name},
                                                   {"droneAmmo", droneAmmo - 1}});
                    zombie->GetShot(droneDamage, hit.point);
                    droneAmmo -= 1;
                    UpdateDroneAmmoText();
                }
            }
        } else if (droneHolder && player->characterHolderObject()) {
            // No target: turn with the survivor.
            Transform& holder = droneHolder->transform;
            vec3 from = holder.forward();
            vec3 to = player->characterHolderObject()->transform.forward();
            // Facing straight back the blend never leaves the line: lean the turn to one side.
            if (glm::dot(from, to) < -0.9999f) to += holder.right() * 0.05f;
            // Each step covers a share of the remaining turn, 0.1 of it at a step of 0.02; the
            // clamp keeps a long step from turning past the survivor's direction.
            vec3 blend = from + (to - from) * std::clamp(step * 5, 0.0f, 1.0f);
            // A blend of almost no length has no direction to face, so the holder keeps its
            // current one.
            if (glm::dot(blend, blend) > 1e-10f) holder.SetForward(blend);
        }
    }

    Transform& self = transform();
    vec3 survivor = player->transform().position();
    if (empty) {
        // This branch tests neither isDroneOn nor a lost game, so an empty drone goes on closing
        // in on the survivor during its despawn and after it.
        self.SetPosition(math::Lerp(self.position(), survivor + vec3(0, 1, 0),
                                    std::clamp(despawnSpeed * step, 0.0f, 1.0f)));
        // The routine acts only while the drone is out: the first empty step sends it away.
        if (isDroneOn) StartRoutine(DespawningDrone());
    } else if (isDroneOn && !lost) {
        self.SetPosition(math::Lerp(self.position(), survivor + offsetFromPlayer,
                                    std::clamp(followSpeed * step, 0.0f, 1.0f)));
    }
}

}  // namespace camp
