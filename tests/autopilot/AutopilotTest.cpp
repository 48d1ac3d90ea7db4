// The autopilot on the shipped level with the developer aids off: it earns by kills alone and opens the
// first fence, acts only through touches and taps, plays the same run for the same seed, and in the
// window's demo gives the controls back at the person's first touch.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "autopilot/Autopilot.h"
#include "autopilot/RunReport.h"
#include "core/GameManager.h"
#include "core/Simulation.h"
#include "platform/io/Storage.h"
#include "player/PlayerController.h"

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
    void Begin(const std::string& run, std::uint64_t seed) {
        sim.reset();
        fs::create_directories(dir / run);
        SimOptions o;
        o.seed = seed;
        o.dataDir = (dir / run).string();
        o.seconds = 3600;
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

}  // namespace
}  // namespace camp
