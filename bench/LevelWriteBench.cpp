// Writing a level back, which every authoring command of the level tool ends with, as the horde in it
// grows: a zombie area of the shipped scene spawns N zombies, then the scene is written. The goal is
// 10,000 zombies written in at most 5 s, and time per zombie flat as N grows.
#include <benchmark/benchmark.h>

#include "core/GameComponents.h"
#include "platform/scene/Engine.h"
#include "platform/scene/LevelFiles.h"
#include "zombies/ZombieAreaController.h"

namespace {

void BM_WriteLevelWithHorde(benchmark::State& state) {
    camp::RegisterGameComponents();
    camp::Engine engine(CAMP_LEVELS_DIR, 1);
    camp::LevelFiles::Staged staged = engine.levels().Stage("Battle Scene");
    camp::ZombieAreaController* area = nullptr;
    for (camp::GameObject* o : staged.scene->objects())
        if (!area) area = o->GetComponent<camp::ZombieAreaController>();
    if (!area) {
        state.SkipWithError("the scene has no zombie area");
        return;
    }
    area->zombiesAmount = static_cast<int>(state.range(0));
    area->SpawnZombies();
    staged.scene->FlushDestroyed(0);
    for (auto _ : state) benchmark::DoNotOptimize(engine.levels().Write(*staged.scene));
    state.counters["zombies"] = static_cast<double>(state.range(0));
    state.counters["goal_s_at_10000"] = 5;
}
BENCHMARK(BM_WriteLevelWithHorde)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
