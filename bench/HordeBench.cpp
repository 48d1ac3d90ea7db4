// The play scene with its four zombie areas filled to a horde, the survivor walking circles among the
// zombies of area A: logic, physics and navigation per frame, per zombie, and the load to the first frame.
// The horde levels are made here in a temporary folder; they are never part of the shipped levels.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/GameComponents.h"
#include "core/SaveData.h"
#include "core/Simulation.h"
#include "platform/io/Storage.h"
#include "platform/navigation/Navigation.h"
#include "platform/scene/Engine.h"
#include "platform/scene/LevelFiles.h"
#include "platform/scene/ObjectPool.h"
#include "player/PlayerController.h"
#include "zombies/ZombieAreaController.h"

namespace {

namespace fs = std::filesystem;
using camp::Json;

// A copy of the tree's levels whose areas share `zombies` zombies in proportion to what they hold in
// the shipped level, and whose new game has health enough to stay among them for the whole run. With
// `chase`, every archetype follows the survivor from any distance, so the whole horde walks at once.
std::string HordeLevels(int zombies, bool chase = false) {
    fs::path dir = fs::temp_directory_path() /
                   ("camp-horde-" + std::to_string(zombies) + (chase ? "-chase" : ""));
    fs::path scene = dir / "battle.json";
    // Once per run, so a changed level is never measured stale; CAMP_HORDE_KEEP=1 takes a horde level
    // an earlier run left (horde-instructions.sh makes them at full speed before counting).
    static std::map<std::pair<int, bool>, bool> made;
    if (made[{zombies, chase}]) return dir.string();
    made[{zombies, chase}] = true;
    if (const char* keep = std::getenv("CAMP_HORDE_KEEP"); keep && std::string(keep) == "1" &&
        fs::exists(dir / ".made"))
        return dir.string();
    fs::remove_all(dir);
    fs::copy(CAMP_LEVELS_DIR, dir, fs::copy_options::recursive);

    Json save = camp::LevelFiles::ReadJsonFile((dir / "data" / "NewGameSave.json").string());
    save["playerUpgradesData"]["totalHealth"] = static_cast<int>(camp::saverange::kMostHealth);
    camp::storage::WriteAtomic((dir / "data" / "NewGameSave.json").string(), save.dump(2));
    if (chase)
        for (const auto& e : fs::directory_iterator(dir / "data")) {
            Json record = camp::LevelFiles::ReadJsonFile(e.path().string());
            if (!record.contains("followDistance")) continue;
            record["followDistance"] = 100000;
            camp::storage::WriteAtomic(e.path().string(), record.dump(2));
        }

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
    camp::storage::WriteAtomic((dir / ".made").string(), "");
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

// The finger holds the stick and turns it slowly, and the survivor is walked along a circle of a few
// metres in area A, where a quarter or so of the horde roams: the path is the same at every size, so a
// crowd that would wall the survivor in cannot stop it and leave the horde idle.
const camp::vec3 kCircleCentre{22, 0.02f, -42};
void Steer(camp::Simulation& sim, int frame) {
    const camp::vec2 centre{360, 500};
    float a = static_cast<float>(frame) * 0.03f;
    sim.engine().input().TouchMove(0, centre + camp::vec2(std::cos(a), std::sin(a)) * 120.0f);
    if (auto* p = camp::PlayerController::instance)
        p->transform().SetPosition(kCircleCentre + camp::vec3(std::cos(a), 0, std::sin(a)) * 3.0f);
}

// The horde's zombies, to count how many of them walk while the clock runs.
std::vector<camp::ZombieController*> Horde(camp::Simulation& sim) {
    std::vector<camp::ZombieController*> out;
    for (camp::GameObject* o : sim.engine().scene().objects())
        if (auto* a = o->GetComponent<camp::ZombieAreaController>())
            for (auto& z : a->zombiesSpawned)
                if (z) out.push_back(z.Get());
    return out;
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

// Bytes the heap holds now (allocated and not yet freed), whatever the allocator keeps for reuse; the
// scene's objects and components count by the slots they take in their pool.
size_t HeapInUse() {
    return mallinfo2().uordblks + camp::objectpool::BytesInUse();
}
std::map<int, double>& HeapBytes() {
    static std::map<int, double> m;
    return m;
}

// The best median of each size over the rounds: the machine's other work can only slow a round down.
// Keyed by size and by whether the whole horde chases.
std::map<std::pair<int, bool>, double>& BestFrameMs() {
    static std::map<std::pair<int, bool>, double> m;
    return m;
}

// Max over min of the per-zombie figures of the roaming horde from 100 zombies up, measured so far.
double Spread(bool aboveEmpty) {
    auto& best = BestFrameMs();
    double empty = best.count({0, false}) ? best[{0, false}] : 0, lo = 0, hi = 0;
    for (auto [key, ms] : best) {
        auto [zombies, chase] = key;
        if (zombies == 0 || chase) continue;
        double us = ((aboveEmpty ? ms - empty : ms) * 1e3) / zombies;
        lo = lo == 0 ? us : std::min(lo, us);
        hi = std::max(hi, us);
    }
    return lo > 0 ? hi / lo : 0;
}

constexpr double kChaseGoalMs = 8;       // 10,000 zombies, every one of them chasing
constexpr double kSpreadGoal = 1.5;      // per-zombie cost, most over least, from 100 to 10,000

void BM_HordeFrame(benchmark::State& state) {
    const int zombies = static_cast<int>(state.range(0));
    const bool chase = state.range(1) != 0;
    const int round = static_cast<int>(state.range(2));
    const std::string levels = HordeLevels(zombies, chase);
    const size_t heapBefore = HeapInUse();
    camp::Simulation sim(Options(levels));
    sim.Start();
    sim.Run(0.5);
    sim.engine().input().TouchDown(0, {360, 500});
    int frame = 0;
    for (; frame < 30; ++frame) {  // the first chasers close in before the clock starts
        Steer(sim, frame);
        sim.engine().Frame(1.0f / 60.0f);
    }
    std::vector<camp::ZombieController*> horde = Horde(sim);
    std::vector<camp::vec3> before;
    for (auto* z : horde) before.push_back(z->transform().position());
    std::vector<double> times;  // each frame's, so a frame stalled by the machine's other work cannot skew
    times.reserve(static_cast<size_t>(state.max_iterations));
    for (auto _ : state) {
        Steer(sim, frame++);
        double t0 = ThreadSeconds();
        HordeMeasuredFrame(sim.engine());
        times.push_back(ThreadSeconds() - t0);
    }
    // The heap the running scene holds, against the scene without zombies: what a zombie costs in memory.
    const double heap = static_cast<double>(HeapInUse() - heapBefore);
    if (!chase) HeapBytes()[zombies] = heap;
    int walked = 0;
    for (size_t i = 0; i < horde.size(); ++i)
        if (horde[i]->gameObject().activeInHierarchy() && horde[i]->transform().position() != before[i]) ++walked;
    std::sort(times.begin(), times.end());
    double ms = times[times.size() / 2] * 1e3;  // the median frame
    double& best = BestFrameMs().try_emplace(std::pair{zombies, chase}, ms).first->second;
    best = std::min(best, ms);
    state.counters["zombies"] = zombies;
    state.counters["chase"] = chase;
    state.counters["round"] = round;
    state.counters["msPerFrame"] = ms;
    state.counters["bestMsPerFrame"] = best;
    // The share of the horde that walked while the clock ran: the same at every size, so every size
    // does the same work per zombie.
    state.counters["walking"] = horde.empty() ? 0 : static_cast<double>(walked) / static_cast<double>(horde.size());
    if (zombies == 0) {
        state.SetLabel("the scene without zombies");
        return;
    }
    double empty = BestFrameMs().count({0, false}) ? BestFrameMs()[{0, false}] : 0;
    if (!chase && HeapBytes().count(0))
        state.counters["kibPerZombie"] = (heap - HeapBytes()[0]) / 1024.0 / zombies;
    state.counters["usPerZombie"] = best * 1e3 / zombies;
    // What each zombie adds to the frame of the scene without any: the scene's own cost is no zombie's.
    state.counters["usPerZombieAboveEmpty"] = (best - empty) * 1e3 / zombies;
    if (chase) {
        state.SetLabel(fmt::format("every zombie chasing: bestMsPerFrame {:.2f}, goal <= {} {}", best,
                                   kChaseGoalMs, best <= kChaseGoalMs ? "(holds)" : "(MISSED)"));
        return;
    }
    double spread = Spread(true);
    state.counters["spread"] = Spread(false);
    state.counters["spreadAboveEmpty"] = spread;
    state.SetLabel(fmt::format("spreadAboveEmpty {:.2f} from 100 up, goal <= {} {}", spread, kSpreadGoal,
                               spread <= kSpreadGoal ? "(holds)" : "(MISSED)"));
}
// Fifteen rounds over every size, so that a busy spell on the machine falls on all sizes alike; the
// figures of the last round are the best of the fifteen. Fewer were not enough: a slow spell of some
// seconds could cover every round of one size, and the largest horde, whose frame waits most on memory,
// suffers most from the machine's other work. With nine, one size in some runs still had no round in a
// quiet spell, and the spread read its slow round against the others' quiet ones.
void HordeSizes(benchmark::internal::Benchmark* b) {
    for (int round = 1; round <= 15; ++round) {
        for (int zombies : {0, 100, 250, 500, 1000, 2000, 5000, 10000}) b->Args({zombies, 0, round});
        b->Args({10000, 1, round});
    }
}
BENCHMARK(BM_HordeFrame)
    ->ArgNames({"zombies", "chase", "round"})
    ->Apply(HordeSizes)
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
    std::vector<double> times;
    for (auto _ : state) {
        if (!warm) {
            state.PauseTiming();
            fs::remove(kept);
            state.ResumeTiming();
        }
        auto t0 = std::chrono::steady_clock::now();
        bake = load();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    const double ms = times[times.size() / 2], goal = zombies ? 500 : 250;
    state.counters["zombies"] = zombies;
    state.counters["tilesBaked"] = bake.tilesBaked;
    state.counters["tilesKept"] = bake.tilesKept;
    state.counters["medianMs"] = ms;
    state.SetLabel(fmt::format("{}, {}: median {:.0f} ms, goal <= {:.0f} ms {}",
                               zombies ? "the horde level" : "the shipped level",
                               warm ? "bake kept" : "bake made", ms, goal, ms <= goal ? "(holds)" : "(MISSED)"));
}
BENCHMARK(BM_HordeLoad)
    ->UseRealTime()  // what the player waits: the bake's threads count as they run, not as they add up
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({2000, 0})
    ->Args({2000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
