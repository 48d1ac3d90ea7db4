// One zombie's behaviour (attack, death, reset, the way home, the ammunition rule) and the areas that
// spawn and revive roaming zombies.
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "core/GameManager.h"
#include "platform/physics/Collider.h"
#include "platform/scene/LevelFiles.h"
#include "presentation/MainCanvas.h"
#include "presentation/PopupController.h"
#include "zombies/ZombieFixture.h"

namespace camp::test {
namespace {

using ZombieTest = ZombieFixture;

bool InRange(float v, vec2 range) {
    return v >= range.x - 1e-4f && v <= range.y + 1e-4f;
}

TEST_F(ZombieTest, AZombieKilledDuringItsWindUpDoesNotStrikeAndAttacksNormallyAfterItsReset) {
    Animator& anim = *walker->ZombieAnimator();
    PlayerAt({9.2f, 0.02f, 0});  // 0.8 away: close enough to strike without stepping in
    engine->RunFrames(1);
    ASSERT_TRUE(walker->IsAttacking());
    EXPECT_EQ(anim.TriggerCount("attack"), 1);
    EXPECT_FLOAT_EQ(anim.GetLayerWeight(1), 1);

    RunFor(0.2);
    walker->GetShot(1000, walker->transform().position());
    RunFor(1.5);
    EXPECT_EQ(Count("playerHit"), 0);
    EXPECT_FALSE(walker->IsAttacking());
    EXPECT_FLOAT_EQ(anim.GetLayerWeight(1), 0);

    RunFor(3.6);
    ASSERT_FALSE(walker->gameObject().activeSelf());  // five seconds after death
    areaOne->ResetZombies();
    RunFor(0.3);
    ASSERT_TRUE(walker->isAlive);
    RunFor(0.6);
    EXPECT_EQ(Count("playerHit"), 1);
    EXPECT_EQ(anim.TriggerCount("attack"), 2);
}

TEST_F(ZombieTest, DamageBeyondHealthLeavesZeroKillsOnceAndPaysTheReward) {
    ProgressBar& bar = *walker->Bar()->healthProgressBar;
    vec3 at = walker->transform().position();
    walker->GetShot(30, at);
    EXPECT_FLOAT_EQ(walker->Health(), 70);
    EXPECT_NEAR(bar.target(), 0.7f, 1e-5);
    walker->GetShot(-20, at);  // never heals
    EXPECT_FLOAT_EQ(walker->Health(), 70);

    float currency = GameManager::instance->currency;
    walker->GetShot(250, at);
    EXPECT_EQ(walker->Health(), 0);
    EXPECT_FALSE(walker->isAlive);
    EXPECT_EQ(bar.target(), 0);  // the whole blow, stopped at empty
    EXPECT_EQ(walker->gameObject().tag(), "Untagged");
    EXPECT_EQ(walker->gameObject().layer(), 0);
    EXPECT_FALSE(walker->gameObject().GetComponent<CapsuleCollider>()->enabled());
    EXPECT_FALSE(walker->mapCanvas->activeSelf());
    EXPECT_EQ(walker->HealthBarObject()->transform.localScale(), vec3(0));
    EXPECT_EQ(walker->ZombieAnimator()->TriggerCount("die"), 1);
    ASSERT_TRUE(walker->KillPopUp());
    EXPECT_EQ(walker->KillPopUp()->transform.parent(), &MainCanvas::instance->popupPanel->transform);
    const Trace::Json& killed = log.back().second;
    EXPECT_EQ(log.back().first, "zombieKilled");
    EXPECT_EQ(killed["reward"], 5);
    EXPECT_EQ(killed["invader"], false);

    int hits = Count("zombieHit");
    walker->GetShot(10, at);  // the dead ignore shots
    EXPECT_EQ(Count("zombieHit"), hits);
    engine->RunFrames(1);
    EXPECT_FLOAT_EQ(GameManager::instance->currency, currency + 5);  // paid once, by the popup
    RunFor(2.1);
    EXPECT_FALSE(walker->KillPopUp());
    EXPECT_TRUE(walker->gameObject().activeSelf());
    RunFor(3);
    EXPECT_FALSE(walker->gameObject().activeSelf());
}

TEST_F(ZombieTest, ARoamingZombieChasesButWalksHomeWhenTheSurvivorIsInsideACamp) {
    Animator& anim = *walker->ZombieAnimator();
    vec3 home = walker->OriginalPosition();
    EXPECT_NEAR(glm::distance(home, vec3(10, 0.05f, 0)), 0, 1e-4);
    EXPECT_FALSE(anim.GetBool("isRunning"));
    PlayerAt({4, 0.02f, 0});  // 6 away, within its follow distance of 8
    RunFor(1);
    EXPECT_LT(walker->transform().position().x, 9);
    EXPECT_TRUE(anim.GetBool("isRunning"));

    player->isInsideCamp = true;
    RunFor(2);
    EXPECT_LT(glm::distance(walker->transform().position(), home), 0.5f);
    EXPECT_FALSE(anim.GetBool("isRunning"));
}

TEST_F(ZombieTest, AResetMovesTheZombieButNotItsHomePoint) {
    KillAndWaitForDisable(walker);
    areaOne->xPositionSpawn = {4, 4};  // revived 4 units off its home
    areaOne->ResetZombies();
    EXPECT_NEAR(walker->transform().position().x, 14, 1e-4);
    RunFor(0.3);
    ASSERT_TRUE(walker->isAlive);
    EXPECT_NEAR(walker->OriginalPosition().x, 10, 1e-4);
    RunFor(2.5);  // the survivor is 14 away, out of reach: it goes back
    EXPECT_LT(glm::distance(walker->transform().position(), walker->OriginalPosition()), 0.5f);
}

// The squared-distance bounds answer as the distance itself would, for every float about each bound.
TEST(ZombieShowRuleTest, TheSquaredBoundsAgreeWithTheDistanceForEveryFloatNearThem) {
    for (float bound : {25.0f, 10.0f}) {
        const float lo = bound * bound * 0.99f, hi = bound * bound * 1.01f;
        int disagreements = 0;
        for (float s = lo; s < hi; s = std::nextafter(s, hi)) {
            const bool rule =
                bound == 25 ? ZombieController::ModelShownAt(s) : ZombieController::BarShownAt(s);
            disagreements += rule != (std::sqrt(s) < bound);
        }
        EXPECT_EQ(disagreements, 0) << bound;
    }
}

// The target search answers as a scan of every target would: the nearest whose squared distance is below
// the bound and whose distance is below the radius, the first listed of equals (by creation, however the
// targets were re-tagged since), over scenes of targets on a lattice that puts many at equal distances,
// on the bounds and on the edges of the search's cells.
TEST(ZombieTargetSearchTest, AgreesWithAScanOfEveryTargetAtEqualsAndBounds) {
    auto scan = [](const Scene& scene, vec3 from, float maxSquared, float radius) {
        GameObject* result = nullptr;
        float best = maxSquared;
        for (GameObject* o : scene.TaggedObjects("Target")) {
            if (o->isDestroyed() || !o->activeInHierarchy()) continue;
            const vec3 d = o->transform.position() - from;
            const float s = glm::dot(d, d);
            if (s < best && std::sqrt(s) < radius) {
                result = o;
                best = s;
            }
        }
        return result;
    };
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        Scene scene;
        std::mt19937 rng(seed);
        auto lattice = [&](int n) { return float(std::uniform_int_distribution<int>(-n, n)(rng)); };
        std::vector<GameObject*> targets;
        for (int i = 0; i < 80; ++i) {
            targets.push_back(scene.CreateObject("t"));
            targets.back()->SetTag("Target");
            targets.back()->transform.SetPosition({2 * lattice(12), 0, 2 * lattice(12)});
        }
        // Re-tagged in another order than made: the grid's cells hold them in that order now.
        for (int i = 0; i < 80; i += 3) {
            targets[size_t(i)]->SetTag("Untagged");
            targets[size_t(i)]->SetTag("Target");
        }
        for (int q = 0; q < 400; ++q) {
            const vec3 from{2 * lattice(12), 0, 2 * lattice(12)};
            const float maxSquared = q % 2 ? 100 : 4 * lattice(20) * lattice(20);
            const float radius = q % 3 ? 2 * lattice(8) : lattice(15) + 0.5f;
            ASSERT_EQ(ZombieController::FindNearestTarget(scene, from, maxSquared, radius),
                      scan(scene, from, maxSquared, radius))
                << seed << " " << q;
            if (q % 40 == 0) targets[size_t(q / 5)]->SetActive(false);
        }
    }
}

// The model shows within 25 and the bar within 10, followed from frame to frame as the survivor jumps
// about (the survivor's position is kept through the late frame, so a stale one would show here).
TEST_F(ZombieTest, ModelAndBarShowByTheSurvivorsDistanceAsTheSurvivorJumpsAbout) {
    struct Step {
        float away;
        bool model, bar;
    };
    const Step steps[] = {{30, false, false}, {20, true, false},  {5, true, true}, {20, true, false},
                          {3, true, true},    {40, false, false}, {9, true, true}};
    for (const Step& step : steps) {
        vec3 at = walker->transform().position();
        PlayerAt({at.x - step.away, 0.02f, at.z});
        engine->RunFrames(1);
        EXPECT_EQ(walker->ZombieObject()->activeSelf(), step.model) << step.away;
        EXPECT_EQ(walker->HealthBarObject()->activeSelf(), step.bar) << step.away;
    }
}

// Idle at home and out of the survivor's reach, a zombie rests, hidden far away or shown nearer;
// whatever would make it act wakes it in time to act in the same frame as it would have without the rest.
TEST_F(ZombieTest, AnIdleZombieOutOfTheSurvivorsReachRestsAndWakesForWhatWouldMakeItAct) {
    const vec3 home = walker->OriginalPosition();
    struct Cause {
        const char* name;
        float restsAt;  // the survivor's distance while it rests
        std::function<void()> act;
        std::function<void()> check;
    };
    const Cause causes[] = {
        {"the survivor comes within its follow distance", 40, [&] { PlayerAt(home - vec3(6, 0, 0)); },
         [&] { EXPECT_LT(walker->transform().position().x, home.x); }},  // its first step, this frame
        {"the survivor comes within sight of its model", 40, [&] { PlayerAt(home - vec3(24, 0, 0)); },
         [&] { EXPECT_TRUE(walker->ZombieObject()->activeSelf()); }},
        {"the survivor comes within sight of its bar", 15, [&] { PlayerAt(home - vec3(9, 0, 0)); },
         [&] { EXPECT_TRUE(walker->HealthBarObject()->activeSelf()); }},
        {"the survivor goes out of sight of its model", 15, [&] { PlayerAt(home - vec3(26, 0, 0)); },
         [&] { EXPECT_FALSE(walker->ZombieObject()->activeSelf()); }},
        {"it is shot", 40,
         [&] {
             walker->GetShot(1, home);
             EXPECT_FALSE(walker->resting());  // awake at once; out of reach still, it rests again
         },
         [&] { EXPECT_LT(walker->Health(), walker->zombieData->health); }},
        {"it is moved off its home point", 40, [&] { walker->transform().SetPosition(home + vec3(0, 0, 3)); },
         [&] { EXPECT_LT(walker->transform().position().z, home.z + 3); }},  // walking back
    };
    for (const Cause& cause : causes) {
        SCOPED_TRACE(cause.name);
        PlayerAt(home - vec3(cause.restsAt, 0, 0));
        RunFor(3);  // home again, if it was not
        ASSERT_TRUE(walker->resting());
        EXPECT_EQ(walker->ZombieObject()->activeSelf(), cause.restsAt < 25);
        cause.act();
        engine->RunFrames(1);
        cause.check();
    }
    // Chasing, walking home or with its bar shown, it never rests.
    PlayerAt(home - vec3(6, 0, 0));
    engine->RunFrames(5);
    EXPECT_FALSE(walker->resting());
}

TEST(ZombieAmmoRuleTest, ThirtySixOfTheHundredAndOneDrawsDropOnceTheTutorialIsOver) {
    int after = 0, before = 0;
    for (int draw = 0; draw <= 100; ++draw) {
        after += ZombieController::DropsAmmo(true, draw);
        before += ZombieController::DropsAmmo(false, draw);
    }
    EXPECT_EQ(after, 36);
    EXPECT_EQ(before, 0);
    EXPECT_TRUE(ZombieController::DropsAmmo(true, 35));
    EXPECT_FALSE(ZombieController::DropsAmmo(true, 36));
}

TEST_F(ZombieTest, RoamingKillsDropAmmunitionOnlyAfterTheTutorialAndInvaderKillsNever) {
    auto killAll = [&](std::vector<Ref<ZombieController>>& list) {
        for (auto& z : list) z->GetShot(10000, z->transform().position());
    };
    killAll(areaMany->zombiesSpawned);
    EXPECT_EQ(CountNamed("Zombie Ammo Drop"), 0);

    SaveManager::instance->activeSave.playerSaveData->isStartingTutorialFinished = true;
    RunFor(5.1);
    areaMany->ResetZombies();
    RunFor(0.3);
    killAll(areaMany->zombiesSpawned);
    int drops = CountNamed("Zombie Ammo Drop");
    EXPECT_GT(drops, 0);
    EXPECT_LT(drops, 12);

    door->DoorState(false);
    ASSERT_EQ(LevelManager::instance->invadersAmount, 3);
    RunFor(0.3);
    killAll(door->zombiesSpawned);
    EXPECT_EQ(CountNamed("Zombie Ammo Drop"), drops);
    EXPECT_EQ(LevelManager::instance->invadersAmount, 0);
    EXPECT_EQ(log.back().second["invader"], true);
}

TEST_F(ZombieTest, SpawnZombiesFillsTheAreaWithinItsRangesAndReplacesAnEarlierFill) {
    auto check = [&] {
        ASSERT_EQ(areaMany->zombiesSpawned.size(), 12u);
        EXPECT_EQ(areaMany->transform().childCount(), 12);
        int walkers = 0;
        for (auto& ref : areaMany->zombiesSpawned) {
            ZombieController* z = ref.Get();
            ASSERT_TRUE(z);
            Transform& t = z->transform();
            EXPECT_EQ(t.parent(), &areaMany->transform());
            EXPECT_TRUE(InRange(t.localPosition().x, areaMany->xPositionSpawn)) << t.localPosition().x;
            EXPECT_TRUE(InRange(t.localPosition().z, areaMany->zPositionSpawn)) << t.localPosition().z;
            EXPECT_FLOAT_EQ(t.localPosition().y, 0.05f);  // the template's height
            vec3 e = t.localEulerAngles();
            EXPECT_NEAR(std::remainder(e.x, 360.0f), 0, 1e-3);
            EXPECT_NEAR(std::remainder(e.z, 360.0f), 0, 1e-3);
            EXPECT_NEAR(e.y, std::round(e.y), 1e-2);  // whole degrees
            EXPECT_FALSE(z->isInvadingZombie);
            walkers += z->zombieData.name == "ZombiesWalker";
        }
        // Levels [0, 1, 1]: both archetypes turn up.
        EXPECT_GT(walkers, 0);
        EXPECT_LT(walkers, 12);
    };
    check();
    Transform& panel = MainCanvas::instance->healthPanel->transform;
    int bars = panel.childCount();

    areaMany->SpawnZombies();
    check();
    engine->RunFrames(2);
    EXPECT_EQ(panel.childCount(), bars);  // the old zombies took their health bars with them
}

TEST_F(ZombieTest, ResetZombiesRevivesOnlyTheDeactivatedOnesWithinTheRanges) {
    auto& zs = areaMany->zombiesSpawned;
    zs[0]->GetShot(10000, {});
    zs[1]->GetShot(10000, {});
    RunFor(5.1);
    zs[2]->GetShot(10000, {});  // dead for less than 5 s at the reset: still active, so skipped
    vec3 third = zs[2]->transform().localPosition();
    vec3 fourth = zs[3]->transform().localPosition();
    quat firstTurn = zs[0]->transform().localRotation();

    areaMany->ResetZombies();
    for (int i : {0, 1}) {
        Transform& t = zs[i]->transform();
        EXPECT_TRUE(zs[i]->gameObject().activeSelf());
        EXPECT_TRUE(InRange(t.localPosition().x, areaMany->xPositionSpawn));
        EXPECT_TRUE(InRange(t.localPosition().z, areaMany->zPositionSpawn));
        EXPECT_FLOAT_EQ(t.localPosition().y, 0.05f);
    }
    EXPECT_TRUE(math::NearlyEqual(zs[0]->transform().localRotation(), firstTurn));
    EXPECT_EQ(zs[2]->transform().localPosition(), third);
    EXPECT_EQ(zs[3]->transform().localPosition(), fourth);
    EXPECT_FALSE(zs[0]->isAlive);  // alive only 0.25 s later

    RunFor(0.3);
    EXPECT_TRUE(zs[0]->isAlive);
    EXPECT_EQ(zs[0]->gameObject().tag(), "Target");
    EXPECT_EQ(zs[0]->gameObject().layer(), 8);
    EXPECT_FLOAT_EQ(zs[0]->Health(), 100 * (zs[0]->zombieData.name == "ZombiesWalker") +
                                         60 * (zs[0]->zombieData.name == "ZombiesRunner"));
    EXPECT_EQ(zs[0]->HealthBarObject()->transform.localScale(), vec3(1));
    EXPECT_TRUE(zs[0]->gameObject().GetComponent<CapsuleCollider>()->enabled());
    EXPECT_FALSE(zs[2]->isAlive);
    RunFor(5);
    EXPECT_FALSE(zs[2]->gameObject().activeSelf());  // back only with the next reset
}

GameObject* ById(Scene& scene, const std::string& id) {
    for (GameObject* o : scene.objects())
        if (o->id == id) return o;
    return nullptr;
}

TEST_F(ZombieTest, TheAuthoringCommandsRunOnAStagedLevelAndAreWrittenBack) {
    LevelFiles::Staged staged = engine->levels().Stage("Zombies");
    Scene& scene = *staged.scene;
    GameObject* area = ById(scene, "area_many");
    GameObject* doorObject = ById(scene, "door");
    area->GetComponent<ZombieAreaController>()->SpawnZombies();
    auto* d = doorObject->GetComponent<InvasionDoorController>();
    d->SpawnZombies();
    d->SpawnZombies();  // again: the earlier invaders go at once
    ById(scene, "plank_0")->transform.SetLocalPosition({1, 2, 3});
    d->SetPlanksTransforms();
    EXPECT_EQ(d->fencePlanksPosition.size(), 6u);
    EXPECT_EQ(d->fencePlanksPosition[0], vec3(1, 2, 3));

    LevelFiles::Json out = engine->levels().Write(scene);
    const LevelFiles::Json* areaJson = nullptr;
    const LevelFiles::Json* doorJson = nullptr;
    for (auto& o : out["objects"]) {
        if (o["id"] == "area_many") areaJson = &o;
        if (o["id"] == "door") doorJson = &o;
    }
    ASSERT_TRUE(areaJson && doorJson);
    ASSERT_EQ((*areaJson)["children"].size(), 12u);
    const auto& first = (*areaJson)["children"][0];
    std::string data = first["components"][1]["zombieData"];
    EXPECT_TRUE(data == "data:ZombiesWalker" || data == "data:ZombiesRunner") << data;
    EXPECT_EQ((*areaJson)["components"][0]["zombiesSpawned"][0], first["id"]);

    const auto& children = (*doorJson)["children"];
    ASSERT_EQ(children.size(), 1u + 6u + 3u);  // the leaf, the planks, the second fill's invaders
    const auto& invader = children[7];
    EXPECT_EQ(invader["active"], false);
    EXPECT_EQ(invader["components"][1]["isInvadingZombie"], true);
    const auto& agent = invader["components"][2];
    EXPECT_EQ(agent["type"], "NavMeshAgent");
    EXPECT_EQ(agent["enabled"], false);
    EXPECT_EQ(agent["speed"], 1);
    EXPECT_NEAR(invader["rotation"][1].get<float>(), 180, 1e-3);
}

TEST_F(ZombieTest, SpawnZombiesNamesTheListThatCannotMakeAZombie) {
    struct Case {
        std::vector<int> levels;
        bool withTemplate;
        std::string mentions;
    };
    const Case cases[] = {
        {{}, true, "'zombiesLevels': empty"},
        {{0, 2}, true, "'zombiesLevels[1]'"},
        {{0}, false, "'zombieTemplate': missing"},
    };
    for (const Case& c : cases) {
        areaOne->zombiesLevels = c.levels;
        Ref<GameObject> keep = areaOne->zombieTemplate;
        if (!c.withTemplate) areaOne->zombieTemplate = nullptr;
        try {
            areaOne->SpawnZombies();
            ADD_FAILURE() << "no error for " << c.mentions;
        } catch (const LevelError& e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("area_one"), std::string::npos) << e.what();
        }
        areaOne->zombieTemplate = keep;
        EXPECT_EQ(areaOne->zombiesSpawned.size(), 1u);  // nothing was destroyed
    }
}

}  // namespace
}  // namespace camp::test
