// The autopilot on the shipped level with the developer aids off: it earns by kills alone and opens the
// first fence, acts only through touches and taps, steers at full speed, plays the same run for the same
// seed, and in the window's demo gives the controls back at the person's first touch. And the balance
// figures of a run's report.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "autopilot/Autopilot.h"
#include "autopilot/RunReport.h"
#include "camps/LevelManager.h"
#include "core/GameManager.h"
#include "core/Simulation.h"
#include "platform/io/Storage.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Scene.h"
#include "player/PlayerController.h"
#include "zombies/ZombieController.h"

namespace camp {
namespace {

namespace fs = std::filesystem;

TEST(ShownAmount, ReadsTheHudsFormsAndRefusesWords) {
    struct Case {
        const char* text;
        std::optional<float> amount;
    };
    const Case cases[] = {
        {"150", 150.0f},   {"0", 0.0f},         {"1.2K", 1200.0f}, {"1,2K", 1200.0f},
        {"12.5K", 12500.0f}, {"3.0M", 3e6f},    {"Lv Max", std::nullopt}, {"Locked", std::nullopt},
        {"", std::nullopt}, {"Camp Max", std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<float> got = sight::ParseShownAmount(c.text);
        ASSERT_EQ(got.has_value(), c.amount.has_value()) << c.text;
        if (got) {
            EXPECT_FLOAT_EQ(*got, *c.amount) << c.text;
        }
    }
}

// A full disk fails every save: the report counts the failures beside the other save problems.
TEST(RunReportTest, FailedSavesAreCountedInTheSaveProblems) {
    RunReport report;
    report.Hear(1, "saveWritten", {{"file", "player.save"}});
    report.Hear(2, "saveKeptAside", {{"reason", "it has no playerUpgradesData"}});
    for (int i = 0; i < 3; ++i) report.Hear(3, "saveFailed", {{"reason", "disk full"}});
    report.Hear(4, "saveFailed", {{"reason", "folder gone"}});
    EXPECT_EQ(report.ToJson(1, 5)["saveProblems"],
              RunReport::Json::array({"saveKeptAside: it has no playerUpgradesData",
                                      "saveFailed: disk full (3 times)", "saveFailed: folder gone"}));
}

class AutopilotRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("camp-autopilot-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
    }
    void TearDown() override {
        sim.reset();
        storage::SetDataDirOverride("");
        fs::remove_all(dir);
    }
    // A new game on its own save folder; the shipped level as players get it.
    void Begin(const std::string& run, std::uint64_t seed, int width = 720, int height = 1560,
               double frameTime = 1.0 / 60.0) {
        sim.reset();
        fs::create_directories(dir / run);
        SimOptions o;
        o.screenWidth = width;
        o.screenHeight = height;
        o.seed = seed;
        o.dataDir = (dir / run).string();
        o.seconds = 3600;
        o.frameTime = frameTime;
        sim = std::make_unique<Simulation>(o);
        report = RunReport();
        sim->SetEventHook([this](const std::string& name, const Simulation::Json& fields) {
            report.Hear(sim->clock(), name, fields);
        });
        sim->Start();
    }
    std::unique_ptr<Simulation> sim;
    RunReport report;
    fs::path dir;
};

TEST_F(AutopilotRun, EarnsByKillsAndOpensTheFirstFenceThroughTouchesAndTapsAlone) {
    std::vector<std::vector<TimelineEntry>> timelines;
    for (const char* run : {"a", "b"}) {
        Begin(run, 7);
        TimelineHands hands(*sim);
        Autopilot pilot(hands, 7);
        sim->SetFrameHook([&] { pilot.Tick(sim->clock()); });
        while (sim->clock() < 200 && !report.ToJson(7, 0)["milestones"]["fence0Open"].is_number())
            sim->Run(1);
        const Simulation::Json r = report.ToJson(7, sim->clock());
        ASSERT_TRUE(r["milestones"]["fence0Open"].is_number()) << r.dump(2);
        EXPECT_TRUE(r["milestones"]["firstKill"].is_number());
        EXPECT_TRUE(r["milestones"]["firstReload"].is_number());
        EXPECT_GE(r["currencyEarned"].get<double>(), 150.0);
        EXPECT_FALSE(GameManager::instance->isTesting);
        for (const TimelineEntry& e : sim->timeline())
            EXPECT_NE(e.kind, TimelineEntry::Kind::Key) << "a key at " << e.t;
        timelines.push_back(sim->timeline());
    }
    // Same seed, same run: every touch and tap at the same moment and place.
    ASSERT_EQ(timelines[0].size(), timelines[1].size());
    for (size_t i = 0; i < timelines[0].size(); ++i) {
        const TimelineEntry &a = timelines[0][i], &b = timelines[1][i];
        ASSERT_TRUE(a.t == b.t && a.kind == b.kind && a.key == b.key && a.position == b.position)
            << "entry " << i << " at " << a.t << " / " << b.t;
    }
}

// The autopilot pushes beside a loaded timeline (the soak's pauses): what it pushes now must not wait
// behind the file's later entries.
TEST_F(AutopilotRun, PushedInputLandsBeforeLaterEntriesOfALoadedTimeline) {
    Begin("push", 1);
    std::vector<std::pair<double, std::string>> missed;
    sim->SetEventHook([&](const std::string& name, const Simulation::Json& fields) {
        if (name == "tapMissed") missed.push_back({sim->clock(), fields["object"].get<std::string>()});
    });
    TimelineEntry later;
    later.t = 3;
    later.kind = TimelineEntry::Kind::Tap;
    later.key = "Later";
    sim->SetTimeline({later});
    sim->Run(1);
    TimelineHands hands(*sim);
    hands.Tap("Now");
    sim->Run(3);
    ASSERT_EQ(missed.size(), 2u);
    EXPECT_EQ(missed[0].second, "Now");
    EXPECT_LT(missed[0].first, 1.1);
    EXPECT_EQ(missed[1].second, "Later");
}

TEST_F(AutopilotRun, TheDemoHandsTheControlsBackAtThePersonsFirstTouch) {
    Begin("demo", 3);
    DemoPilot demo(sim->engine(), 3);
    bool personActs = false;
    sim->SetFrameHook([&] {
        demo.AfterFrame(sim->clock(), personActs);
        personActs = false;
    });
    auto at = [] {
        vec3 p = PlayerController::instance->transform().position();
        return vec2(p.x, p.z);
    };
    sim->Run(3);
    const vec2 start = at();
    sim->Run(5);
    ASSERT_GT(glm::length(at() - start), 5.0f) << "the demo did not walk";
    ASSERT_TRUE(demo.active());

    personActs = true;
    sim->Run(1.0 / 60.0);
    EXPECT_FALSE(demo.active());
    sim->Run(1);
    EXPECT_FALSE(sim->engine().input().touches().IsDownOrQueued(EngineHands::kFinger));
    const vec2 handedBack = at();
    sim->Run(3);
    EXPECT_LT(glm::length(at() - handedBack), 0.3f) << "the survivor walked on without the person";
}

// A thumb pushes the stick to its ring: full speed every way on a phone held either way, and straight
// down (where the screen's edge stops the thumb) nearly so.
TEST_F(AutopilotRun, TheStickIsPushedToItsRingOnAnyScreen) {
    struct Case {
        int width, height;
    };
    for (const Case screen : {Case{720, 1560}, Case{1560, 720}, Case{1080, 2340}}) {
        Begin("stick-" + std::to_string(screen.width), 2, screen.width, screen.height);
        sim->Run(2);
        TimelineHands hands(*sim);
        Stick stick(hands);
        const struct {
            vec2 way;
            float least;
        } pushes[] = {{{1, 0}, 0.999f}, {{0, 1}, 0.999f}, {{-1, 1}, 0.999f}, {{1, -1}, 0.999f}, {{0, -1}, 0.94f}};
        for (const auto& push : pushes) {
            stick.Steer(push.way);
            sim->Run(0.1);
            const vec2 value = sim->engine().input().ReadControl("<Gamepad>/leftStick");
            EXPECT_GE(glm::length(value), push.least) << screen.width << "x" << screen.height << " toward "
                                                      << push.way.x << ", " << push.way.y;
            EXPECT_GT(glm::dot(glm::normalize(value), glm::normalize(push.way)), 0.999f);
        }
        stick.Release();
        sim->Run(0.1);
        EXPECT_EQ(sim->engine().input().ReadControl("<Gamepad>/leftStick"), vec2(0, 0));
    }
}

// A player's reactions do not slow with the screen's refresh: the autopilot looks and steers ten times a
// second at 30, 60 and 144 fps alike (the first walk out of camp steers at every look).
TEST_F(AutopilotRun, LooksTenTimesASecondAtAnyFrameRate) {
    for (const double frame : {0.0333, 1.0 / 60.0, 0.00694}) {
        Begin("looks-" + std::to_string(static_cast<int>(1 / frame)), 1, 720, 1560, frame);
        TimelineHands hands(*sim);
        Autopilot pilot(hands, 1);
        sim->SetFrameHook([&] { pilot.Tick(sim->clock()); });
        sim->Run(6);
        ASSERT_EQ(pilot.activity(), "hunting") << frame;
        int steers = 0;
        for (const TimelineEntry& e : sim->timeline())
            if (e.kind == TimelineEntry::Kind::TouchMove && e.t >= 2 && e.t < 6) ++steers;
        EXPECT_GE(steers, 39) << "at a frame of " << frame << " s";
        EXPECT_LE(steers, 41) << "at a frame of " << frame << " s";
    }
}

// Two fast invaders that got into camp, close behind the survivor: backing off from them at every step
// keeps the aim trailing behind them and no shot lands, so the invasion would never end. The survivor
// must make its stand and shoot them.
TEST_F(AutopilotRun, TwoInvadersAtItsHeelsAreShotNotFledForever) {
    Begin("heels", 29);
    sim->Run(2);
    // Every invader as fast as the survivor's pursuers get, and harmless: the test is about the shots.
    Scene& scene = sim->engine().scene();
    for (ZombieController* z : scene.ListedOfType<ZombieController>()) {
        if (!z->isInvadingZombie || !z->zombieData) continue;
        auto fast = std::make_shared<ZombieData>(*z->zombieData);
        fast->speed = 4;
        fast->hitDamage = 0;
        z->zombieData = Asset<ZombieData>{fast, "Fast"};
    }
    TimelineHands hands(*sim);
    Autopilot pilot(hands, 29);
    sim->SetFrameHook([&] { pilot.Tick(sim->clock()); });
    LevelManager::instance->StartInvasion();
    sim->Run(3);
    ASSERT_TRUE(PlayerController::instance->isInvaded);
    // All but two fall at once; those two are through their door and a few steps from the survivor.
    PlayerController::instance->transform().SetPosition({-5.7f, 0, 0.1f});
    const vec3 spots[] = {{-1.6f, 0, 1.3f}, {0.7f, 0, -2.6f}};
    int kept = 0;
    for (ZombieController* z : scene.FindObjectsOfType<ZombieController>()) {
        if (!z->isInvadingZombie || !z->isAlive) continue;
        if (kept < 2) {
            z->isInsideCamp = true;
            z->transform().SetPosition(spots[kept]);
            ++kept;
        } else {
            z->GetShot(1e6f, z->transform().position());
        }
    }
    ASSERT_EQ(kept, 2);
    const double from = sim->clock();
    while (LevelManager::instance->invadersAmount > 0 && sim->clock() < from + 60) sim->Run(1);
    EXPECT_EQ(LevelManager::instance->invadersAmount, 0)
        << "still " << pilot.activity() << " after " << sim->clock() - from << " s, with "
        << PlayerController::instance->currentPistolAmmo << " rounds left";
}

// The report's balance figures, from a made-up run: a death in the second invasion, what each invasion
// cost, the longest wait between reward moments (the one that runs on to the end counts), time in camps.
TEST(RunReportFigures, DeathsInvasionsRewardsAndCampTimeFromTheEventsAndGlances) {
    RunReport::Glance seen;
    seen.health = seen.totalHealth = 40;
    RunReport report([&]() -> std::optional<RunReport::Glance> { return seen; });
    using Json = RunReport::Json;
    double t = 0;
    auto frames = [&](double until) {
        for (; t < until - 1e-9; t += 0.5) report.Frame(t + 0.5, 0.001, false);
    };
    seen.camp = 1;
    frames(60);
    report.Hear(60, "purchase", {{"upgradeType", 0}, {"level", 2}, {"price", 100.0}});
    report.Hear(100, "invasionStarted", Json::object());
    seen.invaders = 6;
    frames(101);
    report.Hear(105, "playerHit", {{"damage", 5.0}, {"health", 35.0}});
    report.Hear(106, "playerHit", {{"damage", 5.0}, {"health", 30.0}});
    report.Hear(120, "invasionEnded", Json::object());
    seen.camp = 0;
    frames(150);
    report.Hear(140, "playerHit", {{"damage", 2.0}, {"health", 38.0}});  // a roaming zombie
    report.Hear(200, "fenceOpened", {{"id", 0}, {"camp", 2}});
    report.Hear(210, "objectiveCompleted", {{"number", 1}});
    report.Hear(300, "invasionStarted", Json::object());
    seen.invaders = 9;
    seen.x = 11, seen.z = -4;
    frames(301);
    report.Hear(310, "playerHit", {{"damage", 50.0}, {"health", 0.0}});
    report.Hear(310, "died", Json::object());
    report.Hear(320, "restart", Json::object());
    report.Hear(700, "endOfLevel", Json::object());

    const Json j = report.ToJson(1, 702);
    ASSERT_EQ(j["deathLog"].size(), 1u);
    EXPECT_EQ(j["deathLog"][0]["invasion"], 2);
    EXPECT_DOUBLE_EQ(j["deathLog"][0]["x"].get<double>(), 11);
    EXPECT_DOUBLE_EQ(j["deathLog"][0]["z"].get<double>(), -4);
    const Json& inv = j["invasionLog"];
    ASSERT_EQ(inv.size(), 2u);
    EXPECT_EQ(inv[0]["invaders"], 6);
    EXPECT_DOUBLE_EQ(inv[0]["damage"].get<double>(), 10);
    EXPECT_DOUBLE_EQ(inv[0]["healthShare"].get<double>(), 0.25);
    EXPECT_FALSE(inv[0]["died"].get<bool>());
    EXPECT_DOUBLE_EQ(inv[0]["end"].get<double>(), 120);
    EXPECT_EQ(inv[1]["invaders"], 9);
    EXPECT_DOUBLE_EQ(inv[1]["healthShare"].get<double>(), 1);  // more than the full health counts as all of it
    EXPECT_TRUE(inv[1]["died"].get<bool>());
    EXPECT_DOUBLE_EQ(j["damageExploring"].get<double>(), 2);
    EXPECT_EQ(j["rewardMoments"], Json::array({60.0, 200.0, 210.0}));
    EXPECT_DOUBLE_EQ(j["longestRewardWait"].get<double>(), 490);  // 210 to the end at 700
    EXPECT_EQ(j["objectivesMet"], 1);
    EXPECT_DOUBLE_EQ(j["campSeconds"][0].get<double>(), 101);
    EXPECT_DOUBLE_EQ(j["campSeconds"][1].get<double>(), 0);
    ASSERT_GE(j["timeline"].size(), 2u);
    EXPECT_DOUBLE_EQ(j["timeline"][1][0].get<double>() - j["timeline"][0][0].get<double>(), RunReport::kSampleSeconds);
    EXPECT_EQ(j["timeline"][0].size(), 3u);  // time, currency, health
}

}  // namespace
}  // namespace camp
