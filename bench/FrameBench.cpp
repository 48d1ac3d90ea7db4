// One frame of the loaded play scene, headless.
#include <benchmark/benchmark.h>

#include "BattleScene.h"

namespace {

void BM_BattleSceneFrame(benchmark::State& state) {
    auto sim = camp::bench::StartBattleScene("camp-bench-frame", 1.0);
    for (auto _ : state) sim->engine().Frame(1.0f / 60.0f);
}
BENCHMARK(BM_BattleSceneFrame);

}  // namespace
