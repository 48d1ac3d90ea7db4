// The play scene run headlessly past its start-up, for the benchmarks that time its frames.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "core/Simulation.h"

namespace camp::bench {

// `folder` keeps each benchmark's save file apart from the player's and from the others'.
inline std::unique_ptr<Simulation> StartBattleScene(const std::string& folder, double seconds) {
    auto dir = std::filesystem::temp_directory_path() / folder;
    std::filesystem::create_directories(dir);
    SimOptions opt;
    opt.scene = "Battle Scene";
    opt.dataDir = dir.string();
    auto sim = std::make_unique<Simulation>(opt);
    sim->Start();
    sim->Run(seconds);
    return sim;
}

}  // namespace camp::bench
