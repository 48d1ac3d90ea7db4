// The play scene as shipped (levels/), loaded at a chosen screen size, with a data folder of its own.
#pragma once

#include "core/GameFixture.h"
#include "presentation/MainCanvas.h"

namespace camp::test {

// Builds a fresh engine and game modules around the shipped battle scene, with storage redirected
// to a temporary folder. Set-up prepares only the folder and the components; a test calls Load
// itself, and may do so again for another screen size.
class PlaySceneFixture : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterGameComponents();
        // The process id and test name keep tests running at the same time out of each other's
        // folders.
        dataDir = std::filesystem::temp_directory_path() /
                  ("camp-play-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dataDir);
        std::filesystem::create_directories(dataDir);
        storage::SetDataDirOverride(dataDir.string());
    }
    void TearDown() override {
        // The modules were built on a reference to the engine, so they go first.
        modules.reset();
        engine.reset();
        storage::SetDataDirOverride("");
        std::filesystem::remove_all(dataDir);
        // The screen size is static and outlives the test, so the default is put back for the next
        // one.
        Screen::SetSize(720, 1560);
    }

    void Load(int width = 720, int height = 1560) {
        modules.reset();
        engine.reset();
        Screen::SetSize(width, height);
        engine = std::make_unique<Engine>(CAMP_LEVELS_DIR);
        modules = std::make_unique<GameModules>(*engine);
        engine->LoadSceneNow("Battle Scene");
        engine->RunFrames(3);
        ASSERT_TRUE(MainCanvas::instance);
    }

    std::filesystem::path dataDir;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<GameModules> modules;
};

}  // namespace camp::test
