// One zombie, roaming or invading. A roaming zombie guards its home point and chases the survivor near
// it; an invader walks to the nearest camp door, strikes it until it breaks and then hunts the survivor
// inside. Both can be shot, die with a reward popup and are brought back by their area or door.
#pragma once

#include "platform/animation/Animator.h"
#include "platform/animation/Effects.h"
#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"
#include "presentation/HealthBar.h"
#include "zombies/ZombieData.h"

namespace camp {

class PlayerController;

class ZombieController : public Component {
public:
    // Zombie Variables
    Asset<ZombieData> zombieData;  // set by the authoring command of its area or door
    bool isInvadingZombie = false;
    bool isInsideCamp = false;  // an invader that got through a broken door

    // Attacking Variables
    float attackDistance = 0;

    // Health Variables
    bool isAlive = true;

    // Animation Variables
    Ref<GameObject> killPopUpTemplate;
    Ref<FeedbackPlayer> zombieHitFeedback;

    // UI Variables
    Ref<GameObject> healthBarTemplate;
    Ref<GameObject> mapCanvas;  // its marker on the map view, hidden while dead

    // Particles Variables
    Ref<GameObject> bloodHit;
    Ref<GameObject> bloodDeath;

    // Drops Variables
    Ref<GameObject> ammoDrop;

    // The target search of the survivor and the drone: of the objects tagged "Target" (the living
    // zombies), the nearest whose squared distance from `from` is below `maxSquared` and whose distance
    // is below `radius`; the first listed of equals; null when none is.
    static GameObject* FindNearestTarget(const Scene& scene, vec3 from, float maxSquared, float radius);
    // Weapons and the drone call this with their damage and where their ray met the zombie.
    void GetShot(float damage, vec3 hitPosition);
    void ResetZombie();
    void DisableZombie();
    // The nearest active door tagged "Invasion Door" within about 31.6 units, or null.
    GameObject* FindClosestDoor() const;
    // Back to life 0.25 s after it starts; areas start it on the zombie directly. Leaves the position
    // alone: whoever revives the zombie places it.
    Routine ResetingZombie();

    // The ammunition rule of a roaming kill: after the starting tutorial, draws 0..35 of 0..100 drop.
    static bool DropsAmmo(bool isStartingTutorialFinished, int draw) {
        return isStartingTutorialFinished && draw <= 35;
    }

    // From the squared distance to the survivor: whether the model is shown (nearer than 25 units) and
    // whether the health bar is (nearer than 10), to the bit what comparing the distance itself gives.
    // The largest float below 100 has the square root 10 once rounded, so the bar's bound is one below.
    static constexpr float kModelShownDistance = 25, kBarShownDistance = 10;
    static bool ModelShownAt(float squaredDistance) {
        return squaredDistance < kModelShownDistance * kModelShownDistance;
    }
    static bool BarShownAt(float squaredDistance) { return squaredDistance < 99.99999237f; }

    // Read-outs of the private state, for the trace and tests.
    float Health() const { return health; }
    vec3 OriginalPosition() const { return originalPosition; }
    bool IsAttacking() const { return isAttacking; }
    GameObject* ZombieObject() const { return zombieObject.Get(); }
    Animator* ZombieAnimator() const { return zombieAnimator.Get(); }
    GameObject* HealthBarObject() const { return healthBar.Get(); }
    HealthBar* Bar() const { return healthBar ? healthBar->GetComponent<HealthBar>() : nullptr; }
    GameObject* KillPopUp() const { return killPopUp.Get(); }

    static void Describe(Fields<ZombieController>& f) {
        using Z = ZombieController;
        f("zombieData", &Z::zombieData)("isInvadingZombie", &Z::isInvadingZombie)("isInsideCamp",
                                                                                  &Z::isInsideCamp);
        f("attackDistance", &Z::attackDistance, FieldRule::AtLeast(0));
        f("killPopUpTemplate", &Z::killPopUpTemplate)("zombieHitFeedback", &Z::zombieHitFeedback);
        f("healthBarTemplate", &Z::healthBarTemplate)("mapCanvas", &Z::mapCanvas);
        f("bloodHit", &Z::bloodHit)("bloodDeath", &Z::bloodDeath);
        f("ammoDrop", &Z::ammoDrop);
    }

protected:
    void OnStart() override;
    void OnFrame() override { Movement(); }
    void OnLateFrame() override { PlaceHealthBarAndPopup(); }
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Movement();
    void FollowTarget(GameObject& target);
    void StartAttack(GameObject& target);
    Routine Attacking(Ref<GameObject> target);
    void Die();
    void PlaceHealthBarAndPopup();
    void SetRunning(bool value);
    void MoveToward(vec3 point);
    void EndAttack();
    void RestIfIdle(const PlayerController& player, vec3 at, float squaredToSurvivor);

    bool isChasing_ = false;  // for the groan as a chase begins
    int running_ = -1;        // what the animator was last told, -1 before the first word
    // Whether the model and the health bar were last shown (-1 before the first frame). Nothing else
    // shows or hides them, so a far zombie touches neither object from frame to frame.
    int modelShown_ = -1, barShown_ = -1;

    // Zombie Variables
    Ref<GameObject> zombieObject;
    // Movement Variables
    vec3 originalPosition{0, 0, 0};
    float speed = 0;
    float followDistance = 0;
    // Attacking Variables
    float hitDamage = 0;
    bool isAttacking = false;
    // Health Variables
    float health = 0;
    float killCurrencyReward = 0;
    // Animation Variables
    Ref<Animator> zombieAnimator;
    Ref<GameObject> killPopUp;
    // UI Variables
    Ref<GameObject> healthBar;  // lives under the heads-up display's health panel
};

}  // namespace camp
