// The survivor's weapons: building them from the save, the aiming step's timer and ray, the hand-over to
// the loaded weapon, the poses, and a lost game.
#include <cmath>

#include "platform/animation/Effects.h"
#include "platform/physics/Physics.h"
#include "player/SurvivorFixture.h"

namespace camp::test {
namespace {

// Plays the weapons scene frame by frame and reads back what the survivor did: magazine counts,
// the mount each weapon hangs from, the panel and the trace log. The dummy zombie is the trigger.
// Placed at z 5 it makes the survivor raise the weapon and fire, and moved to z 40 it is out of
// reach and the weapon comes down. Changes to the save take effect through SetWeapons, which
// builds new weapon objects, so controllers have to be fetched again after that call. A drop in
// the ammunition count between two frames is taken as a shot.
class WeaponsTest : public SurvivorFixture {
protected:
    bool Shown(const char* name) { return Find(name) != nullptr; }  // Find sees active objects only
    // The weapon's root is reparented as it is raised and lowered, so its parent's name tells
    // whether it is in the hand or at a holster.
    GameObject* Mount(WeaponController* w) { return &w->transform().parent()->gameObject(); }
    void OwnRifle() {
        Upgrades().rifleLevel = 1;
        player->SetWeapons();
        engine->RunFrames(1);
    }
};

TEST_F(WeaponsTest, TheSaveBuildsTheWeaponsAndARebuildPutsThePistolInHand) {
    WeaponController* pistol = player->pistolWeaponController.Get();
    ASSERT_TRUE(pistol);
    EXPECT_EQ(Mount(pistol)->name, "Pistol Holster");
    EXPECT_EQ(player->currentWeaponController.Get(), pistol);
    EXPECT_FALSE(player->rifleWeaponController);
    EXPECT_EQ(TextOf("Pistol Ammo"), "8/8");
    EXPECT_TRUE(Shown("Pistol Selection"));
    EXPECT_EQ(Find("Pistol Icon")->GetComponent<Image>()->color, pistol->icon);
    EXPECT_FALSE(Shown("Rifle Panel"));  // hidden: the switch control is out of reach without a rifle
    // Calling the switch directly, past the hidden panel, must also leave the pistol in hand while
    // no rifle is owned.
    player->SwitchWeapon();
    EXPECT_EQ(player->weaponType, WeaponType::Pistol);

    OwnRifle();
    WeaponController* rifle = player->rifleWeaponController.Get();
    ASSERT_TRUE(rifle);
    EXPECT_EQ(Mount(rifle)->name, "Rifle Holster");
    EXPECT_EQ(player->currenRifleAmmo, 18);
    EXPECT_EQ(TextOf("Rifle Ammo"), "18/18");
    // Gaining the rifle does not select it; the rebuild leaves the pistol in hand.
    EXPECT_FALSE(Shown("Rifle Selection"));
    player->SwitchWeapon();
    EXPECT_EQ(player->weaponType, WeaponType::Rifle);
    EXPECT_EQ(player->currentWeaponController.Get(), rifle);
    EXPECT_TRUE(Shown("Rifle Selection"));
    EXPECT_FALSE(Shown("Pistol Selection"));

    // A magazine purchase rebuilds both; the pistol is in hand again, at its holster.
    player->SetWeapons();
    engine->RunFrames(1);
    EXPECT_EQ(player->weaponType, WeaponType::Pistol);
    EXPECT_NE(player->pistolWeaponController.Get(), nullptr);
    EXPECT_EQ(player->currentWeaponController, player->pistolWeaponController);
    EXPECT_EQ(Mount(player->pistolWeaponController.Get())->name, "Pistol Holster");
    EXPECT_TRUE(Shown("Pistol Selection"));
    EXPECT_FALSE(Shown("Rifle Selection"));
    // One pistol and one rifle. Weapons left over from before the rebuild would make this four.
    EXPECT_EQ(engine->scene().FindObjectsOfType<WeaponController>().size(), 2u);

    // A save naming a pistol the list does not have builds none rather than reading past the list.
    Upgrades().pistolId = 5;
    player->SetWeapons();
    EXPECT_FALSE(player->pistolWeaponController);
    // The rifle is still owned here, yet it does not step in for the missing pistol: the hand
    // stays empty.
    EXPECT_FALSE(player->currentWeaponController);
}

TEST_F(WeaponsTest, ShotsComeTenOverTheFireRateApartCountedOnlyWhileAiming) {
    ZombieAt({0, 0, 5});
    std::vector<int> shots;
    int ammo = player->currentPistolAmmo;
    // The third shot ends the loop; the limit of 100 frames, 2 s, keeps a weapon that never fires
    // from hanging the test.
    for (int f = 0; f < 100 && shots.size() < 3; ++f) {
        engine->RunFrames(1);
        if (player->currentPistolAmmo != ammo) shots.push_back(f);
        ammo = player->currentPistolAmmo;
    }
    ASSERT_EQ(shots.size(), 3u);
    // Rate 20: 0.5 s at the earliest, 25 frames of 0.02 s (26 when the float sums fall short).
    for (size_t i = 1; i < shots.size(); ++i) {
        EXPECT_GE(shots[i] - shots[i - 1], 25);
        EXPECT_LE(shots[i] - shots[i - 1], 26);
    }
    EXPECT_EQ(TextOf("Pistol Ammo"), "5/8");
    const Trace::Json* shot = nullptr;
    // Runs to the end so the last shot logged wins. The pointer leads into the log vector, so it
    // must not be used once further frames can append to it.
    for (auto& [name, fields] : log)
        if (name == "shot") shot = &fields;
    ASSERT_TRUE(shot);
    EXPECT_EQ((*shot)["weaponType"], 0);
    EXPECT_EQ((*shot)["target"], "Dummy");
    EXPECT_TRUE(player->pistolWeaponController->bulletMuzzle->isPlaying());
    // The latest cartridge, thrown this frame: sideways by 2 and up by 1 to 2, in the weapon's frame.
    GameObject* shell = nullptr;
    for (GameObject* o : engine->scene().objects())
        if (o->name == "Cartridge" && !o->isDestroyed()) shell = o;
    ASSERT_TRUE(shell);
    // Taken while the cartridge still exists; the reference turns false on destruction, where the
    // raw pointer would dangle.
    Ref<GameObject> shellRef = shell;
    vec3 v = shell->GetComponent<Debris>()->velocity();
    EXPECT_NEAR(v.x, 2, 1e-3);
    EXPECT_GE(v.y, 1);
    EXPECT_LE(v.y, 2);

    // Lowered 10 frames after a shot: the rest of the wait (15 frames) is kept for the next aim.
    engine->RunFrames(10);
    ZombieAt({0, 0, 40});
    // Fifty frames outlast a whole interval of 25. If the timer also ran with the weapon lowered,
    // the next shot would come at once instead of after 15 frames or more.
    engine->RunFrames(50);
    EXPECT_FALSE(player->isAiming);
    EXPECT_FALSE(player->pistolWeaponController->bulletMuzzle->isPlaying());
    ZombieAt({0, 0, 5});
    ammo = player->currentPistolAmmo;
    int wait = FramesUntil([&] { return player->currentPistolAmmo != ammo; }, 40);
    EXPECT_GE(wait, 15);
    EXPECT_LE(wait, 17);

    // Cartridges clear themselves away after 5 seconds.
    engine->RunFor(5.1);
    // The zombie is still in reach, so newer cartridges may be lying about; the check therefore
    // follows this one rather than searching by name.
    EXPECT_FALSE(shellRef);
}

TEST_F(WeaponsTest, ShotsComeWithinHalfAFrameOfTheirTimeAtAnyFrameRate) {
    // The shipped weapons' rates at the frame rates of slow, common and fast phones.
    for (double fps : {30.0, 60.0, 144.0}) {
        for (float rate : {20.0f, 25.0f, 50.0f, 60.0f, 7.0f}) {
            const float dt = static_cast<float>(1 / fps);
            engine->fixedFrameTime = dt;
            WeaponController* pistol = player->pistolWeaponController.Get();
            pistol->weaponFireRate = rate;
            // Clears the wait left over from the previous rate, which would otherwise carry into
            // this case.
            pistol->fireRateTimer = 0;
            // Four shots from a full magazine of 8 leave 4, so the pistol cannot run dry in the
            // middle of a measurement.
            player->currentPistolAmmo = 8;
            ZombieAt({0, 0, 5});
            std::vector<int> shots;
            int ammo = player->currentPistolAmmo;
            for (int f = 0; f < 2000 && shots.size() < 4; ++f) {
                engine->RunFrames(1);
                if (player->currentPistolAmmo != ammo) shots.push_back(f);
                ammo = player->currentPistolAmmo;
            }
            ASSERT_EQ(shots.size(), 4u) << fps << " fps, rate " << rate;
            for (size_t i = 1; i < shots.size(); ++i) {
                const float apart = static_cast<float>(shots[i] - shots[i - 1]) * dt;
                // Shots can fall on whole frames only, so half a frame is the best bound. At 30
                // fps and rate 7 the ideal gap is 1.4286 s, or 42.86 frames; 43 frames last 1.4333
                // s, off by 0.005 s against the 0.0167 s allowed. The small extra term absorbs
                // float rounding.
                EXPECT_LE(std::abs(apart - 10 / rate), 0.5f * dt + 1e-5f)
                    << fps << " fps, rate " << rate << ": " << shots[i] - shots[i - 1] << " frames";
            }
            ZombieAt({0, 0, 40});
            engine->RunFrames(5);
        }
    }
}

TEST_F(WeaponsTest, AnEmptyWeaponInHandHandsOverToTheLoadedOne) {
    OwnRifle();
    WeaponController* rifle = player->rifleWeaponController.Get();
    ZombieAt({0, 0, 5});
    engine->RunFrames(60);
    // The holstered rifle points at the zombie too, yet only the weapon in hand fires.
    Transform& sight = rifle->aimSight->transform;
    RaycastHit hit;
    // This ray has to hit, or the rifle's untouched 18 rounds below would prove nothing.
    ASSERT_TRUE(Physics::Raycast(sight.position(), sight.forward(), hit, 30, 256));
    EXPECT_EQ(hit.gameObject->name, "Dummy");
    EXPECT_LT(player->currentPistolAmmo, 8);
    EXPECT_EQ(player->currenRifleAmmo, 18);

    player->currentPistolAmmo = 0;
    // Thirty frames are longer than one pistol interval of 25 or 26, so the hand-over has time to
    // happen even just after a shot.
    ASSERT_GT(FramesUntil([&] { return player->weaponType == WeaponType::Rifle; }, 30), 0);
    EXPECT_EQ(player->currentWeaponController.Get(), rifle);
    EXPECT_EQ(Mount(rifle)->name, "Hand");
    EXPECT_EQ(Mount(player->pistolWeaponController.Get())->name, "Pistol Holster");
    // The survivor goes on aiming through the exchange, so the rifle goes straight to the hand and
    // fires without a new approach.
    EXPECT_TRUE(player->isAiming);
    EXPECT_TRUE(Anim().GetBool("isRifle"));
    EXPECT_TRUE(Shown("Rifle Selection"));
    EXPECT_GT(FramesUntil([&] { return player->currenRifleAmmo < 18; }, 30), 0);
    EXPECT_EQ(player->currentPistolAmmo, 0);

    // Both dry: the weapon comes down and nothing switches back.
    player->currenRifleAmmo = 0;
    engine->RunFrames(30);
    EXPECT_FALSE(player->isAiming);
    EXPECT_EQ(player->weaponType, WeaponType::Rifle);
    EXPECT_EQ(Mount(rifle)->name, "Rifle Holster");
}

TEST_F(WeaponsTest, ARayThatMeetsNoZombieNeitherFiresNorSwitches) {
    OwnRifle();
    ZombieAt({0, 0, 5});
    // The crate at z 3 stands between the survivor and the zombie at z 5. The target search still
    // finds the zombie and keeps the weapon raised, but the sight's ray meets the crate first.
    Find("Crate")->transform.SetPosition({0, 1, 3});  // on the zombies' layer, without zombie behaviour
    // 1.2 s, more than two pistol intervals, so a shot would have shown.
    engine->RunFrames(60);
    EXPECT_TRUE(player->isAiming);
    EXPECT_EQ(player->currentPistolAmmo, 8);
    // An empty pistol beside a full rifle would normally hand over; the exchange, too, waits for
    // the ray to meet a zombie.
    player->currentPistolAmmo = 0;
    engine->RunFrames(30);
    EXPECT_EQ(player->weaponType, WeaponType::Pistol);
    EXPECT_EQ(player->currenRifleAmmo, 18);
}

TEST_F(WeaponsTest, TheModelEasesIntoEachPoseAndTheAuthoringCommandsStoreThem) {
    WeaponController* pistol = player->pistolWeaponController.Get();
    Transform& model = pistol->weapon->transform;
    ZombieAt({0, 0, 5});
    engine->RunFor(1.1);
    EXPECT_EQ(Mount(pistol)->name, "Hand");
    // Two movements are checked: the weapon's root settles at the origin of its mount, while the
    // model beneath it settles at the stored pose.
    EXPECT_LT(glm::length(pistol->transform().localPosition()), 1e-3f);
    EXPECT_LT(glm::length(model.localPosition() - pistol->aimingPosition), 1e-3f);
    ZombieAt({0, 0, 40});
    engine->RunFor(1.1);
    EXPECT_EQ(Mount(pistol)->name, "Pistol Holster");
    EXPECT_LT(glm::length(pistol->transform().localPosition()), 1e-3f);
    EXPECT_TRUE(math::NearlyEqual(pistol->transform().localRotation(), quat(1, 0, 0, 0), 1e-3f));
    EXPECT_LT(glm::length(model.localPosition() - pistol->holsterPosition), 1e-3f);

    // No frame runs between posing the model and storing the pose, since easing would pull the
    // model back toward the old pose first.
    model.SetLocalPosition({0.1f, 0.2f, 0.3f});
    model.SetLocalEulerAngles({0, 45, 0});
    pistol->SetAimingPositionAndRotation();
    EXPECT_EQ(pistol->aimingPosition, vec3(0.1f, 0.2f, 0.3f));
    EXPECT_TRUE(math::NearlyEqual(pistol->aimingRotation, math::FromEuler({0, 45, 0})));
    model.SetLocalPosition({0, -0.1f, 0});
    pistol->SetHoldingPositionAndRotation();
    EXPECT_EQ(pistol->holsterPosition, vec3(0, -0.1f, 0));
    // Storing the holster pose must leave the aiming pose stored before it untouched.
    EXPECT_EQ(pistol->aimingPosition, vec3(0.1f, 0.2f, 0.3f));
}

TEST_F(WeaponsTest, ALostGameStopsFiringRaisingLoweringAndSwitching) {
    // With a loaded rifle at hand, the refused switch below can be put down to the lost game and
    // not to a missing weapon.
    OwnRifle();
    ZombieAt({0, 0, 5});
    // Waits for a real shot first, so the steady count afterwards shows that firing stopped rather
    // than that it never began.
    ASSERT_GT(FramesUntil([&] { return player->currentPistolAmmo < 8; }, 60), 0);
    GameManager::instance->SetHasLost(true);
    int ammo = player->currentPistolAmmo;
    engine->RunFrames(60);
    EXPECT_EQ(player->currentPistolAmmo, ammo);
    player->WeaponHolst();
    EXPECT_TRUE(player->isAiming);
    player->SwitchWeapon();
    EXPECT_EQ(player->weaponType, WeaponType::Pistol);
    // Lowered by hand, because WeaponHolst has just been shown to do nothing; WeaponAim then has
    // something to raise and must refuse.
    player->isAiming = false;
    player->WeaponAim();
    EXPECT_FALSE(player->isAiming);
}

}  // namespace
}  // namespace camp::test
