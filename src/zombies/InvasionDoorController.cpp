/*
 * Takes a door through its invasion cycle. DoorState rebuilds the barricade, then either opens the
 * leaf and deactivates the invaders or closes it and revives them. A strike that
 * StartGettingDamage lets through runs GettingDamage, which lowers the health, drops the plank
 * PlankFor picks and, at zero, clears the doorway. isHit and isDestroyed carry the state between
 * strikes, and DoorState resets both. SpawnZombies and SetPlanksTransforms prepare beforehand the
 * invader list and the plank poses that DoorState works from.
 */
#include "zombies/InvasionDoorController.h"

#include "camps/LevelManager.h"
#include "core/Sounds.h"
#include "platform/animation/Tween.h"
#include "platform/audio/Sound.h"
#include "platform/io/Trace.h"
#include "platform/scene/LevelFiles.h"
#include "platform/scene/Random.h"
#include "platform/scene/Scene.h"
#include "zombies/ZombieSpawning.h"

namespace camp {

namespace {

constexpr float kFullHealth = 100;
constexpr float kStrikeDamage = 10;
constexpr float kOpenTurn = 220;        // degrees about y
constexpr float kPlankFallTime = 0.5f;  // seconds a dropped plank stays in view

// Which plank the health left after a strike drops: 80 drops plank 0, 60 plank 1, ... 0 and below plank 4.
// -1 while more than 80 is left.
int PlankFor(float health) {
    if (health > 80) return -1;
    // Two strikes share a plank: from 100, the second leaves 80 and drops plank 0, the third
    // leaves 70 and picks plank 0 again, and the tenth leaves 0 and picks plank 4.
    if (health > 60) return 0;
    if (health > 40) return 1;
    if (health > 20) return 2;
    if (health > 0) return 3;
    return 4;
}

}  // namespace

// ---- Door state ----

void InvasionDoorController::DoorState(bool isOpen) {
    // A plank still falling from the last invasion must not vanish from the restored barricade.
    StopAllRoutines();
    // Stopping the routines can cut GettingDamage off in its wait, before it clears this flag;
    // left true, it would make the door ignore every later strike.
    isHit = false;
    isDestroyed = false;
    health = kFullHealth;
    for (size_t i = 0; i < fencePlanks.size(); ++i) {
        PhysicsBody* plank = fencePlanks[i].Get();
        if (!plank) continue;
        Transform& t = plank->transform();
        if (i < fencePlanksPosition.size()) t.SetLocalPosition(fencePlanksPosition[i]);
        if (i < fencePlanksEulers.size()) t.SetLocalEulerAngles(fencePlanksEulers[i]);
        plank->gameObject().SetActive(true);
        // Kinematic again, the plank stays where it was put until GettingDamage releases it.
        plank->isKinematic = true;
    }
    if (fenceBoxCollider) fenceBoxCollider->SetEnabled(true);
    if (fenceNavMeshObstacle) fenceNavMeshObstacle->SetEnabled(true);
    if (isOpen) {
        if (doorHolder) doorHolder->transform.SetLocalEulerAngles({0, kOpenTurn, 0});
        DisableZombies();
    } else {
        if (doorHolder) doorHolder->transform.SetLocalRotation(quat(1, 0, 0, 0));
        EnableZombies();
    }
}

void InvasionDoorController::EnableZombies() {
    for (auto& ref : zombiesSpawned) {
        ZombieController* z = ref.Get();
        if (!z || z->gameObject().activeInHierarchy()) continue;  // still active: neither moved nor counted
        z->gameObject().SetActive(true);
        // Sends the invader to the closest door again instead of straight at the survivor.
        z->isInsideCamp = false;
        z->ResetZombie();
        Transform& t = z->transform();
        t.SetLocalPosition(zombiespawn::RandomSpot(xPositionSpawn, zPositionSpawn, t.localPosition().y));
        t.SetLocalEulerAngles({0, 180, 0});  // facing away from the door's front
        if (LevelManager::instance) LevelManager::instance->invadersAmount += 1;
    }
}

// EnableZombies passes over active invaders, so the ones put to sleep here are those it can revive
// and count at the next invasion.
void InvasionDoorController::DisableZombies() {
    for (auto& ref : zombiesSpawned)
        if (ZombieController* z = ref.Get(); z && z->gameObject().activeInHierarchy())
            z->gameObject().SetActive(false);
}

// ---- Strikes ----

void InvasionDoorController::StartGettingDamage() {
    // A refused strike costs no health: two invaders striking while the same plank falls take 10
    // off, not 20.
    if (isHit) return;
    StartRoutine(GettingDamage());
}

Routine InvasionDoorController::GettingDamage() {
    isHit = true;
    health -= kStrikeDamage;
    Sound::Play(sounds::kDoorStrike);
    Trace::Event("doorStruck", {{"door", gameObject().name}, {"health", health}});
    if (!isDestroyed)
        for (auto& p : fencePlanks)
            if (p) Tweens::ShakeRotation(p->transform(), 0.2f, 5, 10, 90, true);

    int plank = PlankFor(health);
    if (plank < 0) {
        // At 90 no plank falls, so there is nothing to wait for and the next strike can count at
        // once.
        isHit = false;
        co_return;
    }
    // With fewer than five planks the body may be null; health and the break at zero work the same
    // without it.
    PhysicsBody* body = plank < static_cast<int>(fencePlanks.size()) ? fencePlanks[plank].Get() : nullptr;
    if (body) body->isKinematic = false;  // it falls
    bool breaks = plank == 4;
    if (breaks) {
        if (fenceBoxCollider) fenceBoxCollider->SetEnabled(false);
        if (fenceNavMeshObstacle) fenceNavMeshObstacle->SetEnabled(false);
    }
    co_await Wait::Seconds(kPlankFallTime);
    if (body) body->gameObject().SetActive(false);
    // Strikes on a broken door still get here, with health below 0 and plank 4 picked again; the
    // flag keeps the break sound and event to one per restored barricade.
    if (breaks && !isDestroyed) {
        isDestroyed = true;
        Sound::Play(sounds::kDoorBreak);
        Trace::Event("doorBroken", {{"door", gameObject().name}});
    }
    isHit = false;
}

// ---- Authoring ----

void InvasionDoorController::SpawnZombies() {
    Scene& scene = gameObject().scene();
    zombiespawn::CheckLists(gameObject(), zombieTemplate, zombieDatas, zombiesLevels);
    zombiespawn::DestroyAll(zombiesSpawned, scene);
    for (int n = 0; n < zombiesAmount; ++n) {
        const Asset<ZombieData>& data = zombiespawn::DrawArchetype(zombieDatas, zombiesLevels);
        GameObject* copy = scene.Instantiate(*zombieTemplate, &transform());
        ZombieController* z = copy->GetComponent<ZombieController>();
        // This and the invader flag must be set before the copy's OnStart, which takes its health,
        // damage and speed from the data and, for an invader, a longer follow distance and a
        // hidden bar.
        z->zombieData = data;
        z->isInvadingZombie = true;
        NavMeshAgent* agent = copy->GetComponent<NavMeshAgent>();
        if (!agent) agent = copy->AddComponent<NavMeshAgent>();
        agent->speed = 1;
        // Outside the camp an invader steps towards the door by itself; its Movement turns the
        // agent on, at the archetype's speed, once it is inside.
        agent->SetEnabled(false);
        Transform& t = copy->transform;
        t.SetLocalPosition(zombiespawn::RandomSpot(xPositionSpawn, zPositionSpawn, t.localPosition().y));
        t.SetLocalEulerAngles({0, 180, 0});
        // Stored asleep: a camp that is not open yet never runs the start that would put them to sleep.
        copy->SetActive(false);
        zombiesSpawned.push_back(z);
    }
}

void InvasionDoorController::SetPlanksTransforms() {
    // The poses are written by index and the lists are not grown here, so a wrong length throws
    // before any stored pose is overwritten.
    if (fencePlanksPosition.size() != fencePlanks.size() || fencePlanksEulers.size() != fencePlanks.size())
        throw LevelError(
            "object '" + (gameObject().id.empty() ? gameObject().name : gameObject().id) +
            "': fields 'fencePlanksPosition' and 'fencePlanksEulers' need one entry per plank (" +
            std::to_string(fencePlanks.size()) + ")");
    for (size_t i = 0; i < fencePlanks.size(); ++i) {
        PhysicsBody* plank = fencePlanks[i].Get();
        if (!plank) continue;
        // The pose a plank has now becomes the one DoorState restores, so the barricade must be
        // intact when this runs.
        fencePlanksPosition[i] = plank->transform().localPosition();
        fencePlanksEulers[i] = plank->transform().localEulerAngles();
    }
}

}  // namespace camp
