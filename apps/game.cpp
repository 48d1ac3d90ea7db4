// game: the window. Opens a phone-shaped window, loads the first scene (the loading scene goes on to the
// play scene) and plays with mouse, touch and keys; saves when closed, interrupted or sent to the background.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ctime>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "CommandLine.h"
#include "autopilot/Autopilot.h"
#include "core/GameComponents.h"
#include "core/GameManager.h"
#include "core/SaveManager.h"
#include "core/Simulation.h"
#include "platform/audio/Haptics.h"
#include "platform/audio/Sound.h"
#include "platform/io/BackgroundWriter.h"
#include "platform/io/Log.h"
#include "platform/io/NumberFormat.h"
#include "platform/io/Storage.h"
#include "platform/render/RenderModule.h"
#include "platform/render/SdlAudio.h"
#include "platform/render/SdlHaptics.h"
#include "platform/render/Window.h"
#include "platform/scene/Screen.h"
#include "platform/scene/Time.h"
#include "zombies/ZombieAreaController.h"

namespace {

volatile std::sig_atomic_t gStopRequested = 0;
extern "C" void OnStopSignal(int) {
    gStopRequested = 1;
}

// Quits and going to the background wait for the writer: a phone may never bring the app back.
void Save() {
    if (camp::SaveManager::instance) camp::SaveManager::instance->Save();
    camp::BackgroundWriter::FinishAll();
}

std::string ScreenshotName() {
    std::time_t now = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    return std::string("screenshot-") + stamp + ".png";
}

}  // namespace

int main(int argc, char** argv) {
    camp::LogToStandardError();
    std::string levelsDir = CAMP_LEVELS_DIR, dataDir;
    CLI::App app{
        "Plays the game in a window: mouse or touch drive the stick, WASD and arrows steer, Escape "
        "pauses, F12 saves a screenshot."};
    app.add_option("--levels", levelsDir, "levels folder (default: the game's own)")
        ->check(camp::cli::NonEmptyPath())
        ->check(CLI::ExistingDirectory);
    app.add_option("--data-dir", dataDir, "folder for the save file (default: the player's data folder)")
        ->check(camp::cli::NonEmptyPath());
    std::string locale;
    app.add_option("--locale", locale,
                   "number culture for texts, e.g. de_DE (default: LC_ALL, LC_NUMERIC or LANG)");
    bool testing = false;
    app.add_flag("--testing", testing,
                 "turn on the developer aids: test keys, F2 and the test currency button");
    bool autopilot = false;
    app.add_flag("--autopilot", autopilot,
                 "a demo: the autopilot plays until any touch, click or key hands control back");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }

    try {
        camp::NumberCulture::SetCurrent(camp::NumberCulture::ForPlayer(locale));
    } catch (const std::invalid_argument& e) {
        std::cerr << "game: --locale: " << e.what() << "\n";
        return 2;
    }
    std::string why;
    if (!camp::Window::DisplayAvailable(&why)) {
        std::cerr << "game: no display to open a window on (" << why
                  << "); use `sim --screenshot TIME:FILE` to see the game without one\n";
        return 1;
    }
    if (!dataDir.empty()) camp::storage::SetDataDirOverride(dataDir);
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);

    camp::RegisterGameComponents();
    camp::GameManager::testingRequested = testing;
    camp::Window window;
    std::string error;
    if (!window.Open(camp::WindowOptions{}, &error)) {
        std::cerr << "game: cannot open the window: " << error << "\n";
        return 1;
    }
    camp::Engine engine(levelsDir, static_cast<std::uint64_t>(std::time(nullptr)));
    camp::GameModules modules(engine);
    camp::RenderModule render(&window);
    if (!render.Init(&error)) {
        std::cerr << "game: cannot draw with " << window.Description() << ": " << error << "\n";
        return 1;
    }
    engine.AddModule(&render);
    camp::SdlHaptics haptics;
    if (haptics.Open()) camp::Haptics::SetBackend(&haptics);
    camp::SdlAudio audio;
    std::string audioError;
    if (audio.Open(&audioError))
        camp::Sound::SetBackend(&audio);
    else
        std::cerr << "game: no sound: " << audioError << "\n";  // plays on silent

    int status = 0;
    try {
        engine.LoadSceneNow(engine.levels().FirstScene());
    } catch (const camp::LevelError& e) {
        std::cerr << "game: " << e.what() << "\n";
        status = 1;
    }

    std::unique_ptr<camp::DemoPilot> demo;
    if (autopilot && status == 0)
        demo = std::make_unique<camp::DemoPilot>(engine, static_cast<std::uint64_t>(std::time(nullptr)));
    double demoClock = 0;

    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    bool backgroundPaused = false;
    float scaleBeforeBackground = 1;
    int swapInterval = -1;
    while (status == 0 && !gStopRequested) {
        auto frameStart = Clock::now();
        camp::WindowEvents events = window.PumpEvents(engine.input());
        if (events.quit) break;
        if (events.toBackground) {
            // A phone may never bring the app back: what was earned is written now.
            Save();
            if (!backgroundPaused) {
                scaleBeforeBackground = camp::Time::timeScale();
                camp::Time::SetTimeScale(0);
                backgroundPaused = true;
            }
        }
        if (events.toForeground && backgroundPaused) {
            camp::Time::SetTimeScale(scaleBeforeBackground);
            backgroundPaused = false;
        }

        float dt = std::chrono::duration<float>(frameStart - last).count();
        last = frameStart;
        engine.Frame(std::min(dt, 0.1f));  // a stall (a dragged window) is not a leap in the game
        if (demo) {
            demoClock += std::min(dt, 0.1f);
            demo->AfterFrame(demoClock, events.personActed);
        }
        // Developer control "Reset Zombies" (F2), offered only while the scene is being tested.
        if (engine.input().GetKeyDown("F2") && camp::GameManager::instance &&
            camp::GameManager::instance->isTesting)
            for (camp::ZombieAreaController* area :
                 engine.scene().FindObjectsOfType<camp::ZombieAreaController>())
                area->ResetZombies();
        if (events.screenshot) {
            std::string name = ScreenshotName();
            if (render.WritePng(name, &error))
                std::cerr << "game: wrote " << name << "\n";
            else
                std::cerr << "game: " << error << "\n";
        }
        window.Swap();

        // Pacing: the game's target frame rate, or the display's refresh when it asks for none.
        int target = camp::Screen::targetFrameRate();
        if (window.inBackground()) target = 10;  // nothing to see: spare the battery
        int wanted = target > 0 ? 0 : 1;
        if (wanted != swapInterval) window.SetSwapInterval(swapInterval = wanted);
        if (target > 0)
            std::this_thread::sleep_until(frameStart + std::chrono::duration<double>(1.0 / target));
    }
    Save();
    engine.RemoveModule(&render);
    camp::Haptics::SetBackend(nullptr);
    camp::Sound::SetBackend(nullptr);
    return status;
}
