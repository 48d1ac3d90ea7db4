// One frame of the loaded play scene, headless.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "core/Simulation.h"

namespace {

void BM_BattleSceneFrame(benchmark::State& state) {
    auto dir = std::filesystem::temp_directory_path() / "camp-bench-frame";
    std::filesystem::create_directories(dir);
    camp::SimOptions opt;
    opt.scene = "Battle Scene";
    opt.dataDir = dir.string();
    camp::Simulation sim(opt);
    sim.Start();
    sim.Run(1.0);  // past start-up
    for (auto _ : state) sim.engine().Frame(1.0f / 60.0f);
}
BENCHMARK(BM_BattleSceneFrame);

}  // namespace
