// sim: runs the game headlessly for a while, feeding a timeline of input and writing a trace.
#include <spdlog/spdlog.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "CommandLine.h"
#include "autopilot/Autopilot.h"
#include "autopilot/RunReport.h"
#include "core/Simulation.h"
#include "platform/io/Log.h"
#include "platform/io/NumberFormat.h"
#include "platform/io/Storage.h"
#include "platform/render/RenderModule.h"
#include "platform/render/Window.h"
#include "platform/scene/Time.h"

// Settles the whole command line before the simulation exists: options, then screenshots and time
// scales, then the input timeline, then the output files. Only then does it build the simulation,
// hang the hooks on it and run it. The exit status tells a script what happened: 2 for arguments
// or files refused before the run, 1 for a failure in the run or its results, 3 for an autopilot
// that stalled, 0 otherwise.
int main(int argc, char** argv) {
    camp::LogToStandardError();
    camp::SimOptions opt;
    std::string inputFile, traceFile, locale, screen;
    std::vector<std::string> screenshotArgs;
    CLI::App app{"Runs the game without a window: a scene, a clock, a timeline of input, a trace."};
    app.add_option("--scene", opt.scene,
                   "scene to load (default: the loading scene, which goes on to the play scene)");
    // Numbers are plain decimals, finite and in range: NaN or 1e300 would give runs of no frame, one absurd
    // frame or no end, and "0x10" is not what anyone means by ten.
    using camp::cli::Decimal;
    bool autopilot = false;
    std::string reportFile;
    std::vector<std::string> timeScaleArgs;
    // The option's pointer is kept because its count() is how the code below tells a --seconds
    // that was given from the value opt started with.
    auto* seconds = app.add_option("--seconds", opt.seconds,
                                   "simulated clock time to run (required, except with --autopilot: 3600)")
                        ->check(Decimal(0, 86400, "seconds from 0 to 86400 (a day)"));
    app.add_flag("--autopilot", autopilot,
                 "a player made of code plays from where the save stands to the end of the level, "
                 "through the same input as a person; the run stops a moment after the end");
    app.add_option("--report", reportFile,
                   "with --autopilot: write a JSON summary of the run here (milestones, deaths, kills, "
                   "currency, frame times, memory)");
    app.add_option("--time-scale", timeScaleArgs,
                   "set the game's time scale at a clock time, TIME:SCALE such as 30:2 (repeatable), as "
                   "a slowed or hurried device would");
    app.add_option("--seed", opt.seed, "random seed: the same seed and timeline give the same run")
        ->check(camp::cli::DecimalDigits());
    app.add_option("--data-dir", opt.dataDir, "folder for the save file (default: the player's data folder)")
        ->check(camp::cli::NonEmptyPath());
    app.add_option("--input", inputFile, "timeline of input, JSON lines such as {\"t\": 1.5, \"key\": \"M\"}")
        ->check(camp::cli::NonEmptyPath())
        ->check(CLI::ExistingFile);
    app.add_option("--trace", traceFile, "write the trace (JSON lines) here instead of to standard output")
        ->check(camp::cli::NonEmptyPath());
    app.add_option("--frame-time", opt.frameTime, "seconds per frame")
        ->check(Decimal(0.0001, 1, "seconds from 0.0001 to 1"));
    app.add_option("--locale", locale, "number culture for texts, e.g. de_DE (default: the process locale)");
    app.add_option("--screen", screen, "simulated screen size in pixels, WxH (default 720x1560)");
    app.add_flag("--testing", opt.testing,
                 "turn on the developer aids: test keys and the test currency button");
    app.add_option("--levels", opt.levelsDir, "levels folder (default: the game's own)")
        ->check(camp::cli::NonEmptyPath())
        ->check(CLI::ExistingDirectory);
    app.add_option("--screenshot", screenshotArgs,
                   "render offscreen and write a PNG at a game time, TIME:FILE such as 2:/tmp/shot.png "
                   "(repeatable; no display needed)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // exit() prints the help or the error. Asking for help gives 0; CLI11's various error
        // codes are all folded into 2.
        return app.exit(e) == 0 ? 0 : 2;
    }
    if (seconds->count() == 0) {
        if (!autopilot) {
            std::cerr << "sim: --seconds is required\n";
            return 2;
        }
        // An upper limit rather than a length: the autopilot loop below usually has its own
        // reasons to stop, the end of the level or a stall.
        opt.seconds = 3600;
    }
    // A run ends at the first frame that reaches its time; one shorter than a frame would run none.
    if (opt.seconds + 1e-9 < opt.frameTime) {
        // The range check lets --seconds 0 through, so it is this test that catches it: with
        // --frame-time 0.0001, the smallest allowed, 0 + 1e-9 is still less than 0.0001. The 1e-9
        // lets a run of exactly one frame pass despite rounding.
        std::cerr << "sim: --seconds: a run of " << opt.seconds
                  << " s is shorter than one frame (--frame-time " << opt.frameTime << " s)\n";
        return 2;
    }
    if (!reportFile.empty() && !autopilot) {
        std::cerr << "sim: --report: a report is written only for an --autopilot run\n";
        return 2;
    }

    try {
        camp::NumberCulture::SetCurrent(camp::NumberCulture::ForPlayer(locale));
    } catch (const std::invalid_argument& e) {
        std::cerr << "sim: --locale: " << e.what() << "\n";
        return 2;
    }
    if (!screen.empty()) {
        int w = 0, h = 0;
        char x = 0, rest = 0;
        // The count must be exactly 3, and the last %c is there to catch trailing text: "720x1560"
        // fills three fields, "720x1560p" fills four and "720x" only two, so the last two are
        // refused.
        if (std::sscanf(screen.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || (x != 'x' && x != 'X') ||
            w <= 0 || h <= 0 || w > 16384 || h > 16384) {
            std::cerr << "sim: --screen: expected WIDTHxHEIGHT in pixels, such as 720x1560, not \"" << screen
                      << "\"\n";
            return 2;
        }
        opt.screenWidth = w;
        opt.screenHeight = h;
    }
    struct Shot {
        double t;
        std::string file;
    };
    std::vector<Shot> shots;
    for (const std::string& arg : screenshotArgs) {
        // The split is at the first colon, so the file name may hold colons of its own.
        size_t colon = arg.find(':');
        std::string time = colon == std::string::npos ? "" : arg.substr(0, colon);
        const std::optional<double> at = camp::cli::ParseDecimal(time);
        const double t = at.value_or(-1);
        // The order of the tests matters. Without a colon the time is empty and !at already
        // refuses it, before colon + 1 would wrap from npos to 0. "2:" is refused by the last
        // test: the colon is at 1 and the size is 2.
        if (!at || t < 0 || colon + 1 >= arg.size()) {
            std::cerr
                << "sim: --screenshot: expected TIME:FILE, a game time in seconds and a PNG file such as "
                   "2.5:/tmp/shot.png, not \""
                << arg << "\"\n";
            return 2;
        }
        // Refused here because takeShots(true) would otherwise take it at the end of the run, a
        // picture of another time than the one asked for.
        if (t > opt.seconds + 1e-9) {
            std::cerr << "sim: --screenshot: " << t << " s is after the end of the run (--seconds "
                      << opt.seconds << ")\n";
            return 2;
        }
        shots.push_back({t, arg.substr(colon + 1)});
    }
    // takeShots walks the list once with a single index, so the times must ascend. Shots of the
    // same time keep their command-line order.
    std::stable_sort(shots.begin(), shots.end(), [](const Shot& a, const Shot& b) { return a.t < b.t; });
    struct Scale {
        double t;
        float scale;
    };
    std::vector<Scale> scales;
    for (const std::string& arg : timeScaleArgs) {
        size_t colon = arg.find(':');
        std::optional<double> at, by;
        // Without this test, npos + 1 would wrap to 0 and the whole argument would be read as the
        // scale.
        if (colon != std::string::npos) {
            at = camp::cli::ParseDecimal(std::string_view(arg).substr(0, colon));
            by = camp::cli::ParseDecimal(std::string_view(arg).substr(colon + 1));
        }
        const double t = at.value_or(-1), scale = by.value_or(-1);
        if (!at || !by || t < 0 || scale < 0 || scale > 100) {
            std::cerr << "sim: --time-scale: expected TIME:SCALE, a clock time in seconds and a scale from 0 "
                         "to 100 such as 30:2, not \""
                      << arg << "\"\n";
            return 2;
        }
        scales.push_back({t, static_cast<float>(scale)});
    }
    // Stable, so that for equal times the last one given wins: 30:2 followed by 30:4 are both
    // applied in the same frame and leave the scale at 4.
    std::stable_sort(scales.begin(), scales.end(), [](const Scale& a, const Scale& b) { return a.t < b.t; });
    std::vector<camp::TimelineEntry> timeline;
    if (!inputFile.empty()) {
        std::string readError;
        std::optional<std::string> text = camp::storage::ReadAll(inputFile, &readError);
        if (!text) {
            std::cerr << "sim: --input: " << readError << "\n";
            return 2;
        }
        try {
            timeline = camp::ParseTimeline(*text, inputFile);
        } catch (const camp::TimelineError& e) {
            std::cerr << "sim: " << e.what() << "\n";
            return 2;
        }
    }
    // Opening with trunc empties an existing file, so both outputs are opened only after the
    // arguments and the timeline have been accepted. Opening them before the run also means a path
    // that cannot be written is told at once, not after an hour of play.
    std::ofstream reportOut;
    if (!reportFile.empty()) {
        reportOut.open(reportFile, std::ios::binary | std::ios::trunc);
        if (!reportOut) {
            std::cerr << "sim: --report: cannot write " << reportFile << "\n";
            return 2;
        }
    }
    std::ofstream traceOut;
    if (!traceFile.empty()) {
        traceOut.open(traceFile, std::ios::binary | std::ios::trunc);
        if (!traceOut) {
            std::cerr << "sim: --trace: cannot write " << traceFile << "\n";
            return 2;
        }
    }

    try {
        // Screenshots draw on an offscreen GL context of the simulated screen's size; without them the
        // sim opens no GL at all.
        std::unique_ptr<camp::Window> glWindow;
        // Declared after the window so that it is destroyed before it, while the GL context it
        // draws with still exists. A null render also means that no screenshots were asked for,
        // and is tested as such below.
        std::unique_ptr<camp::RenderModule> render;
        if (!shots.empty()) {
            std::string error;
            glWindow = std::make_unique<camp::Window>();
            render = std::make_unique<camp::RenderModule>();
            if (!glWindow->OpenOffscreen(opt.screenWidth, opt.screenHeight, &error) ||
                !render->Init(&error)) {
                std::cerr << "sim: --screenshot: " << error << "\n";
                return 1;
            }
        }
        camp::Simulation sim(opt);
        std::ostream& out = traceFile.empty() ? std::cout : traceOut;
        sim.SetSink([&out](const std::string& line) { out << line << '\n'; });
        size_t nextShot = 0;
        bool shotFailed = false;
        // Each at the end of the first frame that reaches its time; any left at the end of the run there.
        auto takeShots = [&](bool all) {
            // The 1e-9 absorbs the rounding of a clock summed from frame times: a shot at 2 is due
            // when the clock reads 1.9999999999. One frame can take several shots.
            for (; nextShot < shots.size() && (all || shots[nextShot].t <= sim.clock() + 1e-9); ++nextShot) {
                // The render module is not added to the engine, as the windowed game does it, so a
                // picture is drawn here only when a shot is due.
                render->RenderNow(sim.engine());
                std::string error;
                if (render->WritePng(shots[nextShot].file, &error)) {
                    std::cerr << "sim: wrote " << shots[nextShot].file << " at " << sim.clock() << " s\n";
                } else {
                    std::cerr << "sim: --screenshot: " << error << "\n";
                    // A failed write does not stop the run. The flag turns into exit status 1 once
                    // the remaining shots, the save and the report are done.
                    shotFailed = true;
                }
            }
        };
        // The autopilot looks after every frame and pushes what it does into the timeline; the report
        // hears the trace and times the frames.
        camp::TimelineHands hands(sim);
        std::unique_ptr<camp::Autopilot> pilot;
        camp::RunReport report;
        if (autopilot) {
            pilot = std::make_unique<camp::Autopilot>(hands, opt.seed);
            sim.SetEventHook([&](const std::string& name, const camp::Simulation::Json& fields) {
                report.Hear(sim.clock(), name, fields);
            });
        }
        using WallClock = std::chrono::steady_clock;
        auto lastFrame = WallClock::now();
        size_t nextScale = 0;
        sim.SetFrameHook([&] {
            auto now = WallClock::now();
            // Each scale is set once, when its time comes, and not held: whatever sets the time
            // scale later replaces it. It comes before the report's frame, which therefore sees
            // the new scale when it notes whether time stands still.
            for (; nextScale < scales.size() && scales[nextScale].t <= sim.clock() + 1e-9; ++nextScale)
                camp::Time::SetTimeScale(scales[nextScale].scale);
            if (pilot) {
                report.Frame(sim.clock(), std::chrono::duration<double>(now - lastFrame).count(),
                             camp::Time::timeScale() == 0);
                pilot->Tick(sim.clock());
            }
            if (render) takeShots(false);
            // Read again at the end of the hook, so the autopilot's thinking and the drawing of
            // screenshots are not counted in the next frame's time.
            lastFrame = WallClock::now();
        });
        sim.Start();
        sim.SetTimeline(std::move(timeline));
        bool stalled = false;
        if (pilot) {
            // In steps, so the run can stop a moment after the end of the level, or when it stalls.
            double endedAt = -1;
            while (sim.clock() + 1e-9 < opt.seconds) {
                // Steps of at most a second, the last one cut to fit: --seconds 2.5 runs 1, 1 and
                // 0.5.
                sim.Run(std::min(1.0, opt.seconds - sim.clock()));
                // The end is noticed only between steps, so endedAt may be up to a step late. A
                // level that ends at 100.3 s is seen at about 101, and the run stops at about 103.
                // The -1 means not ended yet.
                if (endedAt < 0 && report.ended()) endedAt = sim.clock();
                if (endedAt >= 0 && sim.clock() >= endedAt + 2) break;
                if (report.Stalled()) {
                    stalled = true;
                    std::cerr << "sim: the autopilot made no progress for a minute of play (at "
                              << sim.clock() << " s, " << pilot->activity() << ")\n";
                    break;
                }
            }
        } else {
            sim.RunToEnd();
        }
        // Takes what is left when the autopilot stopped early: a shot asked for at 3000 s of a run
        // that ended at 103 s shows the game at 103 s.
        if (render) takeShots(true);
        // The result is only kept here, so that a failed save does not cost the user the report
        // and the trace.
        const bool saved = sim.Finish();
        if (reportOut.is_open()) {
            reportOut << report.ToJson(opt.seed, sim.clock()).dump(2) << "\n";
            // Closing writes out what is still buffered, so a full disk may show only now; the
            // stream is tested after it for that reason.
            reportOut.close();
            if (!reportOut) {
                std::cerr << "sim: --report: cannot write " << reportFile << "\n";
                return 1;
            }
        }
        out.flush();
        if (!sim.engine().lastLoadError().empty()) {
            std::cerr << "sim: " << sim.engine().lastLoadError() << "\n";
            return 1;
        }
        std::cerr << "sim: ran " << sim.clock() << " s (" << sim.frames() << " frames) ending in scene \""
                  << sim.engine().activeSceneName() << "\"\n";
        // These tests are in order of precedence: 3 is returned only when the screenshots, the
        // save and the scene loading went well, so a script can take it to mean a stall and
        // nothing else.
        if (shotFailed) return 1;
        if (!saved) {
            std::cerr << "sim: the run's progress could not be saved (the log says why)\n";
            return 1;
        }
        if (stalled) return 3;
    } catch (const camp::LevelError& e) {
        std::cerr << "sim: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
