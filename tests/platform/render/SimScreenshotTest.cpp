// `sim --screenshot`: PNGs at game times from an offscreen context, and clear refusals of bad requests.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace camp {
namespace {

// Runs the simulator program through a shell and judges it by its exit status and its stderr text.
// Each test builds an argument string and RunSim returns both results, with the text added to
// failure messages.
struct SimRun {
    int status;
    std::string output;
};
SimRun RunSim(const std::string& args) {
    // The order of the redirects matters: stderr joins the pipe before stdout is dropped. Swapped,
    // both would go to /dev/null and output would stay empty.
    std::string cmd = std::string(CAMP_SIM_PATH) + " " + args + " 2>&1 >/dev/null";
    SimRun r{0, ""};
    FILE* p = popen(cmd.c_str(), "r");
    char buf[512];
    while (p && fgets(buf, sizeof buf, p)) r.output += buf;
    int raw = p ? pclose(p) : -1;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

TEST(SimScreenshotTest, WritesAPngAtEachRequestedTime) {
    auto dir = std::filesystem::temp_directory_path() / "camp-sim-shots";
    // Pictures left from an earlier run would satisfy the size checks below.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    SimRun r = RunSim("--seconds 0.5 --screen 90x195 --data-dir " + dir.string() + " --screenshot 0.25:" +
                      (dir / "a.png").string() + " --screenshot 0.5:" + (dir / "b.png").string());
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_GT(std::filesystem::file_size(dir / "a.png"), 100u);
    EXPECT_GT(std::filesystem::file_size(dir / "b.png"), 100u);
    std::filesystem::remove_all(dir);
}

TEST(SimScreenshotTest, RefusesRequestsItCannotMeet) {
    // In turn: no time, a time that is not a number, no path, and second 9 of a 1-second run.
    const char* bad[] = {"--screenshot 1.png", "--screenshot x:1.png",
                         "--screenshot 0.5:", "--screenshot 9:a.png"};
    for (const char* args : bad) {
        SimRun r = RunSim(std::string("--seconds 1 ") + args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.output.find("--screenshot"), std::string::npos) << args << ": " << r.output;
    }
}

}  // namespace
}  // namespace camp
