// A whole game on the shipped level, from a new game to the end-of-level trigger, played by a small
// scripted player through the same input as a person (stick touches in screen pixels, taps on the cards
// by name). What it pushed is kept as a timeline, and the sim replays it to the same end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "autopilot/Autopilot.h"
#include "camps/LevelManager.h"
#include "core/GameManager.h"
#include "core/SaveData.h"
#include "core/SaveManager.h"
#include "core/Simulation.h"
#include "platform/io/Storage.h"
#include "platform/navigation/Navigation.h"
#include "player/PlayerController.h"
#include "zombies/ZombieController.h"

namespace camp {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

class NewGameRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("camp-run-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        if (HasFailure()) {
            std::ofstream out("/tmp/newgame-trace.jsonl");
            for (auto& l : trace) out << l.dump() << "\n";
            if (sim) std::ofstream("/tmp/newgame-timeline.jsonl") << TimelineText();
        }
        stick.reset();
        hands.reset();
        sim.reset();
        storage::SetDataDirOverride("");
        fs::remove_all(dir);
    }

    void Begin() {
        SimOptions o;
        o.seed = 5;
        o.testing = true;  // the developer's currency key tops up what the kills earn
        o.dataDir = dir.string();
        o.seconds = 3600;
        o.frameTime = 1.0 / 30.0;
        trace.clear();
        stick.reset();
        sim = std::make_unique<Simulation>(o);
        hands = std::make_unique<TimelineHands>(*sim);
        stick = std::make_unique<Stick>(*hands);
        sim->SetSink([this](const std::string& line) { trace.push_back(Json::parse(line)); });
        sim->Start();
        sim->Run(2.5);  // the loading scene goes on to the play scene
    }

    // ---- What the player sees ----
    PlayerController& Player() { return *PlayerController::instance; }
    vec2 At() { return sight::SurvivorAt(); }
    bool Invaded() { return sight::Invaded(); }
    int Seen(const std::string& event, const std::function<bool(const Json&)>& also = {}) const {
        int n = 0;
        for (auto& l : trace)
            if (l.value("event", "") == event && (!also || also(l))) ++n;
        return n;
    }

    // ---- What the player does ----
    void Steer(vec2 world) { stick->Steer(world); }
    void Release() { stick->Release(); }
    void Key(const std::string& key) {
        TimelineEntry e;
        e.t = sim->clock();
        e.kind = TimelineEntry::Kind::Key;
        e.key = key;
        sim->Push(e);
        sim->Run(0.05);
    }
    void Tap(const std::string& name) {
        hands->Tap(name);
        sim->Run(0.1);
    }
    // Walks to each point in turn along the navigation mesh; false if a leg takes longer than `limit`.
    bool Walk(std::initializer_list<vec2> points, double limit = 30) {
        for (vec2 p : points)
            if (!WalkTo(p, limit)) return false;
        Release();
        sim->Run(0.1);
        return true;
    }
    bool WalkTo(vec2 target, double limit) {
        const double until = sim->clock() + limit;
        Walker walker(*stick);
        while (!walker.Toward(target, sim->clock())) {
            if (sim->clock() > until || GameManager::instance->HasLost()) {
                Release();
                ADD_FAILURE() << "stuck at (" << At().x << ", " << At().y << ") on the way to (" << target.x
                              << ", " << target.y << ") input " << GameManager::instance->gameInputEnabled
                              << " canMove " << Player().CanMove() << " health " << Player().Health()
                              << " at " << sim->clock();
                return false;
            }
            sim->Run(0.1);
        }
        return true;
    }
    // Fights until `done`: steps away from anything within arm's reach, goes after zombies that keep their
    // distance (within `hunt` units), and reloads at `ammo` when both weapons are dry.
    void Fight(const std::function<bool()>& done, double limit, vec2 home, float hunt, vec2 ammo) {
        const double until = sim->clock() + limit;
        Walker walker(*stick);
        while (!done() && sim->clock() < until && !GameManager::instance->HasLost()) {
            if (sight::OutOfAmmo()) {
                WalkTo(ammo, 20);
                Release();
                sim->Run(3.5);  // the reload
                continue;
            }
            if (ZombieController* z = sight::NearestZombie(At(), hunt))
                walker.Engage(sight::Flat(z->transform().position()), home, sim->clock());
            else
                walker.Toward(home, sim->clock(), 0.8f);
            sim->Run(0.1);
        }
        Release();
    }
    void Money(int thousands) {
        for (int i = 0; i < thousands; ++i) Key("M");
    }

    std::string TimelineText() const {
        std::ostringstream out;
        for (const TimelineEntry& e : sim->timeline()) {
            Json j;
            j["t"] = e.t;
            switch (e.kind) {
                case TimelineEntry::Kind::Key:
                    j["key"] = e.key;
                    break;
                case TimelineEntry::Kind::Tap:
                    j["tap"] = e.key;
                    break;
                case TimelineEntry::Kind::ResetZombies:
                    j["resetZombies"] = e.key;
                    break;
                default:
                    j["touch"] = e.kind == TimelineEntry::Kind::TouchDown   ? "down"
                                 : e.kind == TimelineEntry::Kind::TouchMove ? "move"
                                                                            : "up";
                    j["finger"] = e.finger;
                    j["x"] = e.position.x;
                    j["y"] = e.position.y;
            }
            out << j.dump() << "\n";
        }
        return out.str();
    }

    fs::path dir;
    std::unique_ptr<Simulation> sim;
    std::unique_ptr<TimelineHands> hands;
    std::unique_ptr<Stick> stick;
    std::vector<Json> trace;
};

TEST_F(NewGameRun, FromANewGameToTheEndOfTheLevel) {
    Begin();
    // Out through the south gap to the walkers of areas A and B, until the pistol runs dry.
    ASSERT_TRUE(Walk({{0, -12}, {0, -26}}));
    EXPECT_EQ(Seen("campLeft"), 1);
    Fight([&] { return Player().currentPistolAmmo == 0; }, 90, {0, -30}, 40, {0, -15});
    sim->Run(0.2);
    EXPECT_GT(GameManager::instance->currency, 0);  // earned by kills
    EXPECT_EQ(Seen("promptShown", [](const Json& l) { return l["prompt"] == "goBackToCamp"; }), 1);
    // Back to the ammunition zone, then to fence 0 with the developer's top-up.
    ASSERT_TRUE(Walk({{0, -24}, {0, -15}}));
    sim->Run(3.5);
    EXPECT_GE(Seen("reloaded"), 1);
    Money(1);
    ASSERT_TRUE(Walk({{0, 5}, {0, 8}}));
    sim->Run(4);
    ASSERT_EQ(Seen("fenceOpened", [](const Json& l) { return l["id"] == 0; }), 1);
    EXPECT_EQ(Seen("objectiveShown"), 1);

    // Camp 2's upgrade spot: the rifle, the drone, health and magazines.
    Money(2);
    ASSERT_TRUE(Walk({{0, 12}, {-9, 18}}));
    sim->Run(0.5);
    for (const char* card : {"Rifle Upgrade", "Drone Upgrade", "Health Upgrade", "Health Upgrade",
                             "Pistol Magazine Upgrade", "Rifle Magazine Upgrade"})
        Tap(card);
    EXPECT_EQ(Seen("purchase"), 6);
    const PlayerUpgradesData& u = *SaveManager::instance->activeSave.playerUpgradesData;
    EXPECT_EQ(u.rifleLevel, 1);
    EXPECT_EQ(u.droneLevel, 1);
    EXPECT_EQ(u.totalHealthLevel, 3);

    // Wait in camp 2 for the countdown; the invasion puts the survivor at the origin.
    ASSERT_TRUE(Walk({{0, 20}}));
    Fight([&] { return Invaded(); }, 200, {0, 20}, 5, {10, 35});
    ASSERT_TRUE(Invaded());
    sim->Run(1.5);
    const double invasionStart = sim->clock();
    Fight([&] { return !Invaded(); }, 240, {0, -5}, 18, {0, -15});
    ASSERT_FALSE(Invaded()) << "the invasion did not end";
    ASSERT_FALSE(GameManager::instance->HasLost());
    int droneShots = 0;
    for (auto& l : trace)
        if (l.value("event", "") == "droneShot" && l["t"].get<double>() > invasionStart) ++droneShots;
    EXPECT_GT(droneShots, 0);

    // Fence 1 in camp 2's north gap (its price and camp 3's health card), then through area C into camp 3.
    Money(4);
    ASSERT_TRUE(Walk({{0, 8}, {0, 14}, {0, 37.5}}));
    sim->Run(5);
    ASSERT_EQ(Seen("fenceOpened", [](const Json& l) { return l["id"] == 1; }), 1);
    ASSERT_TRUE(Walk({{0, 44}, {0, 62}, {-9, 68}}));
    sim->Run(0.5);
    Tap("Health Upgrade");
    EXPECT_EQ(u.totalHealthLevel, 4);

    // Out of camp 3's north gap, past the brutes of area D, to the end of the level.
    ASSERT_TRUE(Walk({{0, 80}, {0, 92}, {0, 113}}, 40));
    EXPECT_EQ(Seen("endOfLevel"), 1);
    EXPECT_EQ(Seen("died"), 0);
    sim->Finish();

    auto save = savefile::Read([&] {
        std::ifstream in(dir / "player.save");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }());
    ASSERT_TRUE(save.data) << save.error;
    const PlayerUpgradesData& saved = *save.data->playerUpgradesData;
    EXPECT_EQ(saved.rifleLevel, 1);
    EXPECT_EQ(saved.droneLevel, 1);
    EXPECT_EQ(saved.totalHealthLevel, 4);
    EXPECT_EQ(saved.pistolMagazineLevel, 2);
    EXPECT_EQ(saved.rifleMagazineLevel, 2);
    ASSERT_EQ(saved.unlockableFencesSaveData->size(), 2u);
    EXPECT_TRUE((*saved.unlockableFencesSaveData)[0].isFenceUnlocked);
    EXPECT_TRUE((*saved.unlockableFencesSaveData)[1].isFenceUnlocked);
    const int objective = save.data->playerSaveData->objectiveNumber;
    EXPECT_GT(objective, 0);

    // CAMP_RUN_TIMELINE=FILE keeps what the player did, for `sim --input FILE --seed 5 --frame-time
    // 0.0333333`.
    if (const char* keep = std::getenv("CAMP_RUN_TIMELINE")) std::ofstream(keep) << TimelineText();
    // A new start on that save: both camps open, no fence, the chain where it was.
    stick.reset();
    sim.reset();
    Begin();
    sim->Run(1);
    const Json* last = nullptr;
    for (auto& l : trace)
        if (l.contains("state")) last = &l;
    ASSERT_TRUE(last);
    EXPECT_EQ((*last)["state"]["campsOpen"], Json::array({true, true, true}));
    EXPECT_EQ((*last)["state"]["objectiveNumber"], objective);
    EXPECT_FALSE(sim->engine().scene().Find("Fence 0"));
    EXPECT_FALSE(sim->engine().scene().Find("Fence 1"));
}

}  // namespace
}  // namespace camp
