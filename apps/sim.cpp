// sim: runs the game headlessly for a while, feeding a timeline of input and writing a trace.
#include <spdlog/spdlog.h>
#include <CLI/CLI.hpp>

#include <clocale>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "core/Simulation.h"
#include "platform/NumberFormat.h"

int main(int argc, char** argv) {
    camp::SimOptions opt;
    std::string inputFile, traceFile, locale, screen;
    CLI::App app{"Runs the game without a window: a scene, a clock, a timeline of input, a trace."};
    app.add_option("--scene", opt.scene,
                   "scene to load (default: the loading scene, which goes on to the play scene)");
    app.add_option("--seconds", opt.seconds, "simulated clock time to run")
        ->required()
        ->check(CLI::NonNegativeNumber);
    app.add_option("--seed", opt.seed, "random seed: the same seed and timeline give the same run");
    app.add_option("--data-dir", opt.dataDir, "folder for the save file (default: the player's data folder)");
    app.add_option("--input", inputFile, "timeline of input, JSON lines such as {\"t\": 1.5, \"key\": \"M\"}")
        ->check(CLI::ExistingFile);
    app.add_option("--trace", traceFile, "write the trace (JSON lines) here instead of to standard output");
    app.add_option("--frame-time", opt.frameTime, "seconds per frame")->check(CLI::PositiveNumber);
    app.add_option("--locale", locale, "number culture for texts, e.g. de_DE (default: the process locale)");
    app.add_option("--screen", screen, "simulated screen size in pixels, WxH (default 720x1560)");
    app.add_option("--levels", opt.levelsDir, "levels folder (default: the game's own)")
        ->check(CLI::ExistingDirectory);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }

    std::setlocale(LC_NUMERIC, "");
    try {
        if (!locale.empty()) camp::NumberCulture::SetCurrent(camp::NumberCulture::FromName(locale));
    } catch (const std::invalid_argument& e) {
        std::cerr << "sim: --locale: " << e.what() << "\n";
        return 2;
    }
    if (!screen.empty()) {
        int w = 0, h = 0;
        char x = 0, rest = 0;
        if (std::sscanf(screen.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || (x != 'x' && x != 'X') ||
            w <= 0 || h <= 0 || w > 16384 || h > 16384) {
            std::cerr << "sim: --screen: expected WIDTHxHEIGHT in pixels, such as 720x1560, not \"" << screen
                      << "\"\n";
            return 2;
        }
        opt.screenWidth = w;
        opt.screenHeight = h;
    }
    std::vector<camp::TimelineEntry> timeline;
    if (!inputFile.empty()) {
        std::ifstream in(inputFile, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        if (!in && !in.eof()) {
            std::cerr << "sim: --input: cannot read " << inputFile << "\n";
            return 2;
        }
        try {
            timeline = camp::ParseTimeline(ss.str(), inputFile);
        } catch (const camp::TimelineError& e) {
            std::cerr << "sim: " << e.what() << "\n";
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
        camp::Simulation sim(opt);
        std::ostream& out = traceFile.empty() ? std::cout : traceOut;
        sim.SetSink([&out](const std::string& line) { out << line << '\n'; });
        sim.Start();
        sim.SetTimeline(std::move(timeline));
        sim.RunToEnd();
        sim.Finish();
        out.flush();
        if (!sim.engine().lastLoadError().empty()) {
            std::cerr << "sim: " << sim.engine().lastLoadError() << "\n";
            return 1;
        }
        std::cerr << "sim: ran " << sim.clock() << " s (" << sim.frames() << " frames) ending in scene \""
                  << sim.engine().activeSceneName() << "\"\n";
    } catch (const camp::LevelError& e) {
        std::cerr << "sim: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
