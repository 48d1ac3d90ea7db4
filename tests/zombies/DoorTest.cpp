// Invasion doors: strikes counted under isHit, planks dropping and the tenth strike breaking the door,
// the shake, restoring, enabling invaders, and invaders getting inside through a broken door.
#include "platform/animation/Tween.h"
#include "platform/navigation/Navigation.h"
#include "zombies/ZombieFixture.h"

namespace camp::test {
namespace {

// Drives the fixture's door through strikes and open or close calls, then reads back its health,
// planks, colliders and invaders. Nothing happens between calls unless the test runs frames, so
// the delayed effects of a strike show only after RunFor. A strike that drops a plank blocks the
// next ones for about half a second, which is why strikes meant to count are spaced 0.55 s apart.
// Closing the door also wakes its invaders, and opening it undoes the damage.
class DoorTest : public ZombieFixture {
protected:
    int ActivePlanks() const {
        int n = 0;
        for (auto& p : door->fencePlanks) n += p->gameObject().activeSelf();
        return n;
    }
    // Needs a door with at most 100 health: ten strikes of 10 bring 100 to 0, and the last wait
    // lets the delayed break happen. The assertion ends only this helper on failure, not the
    // calling test.
    void Break() {
        for (int i = 0; i < 10; ++i) {
            door->StartGettingDamage();
            RunFor(0.55);
        }
        ASSERT_TRUE(door->isDestroyed);
    }
};

TEST_F(DoorTest, EveryOtherStrikeDropsAPlankAndTheTenthBreaksTheDoorHalfASecondLater) {
    door->DoorState(false);
    for (int strike = 1; strike <= 10; ++strike) {
        door->StartGettingDamage();
        EXPECT_FLOAT_EQ(door->health, 100 - 10 * strike);
        // Strike 2 frees plank 0 and strike 10 frees plank 4; odd strikes cost health only.
        if (strike % 2 == 0) {
            EXPECT_FALSE(door->fencePlanks[strike / 2 - 1]->isKinematic) << strike;
        }
        // The tenth strike stops the door from blocking at once, while isDestroyed follows later.
        EXPECT_EQ(door->fenceBoxCollider->enabled(), strike < 10) << strike;
        EXPECT_EQ(door->fenceNavMeshObstacle->enabled(), strike < 10) << strike;
        // The two waits bracket the half-second delay: still unbroken at 0.45 s, settled by 0.55
        // s.
        RunFor(0.45);
        EXPECT_FALSE(door->isDestroyed) << strike;
        RunFor(0.1);
        EXPECT_EQ(ActivePlanks(), 6 - strike / 2) << strike;
        EXPECT_FALSE(door->IsHit());
    }
    EXPECT_TRUE(door->isDestroyed);
    EXPECT_TRUE(door->fencePlanks[5]->gameObject().activeSelf());  // only the first five ever drop
    EXPECT_EQ(Count("doorStruck"), 10);
    EXPECT_EQ(Count("doorBroken"), 1);

    door->StartGettingDamage();  // a broken door still counts strikes, without breaking again
    RunFor(0.55);
    EXPECT_FLOAT_EQ(door->health, -10);
    EXPECT_EQ(Count("doorBroken"), 1);
}

TEST_F(DoorTest, StrikesWhileAPlankFallsAreIgnored) {
    door->StartGettingDamage();
    door->StartGettingDamage();  // the first left more than 80: it cleared the flag at once
    EXPECT_FLOAT_EQ(door->health, 80);
    // The second strike reached 80 and dropped a plank, so the flag now stays set and this strike
    // costs nothing.
    door->StartGettingDamage();
    RunFor(0.3);
    door->StartGettingDamage();
    EXPECT_FLOAT_EQ(door->health, 80);
    // Together with the 0.3 s above this makes 0.55 s, enough for the flag to clear, so the next
    // strike takes 80 to 70.
    RunFor(0.25);
    door->StartGettingDamage();
    EXPECT_FLOAT_EQ(door->health, 70);
}

TEST_F(DoorTest, PlanksShakeOnEveryStrikeUntilTheDoorIsDestroyed) {
    Transform& top = door->fencePlanks[5]->transform();  // never drops, so only the shake turns it
    quat rest = top.localRotation();
    int tweens = Tweens::activeCount();
    door->StartGettingDamage();
    // One tween for each of the six planks, including those that never drop.
    EXPECT_EQ(Tweens::activeCount(), tweens + 6);
    bool turned = false;
    // Samples several frames, since a shaking plank may pass through its rest rotation in a single
    // one.
    for (int frame = 0; frame < 8; ++frame) {
        engine->RunFrames(1);
        turned = turned || !math::NearlyEqual(top.localRotation(), rest, 1e-5f);
    }
    EXPECT_TRUE(turned);
    RunFor(0.1);
    EXPECT_EQ(Tweens::activeCount(), tweens);
    EXPECT_TRUE(math::NearlyEqual(top.localRotation(), rest));

    Break();
    // Counted afresh after the break, so that only the extra strike could change it.
    tweens = Tweens::activeCount();
    door->StartGettingDamage();
    EXPECT_EQ(Tweens::activeCount(), tweens);
}

TEST_F(DoorTest, OpeningRestoresABrokenDoorAndPutsItsInvadersToSleep) {
    door->DoorState(false);
    EXPECT_TRUE(math::NearlyEqual(door->doorHolder->transform.localRotation(), quat(1, 0, 0, 0)));
    Break();
    door->DoorState(true);
    EXPECT_FALSE(door->isDestroyed);
    EXPECT_FLOAT_EQ(door->health, 100);
    EXPECT_TRUE(door->fenceBoxCollider->enabled());
    EXPECT_TRUE(door->fenceNavMeshObstacle->enabled());
    for (size_t i = 0; i < door->fencePlanks.size(); ++i) {
        PhysicsBody& plank = *door->fencePlanks[i];
        EXPECT_TRUE(plank.gameObject().activeSelf()) << i;
        EXPECT_TRUE(plank.isKinematic) << i;
        EXPECT_EQ(plank.transform().localPosition(), door->fencePlanksPosition[i]) << i;
        // Compared as rotations, because different Euler angles can describe the same turn.
        EXPECT_TRUE(
            math::NearlyEqual(plank.transform().localRotation(), math::FromEuler(door->fencePlanksEulers[i])))
            << i;
    }
    EXPECT_TRUE(math::NearlyEqual(door->doorHolder->transform.localRotation(), math::FromEuler({0, 220, 0})));
    for (auto& z : door->zombiesSpawned) EXPECT_FALSE(z->gameObject().activeSelf());
}

TEST_F(DoorTest, ClosingEnablesOnlyTheSleepingInvadersAroundTheDoorFacingAwayFromIt) {
    // Turning the door makes its local axes differ from the world's, so placement or facing worked
    // out in world space would fail below.
    door->transform().SetEulerAngles({0, 90, 0});
    LevelManager& lm = *LevelManager::instance;
    // A stale value from an earlier invasion, which closing has to clear.
    door->zombiesSpawned[0]->isInsideCamp = true;
    door->DoorState(false);
    EXPECT_EQ(lm.invadersAmount, 3);
    for (auto& ref : door->zombiesSpawned) {
        Transform& t = ref->transform();
        EXPECT_TRUE(ref->gameObject().activeSelf());
        EXPECT_FALSE(ref->isInsideCamp);
        EXPECT_GE(t.localPosition().x, -2 - 1e-4f);
        EXPECT_LE(t.localPosition().x, 2 + 1e-4f);
        EXPECT_GE(t.localPosition().z, 3 - 1e-4f);
        EXPECT_LE(t.localPosition().z, 5 + 1e-4f);
        // A dot product of -1 means exactly opposite directions.
        EXPECT_NEAR(glm::dot(t.forward(), door->transform().forward()), -1, 1e-4);
    }
    // Revival completes about 0.25 s after activation, so isAlive is checked only now.
    RunFor(0.3);
    ZombieController& first = *door->zombiesSpawned[0];
    EXPECT_TRUE(first.isAlive);
    EXPECT_EQ(first.HealthBarObject()->transform.localScale(), vec3(1));  // shown once revived

    // Taken before the kill, so the exact match below also shows that this invader stood still
    // meanwhile.
    vec3 second = door->zombiesSpawned[1]->transform().position();
    KillAndWaitForDisable(&first);
    door->DoorState(false);
    EXPECT_EQ(lm.invadersAmount, 3 - 1 + 1);  // the kill counted down, the revival up; the others are left
    EXPECT_EQ(door->zombiesSpawned[1]->transform().position(), second);
}

TEST_F(DoorTest, InvadersBreakTheDoorAndGetInsideOnTheirNextStrike) {
    // Set before closing, so the invaders head for the door once awake.
    player->isInvaded = true;
    door->DoorState(false);
    RunFor(1);
    EXPECT_TRUE(door->zombiesSpawned[0]->ZombieAnimator()->GetBool("isRunning"));
    RunFor(24);
    EXPECT_TRUE(door->isDestroyed);
    // Ten strikes end at exactly 0, so a negative value proves further strikes landed after the
    // break.
    EXPECT_LT(door->health, 0);  // each struck the broken door once more before it knew
    for (auto& z : door->zombiesSpawned) {
        EXPECT_TRUE(z->isInsideCamp);
        EXPECT_TRUE(z->gameObject().GetComponent<NavMeshAgent>()->enabled());
    }
    EXPECT_EQ(Count("playerHit"), 0);  // the survivor is far inside
}

}  // namespace
}  // namespace camp::test
