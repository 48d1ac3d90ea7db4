// The drone: the two purchases, start-up from the save, the target rule, the fire rate, and the cycle of
// leaving when empty and coming back at the next refill.
#include "core/GameFixture.h"
#include "platform/animation/Animator.h"
#include "platform/audio/Haptics.h"
#include "platform/scene/Time.h"
#include "platform/ui/Text.h"
#include "player/PlayerController.h"
#include "presentation/WeaponPanel.h"
#include "progression/DroneController.h"
#include "zombies/ZombieController.h"

namespace camp::test {
namespace {

class DroneTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        Haptics::SetBackend(&haptics);
        engine->fixedFrameTime = 0.02f;  // one physics step a frame
        Load();
    }
    void TearDown() override {
        Haptics::SetBackend(nullptr);
        Haptics::SetEnabled(true);
        GameFixture::TearDown();
    }
    void Load() {
        engine->LoadSceneNow("Drone");
        engine->RunFrames(3);
        drone = DroneController::instance;
        ASSERT_TRUE(drone);
        Haptics::SetEnabled(true);  // the save switches them off
    }

    PlayerUpgradesData& Upgrades() { return *SaveManager::instance->activeSave.playerUpgradesData; }
    GameObject* Find(const char* name) { return engine->scene().Find(name); }
    bool HolderShown() { return drone->droneHolder->activeSelf(); }
    bool PanelShown() { return WeaponPanel::instance->dronePanel->activeSelf(); }
    std::string AmmoText() { return WeaponPanel::instance->droneBulletsAmount->text; }
    AnimationClipPlayer& Clips() { return *drone->droneModel->GetComponent<AnimationClipPlayer>(); }
    vec3 SurvivorAt() { return PlayerController::instance->transform().position(); }
    void ZombieAt(const char* name, vec3 at) { Find(name)->transform.SetPosition(at); }
    void Buy(float currency = 5000) {
        GameManager::instance->currency = currency;
        drone->UpgradeDrone();
    }

    DroneController* drone = nullptr;
    HapticsRecorder haptics;
};

TEST_F(DroneTest, ANeverBoughtDroneStaysHiddenAndOnlyEasesAfterTheSurvivor) {
    EXPECT_FALSE(PanelShown());
    EXPECT_FALSE(HolderShown());
    drone->RefreshDrone();
    EXPECT_FALSE(drone->isDroneOn);
    EXPECT_FALSE(HolderShown());
    EXPECT_EQ(Count("droneBack"), 0);

    // Its scene magazine is empty: the hidden object keeps to a point a unit above the survivor, and
    // a zombie in reach draws no fire.
    ZombieAt("Dummy A", {0, 0, 4});
    PlayerController::instance->transform().SetPosition({6, 0.02f, 0});
    engine->RunFor(3);
    EXPECT_NEAR(glm::distance(drone->transform().position(), SurvivorAt() + vec3(0, 1, 0)), 0, 0.01);
    EXPECT_EQ(Count("droneShot"), 0);
    EXPECT_EQ(Count("droneLeft"), 0);
}

TEST_F(DroneTest, PurchasesRaiseTheSavedValuesAndTheFirstBringsTheDroneOutWithSixteenRounds) {
    Buy(2000);
    PlayerUpgradesData& u = Upgrades();
    EXPECT_EQ(GameManager::instance->currency, 1500);
    EXPECT_EQ(u.droneLevelPrice, 1000);
    EXPECT_EQ(u.droneLevel, 1);
    EXPECT_TRUE(u.isDroneUnlocked);
    EXPECT_EQ(u.droneMagazine, 16);
    EXPECT_EQ(u.droneLevelDamage, 10);
    EXPECT_EQ(u.droneLevelRange, 30);
    EXPECT_TRUE(drone->isDroneOn);
    EXPECT_EQ(drone->droneDamage, 10);
    EXPECT_EQ(drone->droneRange, 30);
    EXPECT_EQ(drone->droneAmmo, 16);
    EXPECT_TRUE(HolderShown());
    EXPECT_TRUE(Clips().IsPlaying("Drone - Spawning"));
    EXPECT_TRUE(PanelShown());
    EXPECT_EQ(AmmoText(), "16/16");

    u.droneMagazine = 20;  // a later level keeps the magazine it has
    drone->UpgradeDrone();
    EXPECT_EQ(GameManager::instance->currency, 500);
    EXPECT_EQ(u.droneLevelPrice, 2000);
    EXPECT_EQ(u.droneLevel, 2);
    EXPECT_EQ(u.droneMagazine, 20);
    EXPECT_EQ(drone->droneDamage, 15);
    EXPECT_EQ(drone->droneRange, 35);
    EXPECT_EQ(Count("droneBack"), 1);  // already out

    drone->UpgradeDroneAmmo();
    EXPECT_EQ(GameManager::instance->currency, 300);
    EXPECT_EQ(u.droneMagazinePrice, 400);
    EXPECT_EQ(u.droneMagazineLevel, 2);
    EXPECT_EQ(u.droneMagazine, 24);
    EXPECT_EQ(drone->droneAmmo, 24);
    EXPECT_EQ(AmmoText(), "24/24");
    EXPECT_EQ(haptics.Played(), std::vector<HapticPreset>(3, HapticPreset::Selection));

    // The next start brings the bought drone out from the save.
    SaveManager::instance->Save();
    Restart();
    Load();
    EXPECT_TRUE(drone->isDroneOn);
    EXPECT_TRUE(HolderShown());
    EXPECT_TRUE(PanelShown());
    EXPECT_EQ(drone->droneAmmo, 24);
    EXPECT_EQ(drone->droneDamage, 15);
    EXPECT_EQ(AmmoText(), "24/24");
}

TEST_F(DroneTest, TheTargetIsTheNearestLivingZombieWithinHalfTheRange) {
    Buy();  // range 30: targets under 15
    vec3 at = drone->transform().position();
    struct Case {
        float range, distance;
        bool found;
    };
    const Case cases[] = {{30, 14.9f, true}, {30, 15.1f, false}, {300, 99, true}, {300, 101, false}};
    for (const Case& c : cases) {
        drone->droneRange = c.range;
        ZombieAt("Dummy A", at + vec3(c.distance, 0, 0));
        ZombieAt("Dummy B", at + vec3(0, 0, -150));
        EXPECT_EQ(drone->FindClosestEnemy() == Find("Dummy A"), c.found) << c.range << " " << c.distance;
    }

    drone->droneRange = 30;
    ZombieAt("Dummy A", at + vec3(0, 0, 5));
    ZombieAt("Dummy B", at + vec3(0, 0, -5));
    EXPECT_EQ(drone->FindClosestEnemy(), Find("Dummy A"));  // of equals, the first listed
    ZombieAt("Dummy B", at + vec3(0, 0, -4));
    EXPECT_EQ(drone->FindClosestEnemy(), Find("Dummy B"));

    Find("Dummy B")->GetComponent<ZombieController>()->GetShot(1e9f, at);  // dead: untagged
    EXPECT_EQ(drone->FindClosestEnemy(), Find("Dummy A"));
    drone->isDroneOn = false;
    EXPECT_EQ(drone->FindClosestEnemy(), nullptr);  // no target while not out
}

TEST_F(DroneTest, ShotsComeTenOverTheFireRateApartAtEveryFrameRate) {
    for (float frame : {1 / 30.0f, 1 / 60.0f, 1 / 144.0f}) {
        Restart();
        engine->fixedFrameTime = frame;
        Load();
        Buy();
        ZombieAt("Dummy A", drone->transform().position() + vec3(0, 0, 6));
        ASSERT_GT(FramesUntil([&] { return Count("droneShot") > 0; }, 1000), 0) << frame;
        double first = Time::time();
        int before = Count("droneShot");
        engine->RunFor(2.99);
        // Rate 15: a shot every 0.68 s (34 physics steps), so four more inside three seconds.
        EXPECT_EQ(Count("droneShot") - before, 4) << frame;
        EXPECT_GE(Time::time() - first, 2.98) << frame;
        EXPECT_EQ(drone->droneAmmo, 11) << frame;
        events.clear();
    }
}

// Each drone shot shows as the survivor's do: a flash at the drone's muzzle and a tracer from there to
// the point the ray hit on the zombie, gone again within a tenth of a second of game time.
TEST_F(DroneTest, EachShotShowsAFlashAndATracerToTheZombieThatGoOutOnTime) {
    Buy();
    ZombieAt("Dummy A", drone->transform().position() + vec3(0, 0, 6));
    ASSERT_GT(FramesUntil([&] { return Count("droneShot") > 0; }, 1000), 0);
    GameObject* flash = Find("Drone Flash");
    GameObject* tracer = Find("Drone Tracer");
    EXPECT_EQ(drone->shotEffects->timesPlayed(), 1);
    EXPECT_TRUE(flash->activeSelf());
    ASSERT_TRUE(tracer->activeSelf());
    vec3 start = tracer->transform.TransformPoint({0, 0, -0.5f});
    vec3 end = tracer->transform.TransformPoint({0, 0, 0.5f});
    EXPECT_LT(glm::distance(start, flash->transform.position()), 1e-3f);
    vec3 zombie = Find("Dummy A")->transform.position();
    EXPECT_LT(glm::distance(vec2(end.x, end.z), vec2(zombie.x, zombie.z)), 0.6f);  // on the capsule
    engine->RunFor(0.1);
    EXPECT_FALSE(flash->activeSelf());
    EXPECT_FALSE(tracer->activeSelf());
    engine->RunFor(2);
    EXPECT_EQ(drone->shotEffects->timesPlayed(), Count("droneShot"));
}

TEST_F(DroneTest, EmptyItLeavesOnTheNextStepAndIsHiddenASecondLaterUnlessARefillComesFirst) {
    Buy();
    ZombieAt("Dummy A", drone->transform().position() + vec3(0, 0, 6));
    engine->RunFor(1);
    drone->droneAmmo = 1;
    ASSERT_GT(FramesUntil([&] { return drone->droneAmmo == 0; }, 200), 0);
    EXPECT_EQ(AmmoText(), "0/16");
    EXPECT_TRUE(drone->isDroneOn);  // the emptying step itself is a normal one
    engine->RunFrames(1);
    EXPECT_FALSE(drone->isDroneOn);
    EXPECT_TRUE(Clips().IsPlaying("Drone - Despawning"));
    EXPECT_EQ(Count("droneLeft"), 1);
    engine->RunFor(0.96);
    EXPECT_TRUE(HolderShown());
    engine->RunFor(0.06);
    EXPECT_FALSE(HolderShown());
    EXPECT_EQ(Count("droneLeft"), 1);  // later empty steps start nothing

    // Away, it eases to the survivor; a refill of the survivor's rounds brings it back full.
    Upgrades().droneLevel = 1;
    PlayerController::instance->PickUpAmmo();
    EXPECT_TRUE(drone->isDroneOn);
    EXPECT_TRUE(HolderShown());
    EXPECT_TRUE(Clips().IsPlaying("Drone - Spawning"));
    EXPECT_EQ(drone->droneAmmo, 16);
    EXPECT_EQ(AmmoText(), "16/16");

    // A refill inside the leaving second calls the hiding off.
    drone->droneAmmo = 0;
    engine->RunFrames(1);
    ASSERT_FALSE(drone->isDroneOn);
    engine->RunFor(0.5);
    drone->RefreshDrone();
    EXPECT_TRUE(drone->isDroneOn);
    EXPECT_TRUE(Clips().IsPlaying("Drone - Spawning"));
    engine->RunFor(1);
    EXPECT_TRUE(HolderShown());
    EXPECT_EQ(Count("droneBack"), 3);
}

TEST_F(DroneTest, ARefreshWhileOutRefillsWithoutSpawningAgain) {
    Buy();
    engine->RunFor(1);
    ASSERT_FALSE(Clips().isPlaying());
    drone->droneAmmo = 5;
    Upgrades().droneLevelDamage = 42;
    drone->RefreshDrone();
    EXPECT_EQ(drone->droneAmmo, 16);
    EXPECT_EQ(drone->droneDamage, 42);
    EXPECT_FALSE(Clips().isPlaying());
    EXPECT_EQ(Count("droneBack"), 1);
}

TEST_F(DroneTest, AMagazinePurchaseLeavesAnAwayDroneAway) {
    Buy();
    drone->droneAmmo = 0;
    engine->RunFor(1.1);
    ASSERT_FALSE(HolderShown());
    drone->UpgradeDroneAmmo();
    EXPECT_EQ(drone->droneAmmo, 20);
    EXPECT_EQ(AmmoText(), "20/20");
    engine->RunFor(2);
    EXPECT_FALSE(drone->isDroneOn);
    EXPECT_FALSE(HolderShown());
}

TEST_F(DroneTest, AfterDefeatTheDroneHoldsFireButStillLeavesWhenEmpty) {
    Buy();
    ZombieAt("Dummy A", drone->transform().position() + vec3(0, 0, 6));
    GameManager::instance->SetHasLost(true);
    vec3 at = drone->transform().position();
    PlayerController::instance->transform().SetPosition({5, 0.02f, 0});
    engine->RunFor(2);
    EXPECT_EQ(Count("droneShot"), 0);
    EXPECT_EQ(drone->transform().position(), at);  // no following either
    drone->droneAmmo = 0;
    engine->RunFor(1.1);
    EXPECT_FALSE(HolderShown());
    EXPECT_LT(glm::distance(drone->transform().position(), SurvivorAt() + vec3(0, 1, 0)),
              glm::distance(at, SurvivorAt() + vec3(0, 1, 0)));
}

}  // namespace
}  // namespace camp::test
