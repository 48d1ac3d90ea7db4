// The play scene with its four zombie areas filled to a horde, the survivor walking circles among the
// zombies of area A: logic, physics and navigation per frame, per zombie, and the load to the first frame.
// The horde levels are made here in a temporary folder; they are never part of the shipped levels.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/GameComponents.h"
#include "core/Simulation.h"
#include "platform/io/Storage.h"
#include "platform/navigation/Navigation.h"
#include "platform/scene/Engine.h"
#include "platform/scene/LevelFiles.h"
#include "player/PlayerController.h"
#include "zombies/ZombieAreaController.h"

namespace {

namespace fs = std::filesystem;
using camp::Json;

// A copy of the tree's levels whose areas share `zombies` zombies in proportion to what they hold in
// the shipped level, and whose new game has health enough to stay among them for the whole run.
std::string HordeLevels(int zombies) {
    fs::path dir = fs::temp_directory_path() / ("camp-horde-" + std::to_string(zombies));
    fs::path scene = dir / "battle.json";
    static std::map<int, bool> made;  // once per run, so a changed level is never measured stale
    if (made[zombies]) return dir.string();
    made[zombies] = true;
    fs::remove_all(dir);
    fs::copy(CAMP_LEVELS_DIR, dir, fs::copy_options::recursive);

    Json save = camp::LevelFiles::ReadJsonFile((dir / "data" / "NewGameSave.json").string());
    save["playerUpgradesData"]["totalHealth"] = 1000000000;
    camp::storage::WriteAtomic((dir / "data" / "NewGameSave.json").string(), save.dump(2));

    camp::RegisterGameComponents();
    camp::Engine engine(dir.string(), 7);
    Json original = camp::LevelFiles::ReadJsonFile(scene.string());
    camp::LevelFiles::Staged staged = engine.levels().StageFile(scene.string(), "battle");
    std::vector<camp::ZombieAreaController*> areas;
    int shipped = 0;
    for (camp::GameObject* o : staged.scene->objects())
        if (auto* a = o->GetComponent<camp::ZombieAreaController>()) {
            areas.push_back(a);
            shipped += a->zombiesAmount;
        }
    int left = zombies;
    for (size_t i = 0; i < areas.size(); ++i) {
        int share = i + 1 == areas.size() ? left : zombies * areas[i]->zombiesAmount / std::max(shipped, 1);
        areas[i]->zombiesAmount = share;
        left -= share;
        areas[i]->SpawnZombies();
    }
    staged.scene->FlushDestroyed(0);
    Json out = engine.levels().Write(*staged.scene);
    out["name"] = original["name"];
    camp::storage::WriteAtomic(scene.string(), out.dump(1));
    return dir.string();
}

camp::SimOptions Options(const std::string& levels) {
    auto data = fs::temp_directory_path() / "camp-horde-data";
    fs::remove_all(data);
    fs::create_directories(data);
    camp::SimOptions opt;
    opt.levelsDir = levels;
    opt.scene = "Battle Scene";
    opt.dataDir = data.string();
    opt.seed = 7;
    return opt;
}

// The finger holds the stick and turns it slowly: the survivor walks circles of a few metres.
void Steer(camp::Simulation& sim, int frame) {
    const camp::vec2 centre{360, 500};
    float a = static_cast<float>(frame) * 0.03f;
    sim.engine().input().TouchMove(0, centre + camp::vec2(std::cos(a), std::sin(a)) * 120.0f);
}

// CPU time of this thread: other work on the machine does not count against a frame.
double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The frame that is measured, kept out of line so an instruction count can be limited to it
// (valgrind --tool=callgrind --toggle-collect='*HordeMeasuredFrame*').
[[gnu::noinline]] void HordeMeasuredFrame(camp::Engine& engine) {
    engine.Frame(1.0f / 60.0f);
}

// The best median of each size over the rounds: the machine's other work can only slow a round down.
std::map<int, double>& BestFrameMs() {
    static std::map<int, double> m;
    return m;
}

// Max over min of the per-zombie figures from 100 to 2,000 zombies measured so far.
double Spread(bool aboveEmpty) {
    auto& best = BestFrameMs();
    double empty = best.count(0) ? best[0] : 0, lo = 0, hi = 0;
    for (auto [zombies, ms] : best) {
        if (zombies == 0) continue;
        double us = ((aboveEmpty ? ms - empty : ms) * 1e3) / zombies;
        lo = lo == 0 ? us : std::min(lo, us);
        hi = std::max(hi, us);
    }
    return lo > 0 ? hi / lo : 0;
}

void BM_HordeFrame(benchmark::State& state) {
    const int zombies = static_cast<int>(state.range(0));
    const int round = static_cast<int>(state.range(1));
    camp::Simulation sim(Options(HordeLevels(zombies)));
    sim.Start();
    sim.Run(0.5);
    // Into area A, where a quarter or so of the horde roams.
    if (auto* p = camp::PlayerController::instance) p->transform().SetPosition({22, 0.02f, -42});
    sim.engine().input().TouchDown(0, {360, 500});
    int frame = 0;
    for (; frame < 30; ++frame) {  // the first chasers close in before the clock starts
        Steer(sim, frame);
        sim.engine().Frame(1.0f / 60.0f);
    }
    std::vector<double> times;  // each frame's, so a frame stalled by the machine's other work cannot skew
    times.reserve(static_cast<size_t>(state.max_iterations));
    for (auto _ : state) {
        Steer(sim, frame++);
        double t0 = ThreadSeconds();
        HordeMeasuredFrame(sim.engine());
        times.push_back(ThreadSeconds() - t0);
    }
    std::sort(times.begin(), times.end());
    double ms = times[times.size() / 2] * 1e3;  // the median frame
    double& best = BestFrameMs().try_emplace(zombies, ms).first->second;
    best = std::min(best, ms);
    state.counters["zombies"] = zombies;
    state.counters["round"] = round;
    state.counters["msPerFrame"] = ms;
    state.counters["bestMsPerFrame"] = best;
    if (zombies == 0) {
        state.SetLabel("the scene without zombies");
        return;
    }
    double empty = BestFrameMs().count(0) ? BestFrameMs()[0] : 0;
    state.counters["usPerZombie"] = best * 1e3 / zombies;
    // What each zombie adds to the frame of the scene without any: the scene's own cost is no zombie's.
    state.counters["usPerZombieAboveEmpty"] = (best - empty) * 1e3 / zombies;
    state.counters["spread"] = Spread(false);
    state.counters["spreadAboveEmpty"] = Spread(true);
    state.SetLabel(zombies == 2000 ? "goal: bestMsPerFrame <= 8, spreadAboveEmpty <= 1.3 (100 to 2000)"
                                   : "goal: spreadAboveEmpty <= 1.3 (100 to 2000)");
}
// Nine rounds over every size, so that a busy spell on the machine falls on all sizes alike; the
// figures of the last round are the best of the nine. Fewer were not enough: a slow spell of some
// seconds could cover every round of one size, and the largest horde, whose frame waits most on memory,
// suffers most from the machine's other work.
BENCHMARK(BM_HordeFrame)
    ->ArgNames({"zombies", "round"})
    ->ArgsProduct({{0, 100, 250, 500, 1000, 2000}, {1, 2, 3, 4, 5, 6, 7, 8, 9}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(240);

// The shipped levels as they are, in a folder of their own so a cold load can drop their kept bake.
std::string ShippedLevels() {
    fs::path dir = fs::temp_directory_path() / "camp-horde-shipped";
    static bool made = false;
    if (!made) {
        made = true;
        fs::remove_all(dir);
        fs::copy(CAMP_LEVELS_DIR, dir, fs::copy_options::recursive);
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().extension() == ".navmesh") fs::remove(e.path());
    }
    return dir.string();
}

// From nothing to the first frame played: read and build the level, bake the mesh (cold: the first run
// after the level changed) or take the bake kept beside the level (warm), wake every object.
void BM_HordeLoad(benchmark::State& state) {
    const int zombies = static_cast<int>(state.range(0));
    const bool warm = state.range(1) != 0;
    std::string levels = zombies ? HordeLevels(zombies) : ShippedLevels();
    const std::string kept =
        camp::NavigationModule::KeptBakePath(camp::LevelFiles(levels).ScenePath("Battle Scene"));
    auto load = [&] {
        camp::Simulation sim(Options(levels));
        sim.Start();
        camp::NavBakeReport made = sim.modules().navigation.lastBake();  // the bake as the scene loaded
        sim.engine().Frame(1.0f / 60.0f);
        return made;
    };
    if (warm) load();  // keeps the bake for the loads measured
    camp::NavBakeReport bake;
    for (auto _ : state) {
        if (!warm) {
            state.PauseTiming();
            fs::remove(kept);
            state.ResumeTiming();
        }
        bake = load();
    }
    state.counters["zombies"] = zombies;
    state.counters["tilesBaked"] = bake.tilesBaked;
    state.counters["tilesKept"] = bake.tilesKept;
    std::string what = zombies ? "goal: <= 500 ms" : "shipped level, goal: <= 250 ms";
    state.SetLabel(what + (warm ? ", bake kept" : ", bake made"));
}
BENCHMARK(BM_HordeLoad)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({2000, 0})
    ->Args({2000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
