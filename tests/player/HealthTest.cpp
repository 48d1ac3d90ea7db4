// The survivor's health and ammunition: hits and death, healing steps, the shortage rule and the reload,
// the ammunition pickup, and the heal and ammunition zones.
#include <functional>

#include "platform/animation/Animator.h"
#include "platform/audio/Sound.h"
#include "player/SurvivorFixture.h"
#include "presentation/MainCanvas.h"
#include "progression/DroneController.h"

namespace camp::test {
namespace {

class HealthTest : public SurvivorFixture {
protected:
    AnimationClipPlayer& Outline() { return *MainCanvas::instance->healthOutlineAnimation; }
    int Feedbacks() {
        int n = 0;
        for (FeedbackPlayer* f : engine->scene().FindObjectsOfType<FeedbackPlayer>()) n += f->timesPlayed();
        return n;
    }
    void Hit(float damage) {
        player->StartGettingDamage(damage);
        engine->RunFor(1.02);  // past the hit reaction
    }
    GameObject* SpawnPickup(vec3 at) {
        return engine->scene().Instantiate(*engine->levels().Template("WeaponsAmmoDrop"), at,
                                           quat(1, 0, 0, 0));
    }
    void PutSurvivorAt(vec3 at) { player->transform().SetPosition(at); }
};

TEST_F(HealthTest, HitsLowerHealthAndTheOneThatEmptiesItLosesTheGame) {
    ASSERT_EQ(player->TotalHealth(), 100);
    player->StartGettingDamage(70);
    EXPECT_EQ(player->Health(), 30);
    EXPECT_TRUE(player->isDamaged);
    EXPECT_EQ(Anim().GetLayerWeight(1), 1);
    EXPECT_EQ(Anim().TriggerCount("damage"), 1);
    EXPECT_NEAR(BarTarget(), 0.3f, 1e-5);
    EXPECT_EQ(Feedbacks(), 2);                                          // camera shake and screen pulse
    EXPECT_FALSE(Outline().IsPlaying("Heart Beat Outline Animation"));  // 30 is above a quarter
    engine->RunFor(0.96);
    EXPECT_TRUE(player->isDamaged);
    engine->RunFor(0.06);
    EXPECT_FALSE(player->isDamaged);
    EXPECT_EQ(Anim().GetLayerWeight(1), 0);

    Hit(10);
    EXPECT_EQ(player->Health(), 20);
    EXPECT_TRUE(Outline().IsPlaying("Heart Beat Outline Animation"));
    Hit(15);
    EXPECT_EQ(player->Health(), 5);

    player->StartGettingDamage(8);
    EXPECT_EQ(player->Health(), 0);
    EXPECT_EQ(BarTarget(), 0);  // 0.05 less 0.08, stopped at empty
    EXPECT_TRUE(GameManager::instance->HasLost());
    EXPECT_FALSE(InputEnabled());
    EXPECT_EQ(Anim().TriggerCount("die"), 1);
    EXPECT_EQ(Anim().TriggerCount("damage"), 3);
    EXPECT_FALSE(Outline().IsPlaying("Heart Beat Outline Animation"));
    EXPECT_EQ(Count("died"), 1);
    engine->RunFor(2);
    EXPECT_TRUE(player->isDamaged);  // for good: no weapon fires after death

    int hits = Count("playerHit");
    player->StartGettingDamage(5);
    EXPECT_EQ(Count("playerHit"), hits);
    EXPECT_EQ(player->Health(), 0);
}

TEST_F(HealthTest, HealingTakesHalfAPointEveryFortiethOfASecondAndOvershootsOnTheLastStep) {
    engine->fixedFrameTime = 0.025f;  // one heal step a frame
    struct Case {
        float damage;
        int steps;
        float healed;
    };
    const Case cases[] = {{40, 80, 100}, {0.2f, 1, 100.3f}};
    for (const Case& c : cases) {
        Hit(c.damage);
        player->StartHealPlayer();
        EXPECT_FALSE(InputEnabled());
        EXPECT_EQ(Anim().GetLayerWeight(2), 1);
        EXPECT_TRUE(Outline().IsPlaying("Healing Outline Animation"));
        int steps = 0, lastStep = 0, frame = 0;
        float h = player->Health() - 0.5f;  // the first step came at once
        while (!InputEnabled() && frame < 400) {
            if (player->Health() != h) ++steps, lastStep = frame, h = player->Health();
            engine->RunFrames(1);
            ++frame;
        }
        EXPECT_EQ(steps, c.steps) << c.damage;
        EXPECT_NEAR(player->Health(), c.healed, 1e-3) << c.damage;
        EXPECT_EQ(lastStep, c.steps - 1) << c.damage;  // one step a frame
        // The controls come back a second after the step that filled it (and its own wait).
        EXPECT_NEAR((frame - lastStep) * 0.025, 1.025, 0.03) << c.damage;
        EXPECT_EQ(Anim().GetLayerWeight(2), 1);
        engine->RunFor(1.01);
        EXPECT_EQ(Anim().GetLayerWeight(2), 0);
        EXPECT_NEAR(BarTarget(), 1, 1e-5);
    }
    EXPECT_EQ(Count("healed"), 2);
    EXPECT_TRUE(Find("Sparkle"));  // the heal effect, on the survivor

    player->StartHealPlayer();  // already full
    EXPECT_TRUE(InputEnabled());
}

TEST_F(HealthTest, HealingKeepsItsRateAtAnyFrameRate) {
    for (int fps : {30, 60, 144}) {
        const double frame = 1.0 / fps;
        engine->fixedFrameTime = static_cast<float>(frame);
        Hit(player->Health() - 60);
        engine->RunFor(2.5);  // the controls are back from any earlier heal
        ASSERT_EQ(player->Health(), 60) << fps;
        const int healedBefore = Count("healed");
        const double start = Time::time();
        player->StartHealPlayer();
        double full = -1, ended = -1;
        for (int i = 0; i < 4 * fps && ended < 0; ++i) {
            engine->RunFrames(1);
            if (full < 0 && player->Health() >= 100) full = Time::time() - start;
            if (Count("healed") > healedBefore) ended = Time::time() - start;
        }
        // 80 steps of 0.025 s: the last comes at 1.975 s and the steps end at 2 s, each on the first frame
        // at or after its time.
        EXPECT_NEAR(player->Health(), 100, 1e-4) << fps;
        EXPECT_GE(full, 1.975 - 1e-6) << fps;
        EXPECT_LT(full, 1.975 + frame) << fps;
        EXPECT_GE(ended, 2.0 - 1e-6) << fps;
        EXPECT_LT(ended, 2.0 + frame) << fps;
    }
}

TEST_F(HealthTest, HealingAndReloadingHumWhileTheyLastAndFallSilentIfCutShort) {
    SoundRecorder& heard = Sound::DefaultRecorder();
    heard.Clear();
    Hit(10);
    player->StartHealPlayer();
    EXPECT_EQ(heard.Loops(), std::vector<std::string>{"healLoop"});
    engine->RunFor(1);
    EXPECT_TRUE(heard.Loops().empty());  // full again: the hum stops with the last step

    Hit(10);
    player->StartHealPlayer();
    player->gameObject().SetActive(false);  // the routine ends early
    EXPECT_TRUE(heard.Loops().empty());
    player->gameObject().SetActive(true);

    player->currentPistolAmmo = 0;
    player->StartReloadingAmmo();
    EXPECT_EQ(heard.Loops(), std::vector<std::string>{"reloadLoop"});
    engine->RunFor(1.6);
    EXPECT_TRUE(heard.Loops().empty());
}

// The pause stops game time under the overlay: the hums of what it stops fall silent with it and carry on
// when play resumes, and the heal or reload still ends as it would have.
TEST_F(HealthTest, HumsFallSilentWhilePausedAndCarryOnAfterTheResume) {
    SoundRecorder& heard = Sound::DefaultRecorder();
    struct Case {
        const char* loop;
        std::function<void()> start;
        double lasts;  // game time the hum sounds for
    };
    const Case cases[] = {
        {"healLoop",
         [&] {
             Hit(10);
             player->StartHealPlayer();
         },
         0.45},  // 10 health: 0.5 s
        {"reloadLoop",
         [&] {
             player->currentPistolAmmo = 0;
             player->StartReloadingAmmo();
         },
         1.45},  // 1.5 s
    };
    for (const Case& c : cases) {
        heard.Clear();
        c.start();
        engine->RunFor(0.1);
        ASSERT_EQ(heard.SoundingLoops(), std::vector<std::string>{c.loop});
        GameManager::instance->PauseFunction();
        engine->RunFrames(1);
        EXPECT_TRUE(heard.SoundingLoops().empty()) << c.loop;
        engine->RunFor(3);  // however long the pause, the hum waits
        EXPECT_EQ(heard.Loops(), std::vector<std::string>{c.loop});
        EXPECT_TRUE(heard.SoundingLoops().empty()) << c.loop;
        GameManager::instance->ResumeFunction();
        engine->RunFrames(1);
        EXPECT_EQ(heard.SoundingLoops(), std::vector<std::string>{c.loop});
        engine->RunFor(c.lasts);
        EXPECT_TRUE(heard.Loops().empty()) << c.loop;
        engine->RunFor(3);  // past the lock that follows
    }
}

TEST_F(HealthTest, TheShortageRuleCountsOwnedWeaponsAndTheDroneOnlyWhenAsked) {
    struct Case {
        int pistol, rifleLevel, rifle, droneLevel, drone;
        bool withDrone, withoutDrone;
    };
    const Case cases[] = {
        {8, 0, 0, 0, 0, false, false},    // full pistol, nothing else owned
        {7, 0, 0, 0, 0, true, true},      // one bullet short
        {8, 1, 17, 0, 0, true, true},     // an owned rifle short
        {8, 0, 3, 0, 0, false, false},    // a rifle not owned does not count
        {8, 1, 18, 1, 15, true, false},   // an owned drone short
        {8, 1, 18, 1, 16, false, false},  // everything full
    };
    for (const Case& c : cases) {
        player->currentPistolAmmo = c.pistol;
        Upgrades().rifleLevel = c.rifleLevel;
        player->currenRifleAmmo = c.rifle;
        Upgrades().droneLevel = c.droneLevel;
        DroneController::instance->droneAmmo = c.drone;
        EXPECT_EQ(player->IsShortOfAmmo(), c.withDrone) << c.pistol << " " << c.rifle << " " << c.drone;
        EXPECT_EQ(player->IsShortOfAmmo(false), c.withoutDrone)
            << c.pistol << " " << c.rifle << " " << c.drone;
    }
}

TEST_F(HealthTest, AReloadStartsOnlyWhenShortAndFillsEveryOwnedWeaponMidway) {
    player->StartReloadingAmmo();  // nothing short
    EXPECT_EQ(Anim().TriggerCount("reload"), 0);
    EXPECT_TRUE(InputEnabled());

    // No rifle owned: its count and text are left alone.
    player->currentPistolAmmo = 2;
    player->currenRifleAmmo = 3;
    player->StartReloadingAmmo();
    engine->RunFor(3.02);
    EXPECT_EQ(player->currentPistolAmmo, 8);
    EXPECT_EQ(player->currenRifleAmmo, 3);
    EXPECT_EQ(TextOf("Pistol Ammo"), "8/8");

    Upgrades().rifleLevel = 1;
    player->SetWeapons();
    player->currenRifleAmmo = 3;
    player->StartReloadingAmmo();
    EXPECT_FALSE(InputEnabled());
    EXPECT_EQ(Anim().TriggerCount("reload"), 2);
    engine->RunFor(1.46);
    EXPECT_EQ(player->currenRifleAmmo, 3);
    engine->RunFor(0.06);
    EXPECT_EQ(player->currenRifleAmmo, 18);
    EXPECT_EQ(player->currentPistolAmmo, 8);
    EXPECT_EQ(TextOf("Rifle Ammo"), "18/18");
    EXPECT_EQ(Count("reloaded"), 2);
    EXPECT_FALSE(InputEnabled());
    engine->RunFor(1.5);
    EXPECT_TRUE(InputEnabled());
}

TEST_F(HealthTest, APickupFliesToAShortSurvivorAfterASecondAndRefillsOnContact) {
    player->currentPistolAmmo = 2;
    GameObject* drop = SpawnPickup({3, 0.5f, 0});
    Ref<GameObject> dropRef = drop;
    engine->RunFor(0.9);
    EXPECT_EQ(drop->transform.position(), vec3(3, 0.5f, 0));  // a second on the ground first
    engine->RunFor(1);
    EXPECT_FALSE(dropRef);
    EXPECT_EQ(player->currentPistolAmmo, 8);
    EXPECT_EQ(Count("ammoPickedUp"), 1);
    GameObject* sparkle = Find("Sparkle");
    ASSERT_TRUE(sparkle);
    EXPECT_EQ(sparkle->transform.parent(), &player->transform());

    // Weapons full, drone short: it is not drawn in, but walking into it takes it.
    Upgrades().droneLevel = 1;
    DroneController::instance->droneAmmo = 3;
    Ref<GameObject> idle = SpawnPickup({3, 0.5f, 0});
    engine->RunFor(2);
    ASSERT_TRUE(idle);
    EXPECT_EQ(idle->transform.position(), vec3(3, 0.5f, 0));
    PutSurvivorAt({3, 0.02f, 0});
    engine->RunFrames(3);
    EXPECT_FALSE(idle);
    EXPECT_EQ(Count("ammoPickedUp"), 2);

    // Nothing short at all: touched or not, it stays, for ten seconds.
    DroneController::instance->droneAmmo = 16;
    Ref<GameObject> spare = SpawnPickup({3, 0.5f, 0});
    engine->RunFor(2);
    EXPECT_TRUE(spare);
    engine->RunFor(8.1);
    EXPECT_FALSE(spare);
    EXPECT_EQ(Count("ammoPickedUp"), 2);
}

TEST_F(HealthTest, EachZoneTakesTheSurvivorToItsStandPointOncePerStay) {
    struct Case {
        const char* zone;
        vec3 inside, stand, facing;
        const char* trigger;
        std::function<void()> makeNeedy;
    };
    const Case cases[] = {
        {"Heal Area", {19, 0.02f, -1}, {21, 0.02f, 1}, {1, 0, 0}, "heal", [&] { Hit(10); }},
        {"Ammo Area",
         {-19, 0.02f, 1},
         {-21, 0.02f, -1},
         {-1, 0, 0},
         "reload",
         [&] { player->currentPistolAmmo = 3; }},
    };
    for (const Case& c : cases) {
        c.makeNeedy();
        PutSurvivorAt(c.inside);
        engine->RunFor(0.3);
        vec3 at = player->transform().position();
        EXPECT_NEAR(at.x, c.stand.x, 1e-2) << c.zone;
        EXPECT_NEAR(at.z, c.stand.z, 1e-2) << c.zone;
        vec3 facing = player->characterHolderObject()->transform.forward();
        EXPECT_NEAR(glm::dot(facing, c.facing), 1, 1e-3) << c.zone;
        EXPECT_EQ(Anim().TriggerCount(c.trigger), 1) << c.zone;
        EXPECT_FALSE(InputEnabled()) << c.zone;

        // Standing elsewhere in the zone: no second pull, no second start.
        PutSurvivorAt(c.inside);
        engine->RunFor(1);
        EXPECT_NEAR(player->transform().position().x, c.inside.x, 1e-2) << c.zone;
        EXPECT_EQ(Anim().TriggerCount(c.trigger), 1) << c.zone;

        // Out and back in re-arms it; with nothing needed, only the pull happens.
        engine->RunFor(4);
        ASSERT_TRUE(InputEnabled()) << c.zone;
        PutSurvivorAt({0, 0.02f, 0});
        engine->RunFrames(3);
        PutSurvivorAt(c.inside);
        engine->RunFor(0.3);
        EXPECT_NEAR(player->transform().position().x, c.stand.x, 1e-2) << c.zone;
        EXPECT_EQ(Anim().TriggerCount(c.trigger), 1) << c.zone;
        EXPECT_TRUE(InputEnabled()) << c.zone;
        c.makeNeedy();
        PutSurvivorAt({0, 0.02f, 0});
        engine->RunFrames(3);
        PutSurvivorAt(c.inside);
        engine->RunFrames(3);
        EXPECT_EQ(Anim().TriggerCount(c.trigger), 2) << c.zone;
        engine->RunFor(4);
        PutSurvivorAt({0, 0.02f, 0});
        engine->RunFrames(3);
    }
}

}  // namespace
}  // namespace camp::test
