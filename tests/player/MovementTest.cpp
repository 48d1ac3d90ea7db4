// The survivor's movement tick: velocity from the stick, the animator's values, the three facing cases,
// the camp arrow, the ground probe and the target search.
#include "camps/LevelManager.h"
#include "core/GameFixture.h"
#include "platform/scene/Camera.h"
#include "platform/ui/InputActions.h"
#include "player/PlayerController.h"
#include "presentation/TutorialController.h"

namespace camp::test {
namespace {

class MovementTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        engine->fixedFrameTime = 0.02f;  // one physics step a frame
        engine->LoadSceneNow("Movement");
        engine->RunFrames(3);  // past start-up: the save is read and the weapons are loaded
        player = PlayerController::instance;
        ASSERT_TRUE(player);
    }
    void Stick(vec2 v) { InputControls::Write("<Gamepad>/leftStick", v); }
    vec3 Facing() const { return player->characterHolderObject()->transform.forward(); }
    Animator& Anim() const { return *player->PlayerAnimator(); }
    GameObject* AddTarget(vec3 at) {
        GameObject* t = engine->scene().CreateObject("Zombie");
        t->SetTag("Target");
        t->transform.SetPosition(at);
        return t;
    }
    void ArmWithRange(float range) {
        auto* w = engine->scene().Find("Test Weapon")->GetComponent<WeaponController>();
        w->weaponRange = range;
        player->currentWeaponController = w;
    }

    PlayerController* player = nullptr;
};

TEST_F(MovementTest, TheStickSetsTheVelocityAndTheAnimatorValues) {
    struct Case {
        vec2 stick;
        vec3 velocity;
        bool isMoving;
        float movementSpeed;
        bool isStrafing;
    };
    const float d = 0.70710677f;
    const Case cases[] = {
        {{1, 0}, {6, 0, 0}, true, 1, true},
        {{-1, 0}, {-6, 0, 0}, true, 1, true},  // straight left: strafing at full speed
        {{0, 1}, {0, 0, 6}, true, 1, false},
        {{0, -1}, {0, 0, -6}, true, 1, false},       // no target: the speed is unsigned
        {{d, d}, {6 * d, 0, 6 * d}, true, d, true},  // equal parts count as strafing
        {{0, 0}, {0, 0, 0}, false, 0, false},
    };
    for (const Case& c : cases) {
        Stick(c.stick);
        engine->RunFrames(2);
        vec3 v = player->Body()->velocity();
        EXPECT_NEAR(v.x, c.velocity.x, 1e-4) << c.stick.x << "," << c.stick.y;
        EXPECT_NEAR(v.z, c.velocity.z, 1e-4) << c.stick.x << "," << c.stick.y;
        EXPECT_EQ(Anim().GetBool("isMoving"), c.isMoving);
        EXPECT_NEAR(Anim().GetFloat("movementSpeed"), c.movementSpeed, 1e-4);
        EXPECT_EQ(Anim().GetBool("isStrafing"), c.isStrafing);
        EXPECT_EQ(GameManager::instance->HasStarted(), c.stick != vec2(0, 0));
    }
}

TEST_F(MovementTest, WithoutATargetTheBodyTurnsGraduallyAndKeepsItsFacingAtRest) {
    Stick({1, 0});
    engine->RunFrames(1);
    vec3 first = Facing();
    EXPECT_GT(first.x, 0);
    EXPECT_LT(first.x, 0.9f);  // a share of the way per step, not at once
    engine->RunFrames(60);
    EXPECT_NEAR(Facing().x, 1, 1e-3);
    Stick({0, 0});
    engine->RunFrames(10);
    EXPECT_NEAR(Facing().x, 1, 1e-3);
    // Released: the next step already stands still.
    EXPECT_NEAR(glm::length(vec2(player->Body()->velocity().x, player->Body()->velocity().z)), 0, 1e-5);
}

TEST_F(MovementTest, StraightBackTheSurvivorStillTurnsRound) {
    Stick({0, -1});  // exactly opposite the facing, as the S key gives
    engine->RunFrames(60);
    EXPECT_LT(Facing().z, -0.99f);
}

TEST_F(MovementTest, ATargetInReachWithAmmunitionTurnsTheSurvivorAndSignsTheSpeed) {
    ArmWithRange(16);
    AddTarget({3, 0, -1});
    Stick({0, -1});  // walking backwards while aiming to the right
    engine->RunFrames(15);
    EXPECT_TRUE(player->canAim);
    EXPECT_NEAR(Anim().GetFloat("movementSpeed"), -1, 1e-4);
    EXPECT_GT(Facing().x, 0.9f);
    Stick({0, 1});
    engine->RunFrames(2);
    EXPECT_NEAR(Anim().GetFloat("movementSpeed"), 1, 1e-4);
    EXPECT_TRUE(player->canAim);
    Stick({-1, 0});
    engine->RunFrames(2);
    EXPECT_NEAR(Anim().GetFloat("movementSpeed"), -1, 1e-4);
}

TEST_F(MovementTest, ATargetInReachWithoutAmmunitionSquaresUpWithTheBody) {
    ArmWithRange(16);
    AddTarget({4, 0, 0});
    Stick({1, 0});
    engine->RunFrames(30);
    player->currentPistolAmmo = 0;
    player->currenRifleAmmo = 0;
    Stick({0, 0});
    engine->RunFrames(2);
    EXPECT_NEAR(Facing().z, 1, 1e-4);  // the root's forward, at once
    EXPECT_FALSE(player->canAim);
}

TEST_F(MovementTest, TheTargetSearchReachesUnderTenAndUnderHalfTheRange) {
    struct Case {
        float range;
        float distance;
        bool found;
    };
    const Case cases[] = {{16, 7.9f, true}, {16, 8.1f, false}, {40, 9.9f, true}, {40, 10.0f, false}};
    for (const Case& c : cases) {
        ArmWithRange(c.range);
        GameObject* t = AddTarget({c.distance, 0, 0});
        EXPECT_EQ(player->FindClosestEnemy() == t, c.found) << c.range << " " << c.distance;
        engine->scene().Destroy(t);
        engine->RunFrames(1);
    }
    player->currentWeaponController = nullptr;
    AddTarget({1, 0, 0});
    EXPECT_EQ(player->FindClosestEnemy(), nullptr);  // no weapon, no target
    ArmWithRange(16);
    GameObject* first = AddTarget({0, 0, 3});
    AddTarget({0, 0, -3});
    engine->RunFrames(1);
    EXPECT_EQ(player->FindClosestEnemy()->transform.position(), vec3(1, 0, 0));
    engine->scene().Destroy(engine->scene().FindWithTag("Target"));
    engine->RunFrames(1);
    EXPECT_EQ(player->FindClosestEnemy(), first);  // of equals, the first listed
}

TEST_F(MovementTest, DryWeaponsOutsideACampShowTheArrowAndThePromptsOncePerSave) {
    int saves = Count("saveRequested");
    player->currentPistolAmmo = 0;
    player->currenRifleAmmo = 0;
    engine->RunFrames(2);
    GameObject* arrow = engine->scene().Find("Arrow");
    ASSERT_TRUE(arrow);
    // Two camps at the same distance: the earlier one in the list, straight ahead.
    EXPECT_EQ(player->nearestCamp->gameObject().name, "Camp A");
    EXPECT_NEAR(arrow->transform.forward().z, 1, 1e-4);
    EXPECT_TRUE(TutorialController::instance->goBackToCampTutorial->activeSelf());
    EXPECT_TRUE(TutorialController::instance->unlockNewCampTutorial->activeSelf());
    EXPECT_TRUE(SaveManager::instance->activeSave.playerSaveData->isStartingTutorialFinished);
    EXPECT_EQ(Count("saveRequested"), saves + 1);
    engine->RunFrames(10);
    EXPECT_EQ(Count("saveRequested"), saves + 1);

    // Inside a camp the arrow goes; during an invasion it keeps whatever it had.
    player->isInsideCamp = true;
    engine->RunFrames(1);
    EXPECT_FALSE(arrow->activeSelf());
    player->isInsideCamp = false;
    GameManager::instance->playingState = PlayingState::Invaded;
    engine->RunFrames(2);
    EXPECT_FALSE(arrow->activeSelf());
}

TEST_F(MovementTest, WithTheFirstFencePaidTheUnlockPromptPointsAtNothingAndStaysHidden) {
    // Paid before the tutorial was finished (a reload before running dry): the fence is gone.
    auto& upgrades = *SaveManager::instance->activeSave.playerUpgradesData;
    upgrades.unlockableFencesSaveData = std::vector<UnlockableFencesSaveData>{{0, 0, true}};
    player->currentPistolAmmo = 0;
    player->currenRifleAmmo = 0;
    engine->RunFrames(2);
    EXPECT_TRUE(TutorialController::instance->goBackToCampTutorial->activeSelf());
    EXPECT_FALSE(TutorialController::instance->unlockNewCampTutorial->activeSelf());
    EXPECT_TRUE(SaveManager::instance->activeSave.playerSaveData->isStartingTutorialFinished);
}

TEST_F(MovementTest, TheFloatingHealthBarSitsAboveTheSurvivorOnScreen) {
    GameObject* bar = player->HealthBarObject().Get();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->transform.GetSiblingIndex(), 0);  // beneath the health panel's other elements
    Stick({1, 0});
    engine->RunFrames(20);
    vec3 head = player->transform().position() + vec3(0, 1, 0) * (player->transform().localScale().x + 1.25f);
    vec3 expected = Camera::main()->WorldToScreenPoint(head);
    EXPECT_NEAR(bar->transform.position().x, expected.x, 1e-3);
    EXPECT_NEAR(bar->transform.position().y, expected.y, 1e-3);
}

TEST_F(MovementTest, WallsStopTheSurvivor) {
    Stick({0, -1});
    engine->RunFrames(150);  // 3 s toward the wall 10 units away
    float z = player->transform().position().z;
    EXPECT_GT(z, -9.5f);
    EXPECT_LT(z, -8.8f);
}

TEST_F(MovementTest, ALostGameIgnoresTheStickButStillProbesTheGround) {
    GameManager::instance->SetHasLost(true);
    Stick({1, 0});
    engine->RunFrames(20);
    EXPECT_NEAR(player->transform().position().x, 0, 1e-3);
    EXPECT_TRUE(player->CanMove());
    player->transform().SetPosition({100, 5, 0});  // nothing below
    engine->RunFrames(2);
    EXPECT_FALSE(player->CanMove());
}

TEST_F(MovementTest, NoGroundStopsTheWalkButTheSurvivorStillTurns) {
    player->Body()->useGravity = false;
    player->transform().SetPosition({100, 0.02f, 0});
    engine->RunFrames(2);
    Stick({1, 0});
    engine->RunFrames(30);
    EXPECT_NEAR(glm::length(player->Body()->velocity()), 0, 1e-5);
    EXPECT_GT(Facing().x, 0.9f);
}

}  // namespace
}  // namespace camp::test
