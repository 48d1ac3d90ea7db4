// A small game scene (tests/fixtures/game) with its own data folder, for the game-state tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/GameComponents.h"
#include "core/GameManager.h"
#include "core/SaveManager.h"
#include "core/Simulation.h"
#include "platform/io/BackgroundWriter.h"
#include "platform/io/Storage.h"
#include "platform/io/Trace.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Screen.h"

namespace camp::test {

// Saves reach the disk from a writer of their own: what the game asked for so far is there first.
inline std::string ReadFile(const std::string& path) {
    BackgroundWriter::FinishAll();
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

class GameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterGameComponents();
        dataDir = (std::filesystem::temp_directory_path() /
                   ("camp-test-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                      .string();
        std::filesystem::remove_all(dataDir);
        std::filesystem::create_directories(dataDir);
        storage::SetDataDirOverride(dataDir);
        Screen::SetSize(720, 1560);
        engine = std::make_unique<Engine>(CAMP_FIXTURES_DIR "/game");
        modules = std::make_unique<GameModules>(*engine);
        Trace::SetSink([this](const std::string& name, const Trace::Json& fields) {
            events.push_back(name);
            log.emplace_back(name, fields);
        });
    }
    void TearDown() override {
        Trace::SetSink(nullptr);
        modules.reset();
        engine.reset();
        storage::SetDataDirOverride("");
        std::filesystem::remove_all(dataDir);
    }

    void LoadBattle() { engine->LoadSceneNow("Battle Scene"); }
    std::string SavePath() const { return dataDir + "/test.save"; }
    int Count(const std::string& event) const {
        int n = 0;
        for (auto& e : events) n += e == event;
        return n;
    }
    std::vector<std::string> FilesInDataDir() const {
        BackgroundWriter::FinishAll();  // no save half way, with its temporary file
        std::vector<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(dataDir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string dataDir;
    // A fresh engine (the old one goes), as a new start of the game would have.
    void Restart() {
        modules.reset();
        engine = std::make_unique<Engine>(CAMP_FIXTURES_DIR "/game");
        modules = std::make_unique<GameModules>(*engine);
    }

    // Frames until `done` holds, at most `limit`; -1 if it never did.
    template <class F>
    int FramesUntil(F done, int limit) {
        for (int i = 1; i <= limit; ++i) {
            engine->RunFrames(1);
            if (done()) return i;
        }
        return -1;
    }

    std::unique_ptr<Engine> engine;
    std::unique_ptr<GameModules> modules;
    std::vector<std::string> events;
    std::vector<std::pair<std::string, Trace::Json>> log;  // events with their fields
};

}  // namespace camp::test
