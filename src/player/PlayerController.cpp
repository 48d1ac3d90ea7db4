#include "player/PlayerController.h"

#include <cmath>

#include "camps/LevelManager.h"
#include "camps/UnlockableFence.h"
#include "core/GameManager.h"
#include "core/SaveManager.h"
#include "core/Sounds.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "presentation/MainCanvas.h"
#include "presentation/TutorialController.h"
#include "zombies/ZombieController.h"

namespace camp {

PlayerController* PlayerController::instance = nullptr;

PlayerController::~PlayerController() {
    if (instance == this) instance = nullptr;
}

void PlayerController::Describe(Fields<PlayerController>& f) {
    using P = PlayerController;
    f("playerInput", &P::playerInput)("characterHolder", &P::characterHolder)(
        "playerGroundSight", &P::playerGroundSight)("Rb", &P::Rb)("playerSpeed", &P::playerSpeed)(
        "aimSpeed", &P::aimSpeed)("walkingLayers", &P::walkingLayers)("canMove", &P::canMove)(
        "sideVelocity", &P::sideVelocity)("forwardVelocity", &P::forwardVelocity)(
        "weaponType", &P::weaponType)("canAim", &P::canAim)("isAiming", &P::isAiming)(
        "currentWeaponController", &P::currentWeaponController)(
        "pistolWeaponController", &P::pistolWeaponController)("pistolWeapons", &P::pistolWeapons)(
        "currentPistolAmmo", &P::currentPistolAmmo)("pistolHolster", &P::pistolHolster)(
        "rifleWeaponController", &P::rifleWeaponController)("rifleWeapons", &P::rifleWeapons)(
        "currenRifleAmmo", &P::currenRifleAmmo)("rifleHolster", &P::rifleHolster)(
        "weaponHolder", &P::weaponHolder)("weaponAim", &P::weaponAim)("campNumber", &P::campNumber)(
        "isInvaded", &P::isInvaded)("isInsideCamp", &P::isInsideCamp)("nearestCamp", &P::nearestCamp)(
        "campArrow", &P::campArrow)("totalHealth", &P::totalHealth)("health", &P::health)(
        "healParticles", &P::healParticles)("healthUpgradeParticles", &P::healthUpgradeParticles)(
        "healthBar", &P::healthBar)("healthBarTemplate", &P::healthBarTemplate)("isDamaged", &P::isDamaged)(
        "playerAnimator", &P::playerAnimator)("upgradeButtons", &P::upgradeButtons);
}

void PlayerController::OnCreate() {
    instance = this;
}

void PlayerController::OnStart() {
    StartRoutine(LoadPlayer());
}

Routine PlayerController::LoadPlayer() {
    co_await Wait::Until([] { return SaveManager::instance && SaveManager::instance->hasLoaded; });
    SetHealth();
    SetWeapons();
    weaponsLoaded_ = true;
    if (MainCanvas::instance) upgradeButtons = MainCanvas::instance->upgradeButtons;
}

vec2 PlayerController::MoveValue() const {
    if (!playerInput) return {0, 0};
    InputAction* move = playerInput->FindAction("Move");
    return move ? move->ReadValue() : vec2(0, 0);
}

// ---- Movement, every physics tick ----

namespace {
constexpr float kZeroSquared = 9.9999994e-11f;

void FaceAlong(GameObject& holder, vec3 direction) {
    if (glm::dot(direction, direction) < kZeroSquared) return;
    holder.transform.SetForward(direction);
}
}  // namespace

void PlayerController::Footsteps(float speed) {
    constexpr float kStride = 1.2f;  // metres between two steps heard
    if (speed <= 0) {
        strideLeft_ = kStride * 0.5f;  // the first step of a walk falls soon after it starts
        return;
    }
    strideLeft_ -= speed * Time::fixedDeltaTime();
    if (strideLeft_ > 0) return;
    strideLeft_ += kStride;
    Sound::Play(sounds::kFootstep);
}

void PlayerController::JoystickControls() {
    GameManager* gm = GameManager::instance;
    if (gm && !gm->HasLost() && gm->gameInputEnabled) {
        // 1-3: the stick's value, and the velocity it asks for (stick up is world +z, right is +x).
        vec2 v = MoveValue();
        gm->SetHasStarted(v.x != 0 || v.y != 0);
        vec3 d(v.x * playerSpeed, 0, v.y * playerSpeed);

        // 4-5: walk only on ground the last probe found; read the result back in the root's own frame.
        if (Rb) {
            Rb->SetVelocity(canMove ? vec3(d.x, Rb->velocity().y, d.z) : vec3(0));
            vec3 local = transform().InverseTransformDirection(Rb->velocity());
            forwardVelocity = playerSpeed != 0 ? local.z / playerSpeed : 0;
            sideVelocity = playerSpeed != 0 ? local.x / playerSpeed : 0;
        }

        // 6
        const bool moving = std::abs(forwardVelocity) > 0.1f || std::abs(sideVelocity) > 0.1f;
        if (playerAnimator) playerAnimator->SetBool("isMoving", moving);
        Footsteps(moving && Rb ? glm::length(vec2(Rb->velocity().x, Rb->velocity().z)) : 0);

        // 7: the arrow back to camp when both weapons are dry, outside a camp, while exploring. Not before
        // the start-up routine has loaded the weapons: empty magazines then only mean "not loaded yet", and
        // the once-per-save prompts would be spent on the very first tick.
        if (gm->playingState == PlayingState::Exploring && campArrow && weaponsLoaded_) {
            if (isInsideCamp || currentPistolAmmo != 0 || currenRifleAmmo != 0) {
                campArrow->SetActive(false);
            } else {
                if (LevelManager::instance) LevelManager::instance->ShowNearestCamp();
                campArrow->SetActive(true);
                if (nearestCamp) {
                    vec3 to = nearestCamp->transform().position() - campArrow->transform.position();
                    to.y = 0;
                    if (glm::dot(to, to) > 0)
                        campArrow->transform.SetRotation(math::LookRotation(to, math::Up));
                }
                SaveData& save = SaveManager::instance->activeSave;
                if (save.playerSaveData && !save.playerSaveData->isStartingTutorialFinished) {
                    using Prompt = TutorialController::Prompt;
                    if (GameObject* back = TutorialController::SetPromptShown(Prompt::GoBackToCamp, true)) {
                        vec3 p = back->transform.position();
                        vec3 me = transform().position();
                        back->transform.SetPosition({me.x, p.y, me.z});
                    }
                    // The prompt stands before the first fence: once that is paid it would point at
                    // an empty gap.
                    if (!UnlockableFence::IsOpen(0))
                        TutorialController::SetPromptShown(Prompt::UnlockNewCamp, true);
                    save.playerSaveData->isStartingTutorialFinished = true;
                    SaveManager::instance->Save();
                }
            }
        }

        // 8: facing.
        GameObject* target = FindClosestEnemy();
        bool zero = glm::dot(d, d) < kZeroSquared;
        float absF = std::abs(forwardVelocity), absS = std::abs(sideVelocity);
        bool strafing = absF <= absS && sideVelocity != 0;
        bool hasAmmo = currentPistolAmmo > 0 || currenRifleAmmo > 0;
        if (target && hasAmmo) {
            if (playerAnimator) {
                playerAnimator->SetFloat("movementSpeed", absF > absS ? forwardVelocity : sideVelocity);
                playerAnimator->SetBool("isStrafing", strafing);
            }
            if (weaponAim) {
                float k = std::clamp(aimSpeed * Time::fixedDeltaTime(), 0.0f, 1.0f);
                vec3 aim = weaponAim->transform.position();
                weaponAim->transform.SetPosition(aim +
                                                 (target->transform.position() + vec3(0, 1, 0) - aim) * k);
                vec3 root = transform().position();
                vec3 look = weaponAim->transform.position() - root;
                if (characterHolder) FaceAlong(*characterHolder, {look.x, 0, look.z});
            }
            if (!canAim && currentWeaponController) {
                canAim = true;
                WeaponAim();
            }
        } else {
            if (playerAnimator) {
                playerAnimator->SetFloat("movementSpeed", std::max(absF, absS));
                playerAnimator->SetBool("isStrafing", strafing);
            }
            if (characterHolder) {
                if (!zero) {
                    float k = std::clamp(5.0f * Time::fixedDeltaTime(), 0.0f, 1.0f);
                    vec3 f = characterHolder->transform.forward();
                    vec3 want = d;
                    // Straight back along the facing, the blend never leaves the line and the survivor would
                    // never turn round (a key or an exact stick gives exactly that): lean the turn to one
                    // side.
                    if (glm::dot(glm::normalize(d), f) < -0.9999f)
                        want += characterHolder->transform.right() * (glm::length(d) * 0.05f);
                    FaceAlong(*characterHolder, f + (want - f) * k);
                } else if (target) {
                    // In reach but nothing to shoot with: square up with the body at once.
                    FaceAlong(*characterHolder, transform().forward());
                }
            }
            if (canAim && currentWeaponController) {
                canAim = false;
                WeaponHolst();
            }
        }
    }

    // 9: the ground probe runs in every tick; its answer is used by the next one.
    if (playerGroundSight) {
        Transform& probe = playerGroundSight->transform;
        canMove = Physics::Raycast(probe.position(), -probe.up(), Unlimited, walkingLayers);
    }
}

// ---- Floating health bar, after all per-frame work ----

void PlayerController::WorldSpaceUi() {
    if (!healthBar) return;
    Camera* cam = Camera::main();
    if (!cam) return;
    vec3 above = transform().position() + vec3(0, 1, 0) * (transform().localScale().x + 1.25f);
    vec3 screen = cam->WorldToScreenPoint(above);
    healthBar->transform.SetPosition({screen.x, screen.y, 0});
}

// ---- Target search ----

GameObject* PlayerController::FindClosestEnemy() const {
    if (!currentWeaponController) return nullptr;
    // Squared 100: nothing 10 units or further.
    return ZombieController::FindNearestTarget(gameObject().scene(), transform().position(), 100,
                                               currentWeaponController->weaponRange * 0.5f);
}

}  // namespace camp
