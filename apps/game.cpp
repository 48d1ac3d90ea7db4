// game: the window. Opens a phone-shaped window, loads the first scene (the loading scene goes on to the
// play scene) and plays with mouse, touch and keys; saves when closed, interrupted or sent to the background.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "CommandLine.h"
#include "autopilot/Autopilot.h"
#include "core/GameComponents.h"
#include "core/GameManager.h"
#include "core/SaveManager.h"
#include "core/Simulation.h"
#include "core/StateSnapshot.h"
#include "platform/audio/Haptics.h"
#include "platform/audio/Sound.h"
#include "platform/io/BackgroundWriter.h"
#include "platform/io/Log.h"
#include "platform/io/NumberFormat.h"
#include "platform/io/Storage.h"
#include "platform/render/MainLoop.h"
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

// The window, the engine and the devices of one run, and its frames.
struct Game {
    camp::Window window;
    std::unique_ptr<camp::Engine> engine;
    std::unique_ptr<camp::GameModules> modules;
    std::unique_ptr<camp::RenderModule> render;
    camp::SdlHaptics haptics;
    camp::SdlAudio audio;
    std::unique_ptr<camp::DemoPilot> demo;
    std::unique_ptr<camp::TraceLines> trace;
    double clock = 0;  // seconds played, for the demo and the trace
    std::chrono::steady_clock::time_point last;
    bool backgroundPaused = false;
    float scaleBeforeBackground = 1;

    ~Game() {
        trace.reset();
        if (engine && render) engine->RemoveModule(render.get());
        camp::Haptics::SetBackend(nullptr);
        camp::Sound::SetBackend(nullptr);
    }

    // 0 when the game is ready to play, else the exit status (the error already told).
    int Open(const std::string& levelsDir, std::uint64_t seed, bool withTrace) {
        std::string error;
        if (!window.Open(camp::WindowOptions{}, &error)) {
            std::cerr << "game: cannot open the window: " << error << "\n";
            return 1;
        }
        engine = std::make_unique<camp::Engine>(levelsDir, seed);
        modules = std::make_unique<camp::GameModules>(*engine);
        render = std::make_unique<camp::RenderModule>(&window);
        if (!render->Init(&error)) {
            std::cerr << "game: cannot draw with " << window.Description() << ": " << error << "\n";
            return 1;
        }
        engine->AddModule(render.get());
        if (haptics.Open()) camp::Haptics::SetBackend(&haptics);
        std::string audioError;
        if (audio.Open(&audioError))
            camp::Sound::SetBackend(&audio);
        else
            std::cerr << "game: no sound: " << audioError << "\n";  // plays on silent
        if (withTrace)
            trace = std::make_unique<camp::TraceLines>(
                [this] { return clock; }, [](const std::string& line) { std::cout << line << std::endl; });
        try {
            engine->LoadSceneNow(engine->levels().FirstScene());
        } catch (const camp::LevelError& e) {
            std::cerr << "game: " << e.what() << "\n";
            return 1;
        }
        last = std::chrono::steady_clock::now();
        return 0;
    }

    void StartDemo(std::uint64_t seed) { demo = std::make_unique<camp::DemoPilot>(*engine, seed); }

    // One frame; false ends the game.
    bool Frame() {
        if (gStopRequested) return false;
        auto frameStart = std::chrono::steady_clock::now();
        camp::WindowEvents events = window.PumpEvents(engine->input());
        if (events.quit) return false;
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

        float dt = std::min(std::chrono::duration<float>(frameStart - last).count(), 0.1f);
        last = frameStart;
        engine->Frame(dt);  // a stall (a dragged window) is not a leap in the game
        clock += dt;
        audio.MakeNextEffect();
        if (demo) demo->AfterFrame(clock, events.personActed);
        if (trace) trace->AfterFrame();
        // Developer control "Reset Zombies" (F2), offered only while the scene is being tested.
        if (engine->input().GetKeyDown("F2") && camp::GameManager::instance &&
            camp::GameManager::instance->isTesting)
            for (camp::ZombieAreaController* area :
                 engine->scene().FindObjectsOfType<camp::ZombieAreaController>())
                area->ResetZombies();
        if (events.screenshot) {
            std::string name = ScreenshotName(), error;
            if (render->WritePng(name, &error))
                std::cerr << "game: wrote " << name << "\n";
            else
                std::cerr << "game: " << error << "\n";
        }
        window.Swap();
        return true;
    }
};

}  // namespace

// The play scene's logic frame, as the native frame benchmark runs it: past its start-up, then timed.
// The run is made twice, each in a new simulation, and the second is the figure: a browser runs new code
// through a quick first compile and swaps in the optimised one while it runs, so the first run tells the
// start of a visit and the second the game as it plays on (natively both are the same).
double BenchRun(const camp::SimOptions& opt, int frames) {
    camp::Simulation sim(opt);
    sim.Start();
    sim.Run(1.0);
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) sim.engine().Frame(1.0f / 60.0f);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / frames;
}

int Bench(const std::string& levelsDir, int frames) {
    camp::SimOptions opt;
    opt.levelsDir = levelsDir;
    opt.scene = "Battle Scene";
    // A folder of its own: the run saves, and the player's save stays out of it.
    opt.dataDir = (std::filesystem::temp_directory_path() / "camp-bench").string();
    std::error_code ignored;
    std::filesystem::create_directories(opt.dataDir, ignored);
    double first = 0, second = 0;
    try {
        first = BenchRun(opt, frames);
        second = BenchRun(opt, frames);
    } catch (const camp::LevelError& e) {
        std::cerr << "game: " << e.what() << "\n";
        return 1;
    }
    std::cout << "{\"bench\":\"battleSceneFrame\",\"frames\":" << frames << ",\"meanMs\":" << second
              << ",\"firstRunMs\":" << first << "}" << std::endl;
    return 0;
}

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
    std::optional<std::uint64_t> seed;
    app.add_option("--seed", seed, "random seed (default: the time)")->check(camp::cli::DecimalDigits());
    bool trace = false;
    app.add_flag("--trace", trace,
                 "write the trace (JSON lines: events and the state each second, as sim writes) to standard "
                 "output");
    int benchFrames = 0;
    app.add_option("--bench", benchFrames,
                   "time this many logic frames of the play scene headlessly (no window; the figure the "
                   "frame benchmark gives natively), print the mean as JSON and end")
        ->check(CLI::Range(1, 100000));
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
    if (benchFrames > 0) return Bench(levelsDir, benchFrames);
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
    // Everything the frames use lives on the heap: where the platform owns the loop (the browser), this
    // function's stack does not outlive the call that starts it.
    static std::unique_ptr<Game> game;
    game = std::make_unique<Game>();
    int status = game->Open(levelsDir, seed ? *seed : static_cast<std::uint64_t>(std::time(nullptr)), trace);
    if (status != 0) return status;
    if (autopilot) game->StartDemo(seed ? *seed : static_cast<std::uint64_t>(std::time(nullptr)));
    camp::RunMainLoop(game->window, {[] { return game->Frame(); }, [] { Save(); }});
    Save();
    game.reset();
    return 0;
}
