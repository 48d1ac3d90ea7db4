#include "zombies/ZombieController.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "camps/LevelManager.h"
#include "core/SaveManager.h"
#include "core/Sounds.h"
#include "platform/audio/Sound.h"
#include "platform/io/Trace.h"
#include "platform/navigation/Navigation.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Random.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "player/PlayerController.h"
#include "presentation/FeedbacksController.h"
#include "presentation/Figure.h"
#include "presentation/MainCanvas.h"
#include "presentation/PopupController.h"
#include "zombies/InvasionDoorController.h"

namespace camp {

namespace {

constexpr int kAliveLayer = 8;
constexpr int kDeadLayer = 0;
// Squared: doors about 31.6 units away or further are out of an invader's sight.
constexpr float kDoorSearchRange = 1000;
constexpr float kInvaderFollowDistance = 1000;

bool IsStartingTutorialFinished() {
    SaveManager* save = SaveManager::instance;
    return save && save->activeSave.playerSaveData &&
           save->activeSave.playerSaveData->isStartingTutorialFinished;
}

}  // namespace

// ---- Set-up ----

void ZombieController::OnStart() {
    Scene& scene = gameObject().scene();
    if (zombieData && zombieData->modelTemplate)
        zombieObject = scene.Instantiate(*zombieData->modelTemplate, &transform());
    for (Transform* child : transform().children()) {
        if (Animator* a = child->gameObject().GetComponentInChildren<Animator>(true)) {
            zombieAnimator = a;
            break;
        }
    }
    if (zombieData) {
        health = zombieData->health;
        hitDamage = zombieData->hitDamage;
        speed = zombieData->speed;
        killCurrencyReward = zombieData->killCurrencyReward;
        followDistance = isInvadingZombie ? kInvaderFollowDistance : zombieData->followDistance;
    }
    originalPosition = transform().position();

    MainCanvas* canvas = MainCanvas::instance;
    if (healthBarTemplate && canvas && canvas->healthPanel) {
        GameObject* bar = scene.Instantiate(*healthBarTemplate, &canvas->healthPanel->transform);
        bar->transform.SetAsFirstSibling();  // drawn behind the panel's other elements
        // An invader's bar stays hidden until its door revives it for an invasion.
        bar->transform.SetLocalScale(vec3(isInvadingZombie ? 0.0f : 1.0f));
        healthBar = bar;
    }
}

void ZombieController::OnDisable() {
    // Deactivation ends a running attack for good, so its flag must not outlive it.
    isAttacking = false;
}

void ZombieController::OnDestroy() {
    if (healthBar) gameObject().scene().Destroy(healthBar.Get());
}

// ---- Movement ----

void ZombieController::Movement() {
    PlayerController* player = PlayerController::instance;
    if (!player) return;
    if (player->isInvaded) {
        if (!isInvadingZombie) return;  // roaming zombies stand still during an invasion
        NavMeshAgent* agent = gameObject().GetComponent<NavMeshAgent>();
        if (!isAlive) {
            if (agent) {
                agent->SetEnabled(false);
                agent->speed = 0;
            }
            return;
        }
        if (isInsideCamp) {
            vec3 survivor = player->transform().position();
            float d = glm::distance(transform().position(), survivor);
            if (agent) {
                agent->SetEnabled(true);
                agent->speed = speed;
                agent->SetDestination(survivor);
            }
            if (d <= attackDistance && !isAttacking) StartAttack(player->gameObject());
            return;
        }
        // Outside, the invader walks by itself; an agent left on from an earlier invasion would fight it.
        if (agent && agent->enabled()) agent->SetEnabled(false);
        if (GameObject* door = FindClosestDoor()) FollowTarget(*door);
        return;
    }
    if (!isAlive || isInvadingZombie) return;
    FollowTarget(player->gameObject());
}

void ZombieController::FollowTarget(GameObject& target) {
    PlayerController* player = PlayerController::instance;
    vec3 me = transform().position();
    vec3 at = target.transform.position();
    float t = glm::distance(me, at);
    bool survivorInCamp = player && player->isInsideCamp;
    if (t <= followDistance && (isInvadingZombie || !survivorInCamp)) {
        if (!isChasing_) Sound::Play(sounds::kZombieGroan);  // once as the chase begins, not every frame
        isChasing_ = true;
        SetRunning(true);
        if (t > 1)
            transform().LookAtAndStep(at, speed * Time::deltaTime());
        else
            transform().LookAt(at);
        if (t <= attackDistance && !isAttacking) StartAttack(target);
        return;
    }
    isChasing_ = false;
    if (isInvadingZombie) return;
    if (glm::distance(me, originalPosition) > 0.5f) {
        SetRunning(true);
        transform().LookAtAndStep(originalPosition, speed * Time::deltaTime());
    } else {
        SetRunning(false);
    }
}

void ZombieController::SetRunning(bool value) {
    if (running_ == static_cast<int>(value)) return;  // asked every frame; the animator hears changes
    running_ = value;
    if (zombieAnimator) zombieAnimator->SetBool("isRunning", value);
}

GameObject* ZombieController::FindClosestDoor() const {
    GameObject* closest = nullptr;
    float best = kDoorSearchRange;
    vec3 me = transform().position();
    for (GameObject* door : gameObject().scene().FindGameObjectsWithTag("Invasion Door")) {
        vec3 delta = door->transform.position() - me;
        float s = glm::dot(delta, delta);
        if (s < best) {
            best = s;
            closest = door;
        }
    }
    return closest;
}

// ---- Attack ----

void ZombieController::StartAttack(GameObject& target) {
    isAttacking = true;
    StartRoutine(Attacking(Ref<GameObject>(&target)));
}

Routine ZombieController::Attacking(Ref<GameObject> target) {
    if (zombieAnimator) {
        zombieAnimator->SetLayerWeight(1, 1);
        zombieAnimator->SetTrigger("attack");
    }
    co_await Wait::Seconds(0.5f);
    // Killed during the wind-up: the blow never lands.
    if (!isAlive) {
        EndAttack();
        co_return;
    }
    GameObject* t = target.Get();
    if (t && glm::distance(transform().position(), t->transform.position()) <= 1) {
        if (isInsideCamp || !isInvadingZombie) {
            Sound::Play(sounds::kZombieStrike);
            if (PlayerController* player = PlayerController::instance) player->StartGettingDamage(hitDamage);
        } else if (InvasionDoorController* door = t->GetComponent<InvasionDoorController>()) {
            door->StartGettingDamage();
            // A door counts as destroyed only 0.5 s after the breaking blow, so the invader learns it is
            // through on a later strike.
            isInsideCamp = door->isDestroyed;
        }
    }
    co_await Wait::Seconds(1);
    EndAttack();
}

void ZombieController::EndAttack() {
    if (zombieAnimator) zombieAnimator->SetLayerWeight(1, 0);
    isAttacking = false;
}

// ---- Being shot ----

void ZombieController::GetShot(float damage, vec3 hitPosition) {
    if (!isAlive) return;
    Wake();
    Scene& scene = gameObject().scene();
    // The forward direction read as degrees: never more than a degree about any axis.
    vec3 forward = transform().forward();
    if (bloodHit) scene.Instantiate(*bloodHit, hitPosition, math::FromEuler(forward));
    if (zombieHitFeedback) zombieHitFeedback->PlayFeedbacks();
    health = std::clamp(health - damage, 0.0f, health);  // a negative damage never heals
    // The bar takes the whole blow, even past what was left; it stops at empty by itself.
    if (HealthBar* bar = Bar(); bar && zombieData && zombieData->health > 0)
        bar->ChangeHealth(-(damage / zombieData->health));
    isAlive = health > 0;
    Sound::Play(sounds::kHit);
    Trace::Event("zombieHit", {{"target", gameObject().name}, {"damage", damage}, {"health", health}});
    if (!isAlive) Die();
}

void ZombieController::Die() {
    Scene& scene = gameObject().scene();
    vec3 at = transform().position();
    if (isInvadingZombie) {
        if (LevelManager::instance) LevelManager::instance->InvaderKill();
    } else if (IsStartingTutorialFinished()) {
        // Drawn only once the tutorial is over, so the tutorial leaves the random sequence alone.
        if (DropsAmmo(true, Random::Global().Range(0, 101)) && ammoDrop)
            scene.Instantiate(*ammoDrop, at, ammoDrop->transform.rotation());
    }
    if (zombieAnimator) zombieAnimator->SetTrigger("die");
    // The figure is thrown away from the survivor, whose gun (or drone at the shoulder) fired.
    if (Figure* figure = zombieAnimator ? zombieAnimator->gameObject().GetComponent<Figure>() : nullptr;
        figure && PlayerController::instance)
        figure->KnockBack(at - PlayerController::instance->transform().position());
    gameObject().SetLayer(kDeadLayer);
    gameObject().SetTag("Untagged");
    if (bloodDeath) scene.Instantiate(*bloodDeath, at + math::Up * 0.1f, math::FromEuler({90, 0, 0}));
    if (CapsuleCollider* capsule = gameObject().GetComponent<CapsuleCollider>()) capsule->SetEnabled(false);
    if (mapCanvas) mapCanvas->SetActive(false);

    MainCanvas* canvas = MainCanvas::instance;
    if (killPopUpTemplate && canvas && canvas->popupPanel) {
        GameObject* popup = scene.Instantiate(*killPopUpTemplate, &canvas->popupPanel->transform);
        if (PopupController* p = popup->GetComponent<PopupController>()) p->rewardAmount = killCurrencyReward;
        scene.Destroy(popup, 2);
        killPopUp = popup;
    }
    if (healthBar) healthBar->transform.SetLocalScale(vec3(0));
    Invoke(&ZombieController::DisableZombie, 5);
    Sound::Play(sounds::kZombieDeath);
    if (FeedbacksController::instance) FeedbacksController::instance->PlayKillKick();
    isChasing_ = false;
    Trace::Event(
        "zombieKilled",
        {{"target", gameObject().name}, {"reward", killCurrencyReward}, {"invader", isInvadingZombie}});
}

void ZombieController::DisableZombie() {
    gameObject().SetActive(false);
}

// ---- Reset ----

void ZombieController::ResetZombie() {
    Wake();
    StartRoutine(ResetingZombie());
}

Routine ZombieController::ResetingZombie() {
    co_await Wait::Seconds(0.25f);
    isAlive = true;
    gameObject().SetLayer(kAliveLayer);
    gameObject().SetTag("Target");
    if (CapsuleCollider* capsule = gameObject().GetComponent<CapsuleCollider>()) capsule->SetEnabled(true);
    if (mapCanvas) mapCanvas->SetActive(true);
    if (zombieData) health = zombieData->health;
    if (healthBar) healthBar->transform.SetLocalScale(vec3(1));
    // The animated model may have drifted off its root while it played the death.
    if (zombieObject) {
        zombieObject->transform.SetLocalPosition({0, 0, 0});
        zombieObject->transform.SetLocalRotation(quat(1, 0, 0, 0));
    }
    if (HealthBar* bar = Bar()) bar->ChangeHealth(1);
    float offset = Random::Global().Range(0.0f, 1.0f);
    if (zombieAnimator) zombieAnimator->SetFloat("randomOffset", offset);
}

// ---- Health bar and popup ----

void ZombieController::PlaceHealthBarAndPopup() {
    PlayerController* player = PlayerController::instance;
    if (!player) return;
    const vec3 at = transform().position();
    const vec3 delta = at - player->transform().position();
    const float squared = glm::dot(delta, delta);
    // Far zombies keep thinking but are not drawn.
    const bool shown = ModelShownAt(squared), inReach = BarShownAt(squared);
    if (shown != modelShown_) {
        modelShown_ = shown;
        if (GameObject* model = zombieObject.Get()) model->SetActive(shown);
    }
    if (inReach != barShown_) {
        barShown_ = inReach;
        if (GameObject* bar = healthBar.Get()) bar->SetActive(inReach);
    }
    // A dead zombie's bar is shrunk to nothing until it is revived: nothing to place.
    bool placeBar = inReach && isAlive && healthBar, placePopup = !isAlive && killPopUp;
    if (!placeBar && !placePopup) {  // most of a horde is out of reach: nothing to place
        RestIfIdle(*player, at, squared);
        return;
    }
    Camera* cam = Camera::main();
    if (!cam) return;
    float height = (zombieObject ? zombieObject->transform.localScale().x : 0) + 1.5f;
    vec3 screen = cam->WorldToScreenPoint(at + math::Up * height);
    if (placeBar) healthBar->transform.SetPosition({screen.x, screen.y, 0});
    if (placePopup) killPopUp->transform.SetPosition({screen.x, screen.y, 0});
}

// A roaming zombie standing at home out of the survivor's reach does nothing from frame to frame but
// measure the distance: it rests until the survivor comes near enough to be chased or to show its bar,
// or, hidden, its model; shown, until the survivor goes far enough to hide it (each with a metre to
// spare); or until something moves or shoots it.
void ZombieController::RestIfIdle(const PlayerController& player, vec3 at, float squaredToSurvivor) {
    if (!isAlive || isInvadingZombie || isAttacking || isChasing_ || running_ != 0 || barShown_) return;
    if (glm::distance(at, originalPosition) > 0.5f) return;  // it would walk home
    if (!modelShown_) {
        const float near = std::max(followDistance, kModelShownDistance) + 1;
        if (squaredToSurvivor >= near * near) RestUntilNear(player.gameObject(), at, near);
        return;
    }
    const float near = std::max(followDistance, kBarShownDistance) + 1, far = kModelShownDistance - 1;
    if (squaredToSurvivor >= near * near && squaredToSurvivor < far * far)
        RestUntilNear(player.gameObject(), at, near, far);
}

GameObject* ZombieController::FindNearestTarget(const Scene& scene, vec3 from, float maxSquared,
                                                float radius) {
    // The nearest; of equals, the first listed.
    GameObject* result = nullptr;
    float best = maxSquared;
    auto consider = [&](GameObject& o, vec3 at) {
        const vec3 delta = at - from;
        const float s = glm::dot(delta, delta);
        if (!(s < maxSquared && std::sqrt(s) < radius)) return;
        if (result && (s > best || (s == best && !Scene::ListedBefore(&o, result)))) return;
        result = &o;
        best = s;
    };
    scene.VisitTaggedNear("Target", from, std::min(radius, std::sqrt(maxSquared)), consider);
    return result;
}

}  // namespace camp
