// The sim as a program: same seed and timeline give the same bytes; bad input gives a clear error.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include <cmath>
#include <map>

#include "core/ProgramRun.h"
#include "core/SaveData.h"

namespace camp {
namespace {

namespace fs = std::filesystem;

using RunResult = test::ProgramResult;
using test::RunProgram;

// Takes the arguments as one string, quoted the way a shell wants them: a scene name with a space
// carries its own quotes, and '' stands for an empty argument.
RunResult RunSim(const std::string& args) {
    return RunProgram(CAMP_SIM_PATH, args);
}

// Reads the whole file byte for byte. A file that cannot be opened gives an empty string rather
// than an error, so two missing files compare equal; tests that compare files also look for
// something inside them.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Gives each test a scratch folder of its own, used for timelines, traces and the sim's data
// folder, so that no run plays on a real save or on what another test left.
class SimTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running side by side apart, and the test's name keeps
        // tests within one process apart.
        dir = fs::temp_directory_path() / ("camp-sim-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process id can come round again, so leftovers under the same name go first; removing a
        // folder that is not there is no error.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    // Runs after a failed ASSERT too, since that only leaves the test's body.
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

// Starts without --scene, so the run passes through the loading scene first. Each run has its own
// data folder; with a shared one the second would begin from the first one's save and could not
// match.
TEST_F(SimTest, SameSeedAndTimelineGiveTheSameTraceAndSave) {
    // The later key stands first and a blank line lies between, so the reader has to take both.
    // The unnamed stream closes at the end of the statement, which puts the text on disk before
    // the sim starts.
    std::ofstream(dir / "timeline.jsonl") << "{\"t\": 2.5, \"key\": \"M\"}\n\n{\"t\": 2.0, \"key\": \"M\"}\n";
    for (const char* run : {"a", "b"}) {
        fs::create_directories(dir / run);
        auto r =
            RunSim("--seconds 9 --seed 9 --testing --data-dir " + (dir / run).string() + " --input " +
                   (dir / "timeline.jsonl").string() + " --trace " + (dir / run / "trace.jsonl").string());
        ASSERT_EQ(r.exitCode, 0) << r.output;
    }
    std::string trace = Slurp(dir / "a" / "trace.jsonl");
    EXPECT_EQ(trace, Slurp(dir / "b" / "trace.jsonl"));
    EXPECT_EQ(Slurp(dir / "a" / "player.save"), Slurp(dir / "b" / "player.save"));
    // The loading scene went on to the play scene, the keys were seen and the snapshot kept count.
    EXPECT_NE(trace.find("\"event\":\"sceneLoaded\",\"scene\":\"Battle Scene\""), std::string::npos) << trace;
    // Both this and the next check match the raw text, so the order of the fields and the way
    // numbers are written count as well as the values.
    EXPECT_NE(trace.find("\"event\":\"testKey\",\"key\":\"M\""), std::string::npos);
    EXPECT_NE(trace.find("{\"t\":4.0,\"state\":{\"currency\":2000.0"), std::string::npos) << trace;
    // The keys' money saves by itself a few seconds on; the write is told in the frame that asked for it,
    // whatever the writer's thread took in wall time.
    const std::size_t asked = trace.find("\"event\":\"saveRequested\"", trace.find("\"key\":\"M\""));
    // The search began at the first M key, so a save asked for earlier does not count. What
    // follows uses the result as a position, hence the ASSERT.
    ASSERT_NE(asked, std::string::npos) << trace;
    // Cuts the start of that trace line, from its opening brace up to the event: a line such as
    // {"t":5.0,"event":"saveRequested"} gives {"t":5.0, with its comma. Finding the same start
    // before saveWritten shows that both events carry the same time.
    const std::string when =
        trace.substr(trace.rfind("{\"t\":", asked), asked - trace.rfind("{\"t\":", asked));
    EXPECT_NE(trace.find(when + "\"event\":\"saveWritten\"", asked), std::string::npos) << when << "\n"
                                                                                        << trace;
    auto save = savefile::Read(Slurp(dir / "a" / "player.save"));
    ASSERT_TRUE(save.data) << save.error;
    // rfind with position 0 can match at the very start only, so this asks whether the file begins
    // with the XML header, with nothing before it.
    EXPECT_EQ(
        Slurp(dir / "a" / "player.save").rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<SaveData ", 0),
        0u);
}

// The finger goes 300 to the right in two moves with y unchanged, rests there from 0.7 to 2.5 and
// lifts where it is. The state at 2 s is thus taken under a full push and the one at 4 s a second
// and a half after the release.
TEST_F(SimTest, AFingerDraggedRightWalksTheSurvivorAlongXAndReleasingStopsIt) {
    std::ofstream(dir / "drag.jsonl")
        << "{\"t\": 0.5, \"touch\": \"down\", \"finger\": 0, \"x\": 360, \"y\": 400}\n"
           "{\"t\": 0.6, \"touch\": \"move\", \"finger\": 0, \"x\": 510, \"y\": 400}\n"
           "{\"t\": 0.7, \"touch\": \"move\", \"finger\": 0, \"x\": 660, \"y\": 400}\n"
           "{\"t\": 2.5, \"touch\": \"up\", \"finger\": 0, \"x\": 660, \"y\": 400}\n";
    auto r = RunSim("--scene \"Battle Scene\" --seconds 4 --data-dir " + dir.string() + " --input " +
                    (dir / "drag.jsonl").string() + " --trace " + (dir / "trace.jsonl").string());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::ifstream in(dir / "trace.jsonl");
    std::string line;
    // Keeps one state per whole second. Times are rounded, so 1.9999 still counts as second 2, and
    // of several states that round to the same second the last in the file stays.
    std::map<int, nlohmann::json> states;
    while (std::getline(in, line)) {
        auto j = nlohmann::json::parse(line);
        if (j.contains("state")) states[static_cast<int>(std::lround(j["t"].get<double>()))] = j["state"];
    }
    // Indexing the map for a missing second would quietly add a null state, and the checks below
    // would then fail for the wrong reason.
    ASSERT_TRUE(states.count(2) && states.count(4));
    // Pushed to the rim: full speed along +x, facing +x.
    EXPECT_EQ(states[2]["move"], nlohmann::json::array({1.0, 0.0}));
    // Velocity, facing and position are x, y, z, so index 0 is the way of the drag and index 2 the
    // ground axis across it.
    EXPECT_NEAR(states[2]["velocity"][0].get<double>(), 6.0, 1e-3);
    EXPECT_NEAR(states[2]["velocity"][2].get<double>(), 0.0, 1e-3);
    EXPECT_NEAR(states[2]["facing"][0].get<double>(), 1.0, 1e-3);
    // From 0.7 to 2.0 at 6 a second makes about 7.8 of travel.
    EXPECT_GT(states[2]["position"][0].get<double>(), 5.0);
    // Released: standing still, the camera caught up within its bounds.
    EXPECT_NEAR(states[4]["velocity"][0].get<double>(), 0.0, 1e-6);
    EXPECT_NEAR(states[4]["cameraHolder"][0].get<double>(), states[4]["position"][0].get<double>(), 0.05);
}

// The run stops 1.5 s after the key, before the few seconds after which money saves by itself, so
// the 1000 in the file has to come from the save made on quitting.
TEST_F(SimTest, TheRunEndsAsANormalQuitWithEverythingSaved) {
    std::ofstream(dir / "money.jsonl")
        << "{\"t\": 1.5, \"key\": \"M\"}\n";  // +1000, which saves nothing itself
    auto r =
        RunSim("--scene \"Battle Scene\" --seconds 3 --testing --data-dir " + dir.string() + " --input " +
               (dir / "money.jsonl").string() + " --trace " + (dir / "trace.jsonl").string());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    auto save = savefile::Read(Slurp(dir / "player.save"));
    ASSERT_TRUE(save.data) << save.error;
    EXPECT_EQ(save.data->playerSaveData->currency, 1000);
}

// A disk that takes no byte (a file-size limit of 0 stands in for a full one): no save is told as
// written, each failure is traced with its reason, and the run does not end as a success.
TEST_F(SimTest, SavesThatCannotBeWrittenAreToldAndFailTheRun) {
    // The double quote opened here is closed at the end of the arguments, so the whole line
    // becomes one sh -c command; that is why the scene name takes single quotes. With XFSZ
    // ignored, which exec passes on, a write over the limit fails with an error instead of killing
    // the sim. exec also makes the exit code the sim's own. There is no --trace, as the limit
    // would stop that file too; the pipe is not bound by it.
    auto r = RunProgram("sh -c \"trap '' XFSZ; ulimit -f 0; exec " + std::string(CAMP_SIM_PATH),
                        "--scene 'Battle Scene' --seconds 2 --data-dir " + dir.string() + "\"");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_EQ(r.output.find("\"saveWritten\""), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\"saveFailed\""), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("File too large"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("could not be saved"), std::string::npos) << r.output;
    // Not even an empty file may be left under the save's name, since the next start would find it
    // there.
    EXPECT_FALSE(fs::exists(dir / "player.save"));
}

// The level tool rewrites a level file as the game writes its save: with the file's permissions, through
// the author's own link, and never through a link in a folder anyone can write to.
TEST_F(SimTest, TheLevelToolRewritesKeepPermissionsAndRefuseLinksInSharedFolders) {
    // The smallest level that set-holster can work on: one object, w, with a WeaponController.
    const std::string level =
        "{\"objects\": [{\"id\": \"w\", \"components\": [{\"type\": \"WeaponController\"}]}]}";
    // With link set, the level's path is a symbolic link to a file in another folder. Mode 01777
    // is that of a shared temporary folder: anyone may add files, and the sticky bit limits who
    // may remove them. The exit code also tells whether the file must have changed.
    struct Case {
        const char* name;
        bool link;
        unsigned folderMode;
        int exitCode;
    };
    const Case cases[] = {
        {"a private file", false, 0755, 0},
        {"the author's link", true, 0755, 0},
        {"a link in a folder anyone can write to", true, 01777, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path levels = dir / "levels", elsewhere = dir / "elsewhere";
        fs::remove_all(levels);
        fs::remove_all(elsewhere);
        fs::create_directories(levels);
        fs::create_directories(elsewhere);
        // The file itself always gets the text and the permissions; in the link cases the tool is
        // still given the path in levels and reaches the file through the link.
        const fs::path file = c.link ? elsewhere / "yard.json" : levels / "yard.json";
        std::ofstream(file) << level;
        // Readable and writable by the owner alone, which is narrower than a new file usually
        // gets, so a rewrite that forgets to carry the permissions over shows up below.
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        if (c.link) fs::create_symlink(file, levels / "yard.json");
        // Set last, once the file and the link are in place, so that only the tool works under
        // this mode.
        fs::permissions(levels, static_cast<fs::perms>(c.folderMode));
        auto r = RunProgram(CAMP_LEVEL_PATH, (levels / "yard.json").string() + " set-holster w");
        fs::permissions(levels, fs::perms::owner_all);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        // The two sides must agree: on success the text differs from the original, on a refusal it
        // is the same to the byte.
        EXPECT_EQ(Slurp(file) == level, c.exitCode != 0) << Slurp(file);
        EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        // A rewrite that puts a new file in place by renaming could replace the link itself; the
        // link has to survive and the file behind it take the change.
        EXPECT_EQ(fs::is_symlink(levels / "yard.json"), c.link);
        // Counts what lies beside the link's target: the file alone, with no temporary file left
        // over. Without a link the folder stays empty.
        EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), {}), c.link ? 1 : 0);
        if (c.exitCode != 0) {
            EXPECT_NE(r.output.find("will not write through the link"), std::string::npos) << r.output;
        }
    }
}

// A trace on standard output is read by other programs line by line: the game's log lines (a damaged save
// is one) go to standard error and never break into it.
TEST_F(SimTest, ATraceOnStandardOutputHoldsOnlyTraceLinesAndLogsGoToStandardError) {
    std::ofstream(dir / "player.save") << "not a save at all";
    // Without --trace the trace goes to standard output. Standard error is sent to a file, so what
    // comes down the pipe is standard output alone.
    FILE* p = popen((std::string(CAMP_SIM_PATH) + " --scene \"Battle Scene\" --seconds 1 --data-dir " +
                     dir.string() + " 2>" + (dir / "stderr.txt").string())
                        .c_str(),
                    "r");
    ASSERT_TRUE(p);
    std::string out;
    std::array<char, 4096> buf{};
    // Appends just the bytes read, as the buffer is not null-terminated, and stops when a read
    // gives none.
    for (size_t n; (n = fread(buf.data(), 1, buf.size(), p)) > 0;) out.append(buf.data(), n);
    // Waits for the sim to end, so stderr.txt is complete when it is read below. A 0 also shows
    // that a damaged save does not fail the run.
    ASSERT_EQ(pclose(p), 0);
    std::istringstream lines(out);
    int traced = 0;
    for (std::string line; std::getline(lines, line); ++traced)
        EXPECT_TRUE(nlohmann::json::accept(line)) << line;
    // The loop above passes on empty output, so this makes sure there were lines to check.
    EXPECT_GT(traced, 2);
    EXPECT_NE(out.find("\"saveKeptAside\""), std::string::npos);
    EXPECT_NE(Slurp(dir / "stderr.txt").find("could not be used"), std::string::npos);
}

TEST_F(SimTest, TheShippedLevelHasTheTestControlsOffUnlessAskedFor) {
    std::ofstream(dir / "keys.jsonl") << "{\"t\": 1, \"key\": \"M\"}\n{\"t\": 1.5, \"key\": \"D\"}\n";
    for (bool testing : {false, true}) {
        // A fresh data folder for each pass; otherwise the second would start with the first one's
        // save.
        fs::remove_all(dir / "run");
        fs::create_directories(dir / "run");
        auto r = RunSim(std::string("--scene \"Battle Scene\" --seconds 3 ") + (testing ? "--testing " : "") +
                        "--data-dir " + (dir / "run").string() + " --input " + (dir / "keys.jsonl").string() +
                        " --trace " + (dir / "run" / "trace.jsonl").string());
        ASSERT_EQ(r.exitCode, 0) << r.output;
        std::string trace = Slurp(dir / "run" / "trace.jsonl");
        // Found must equal asked for, so one line covers both passes: the event has to be there
        // with --testing and absent without it.
        EXPECT_EQ(trace.find("\"event\":\"testKey\"") != std::string::npos, testing) << testing;
        EXPECT_EQ(trace.find("\"event\":\"playerHit\"") != std::string::npos, testing) << testing;
        auto save = savefile::Read(Slurp(dir / "run" / "player.save"));
        ASSERT_TRUE(save.data) << save.error;
        EXPECT_EQ(save.data->playerSaveData->currency, testing ? 1000 : 0) << testing;
    }
}

// The play scene as shipped, driven by scripted timelines (tests/fixtures/timelines).
class PlaySceneRun : public SimTest {
protected:
    // Plays a timeline with a fixed seed, so the counts below come out alike on every run, and
    // gives back the trace parsed line by line. It returns a value, where ASSERT cannot be used,
    // so after a failed run the tests still go on with whatever was traced.
    std::vector<nlohmann::json> Run(const std::string& timeline, double seconds) {
        auto r = RunSim("--scene \"Battle Scene\" --seconds " + std::to_string(seconds) +
                        " --seed 3 --testing --data-dir " + dir.string() + " --input " +
                        std::string(CAMP_FIXTURES_DIR) + "/timelines/" + timeline + " --trace " +
                        (dir / "trace.jsonl").string());
        EXPECT_EQ(r.exitCode, 0) << r.output;
        std::vector<nlohmann::json> lines;
        std::ifstream in(dir / "trace.jsonl");
        for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
        return lines;
    }
    // Lines that hold a state have no event and read as an empty name, so they never count.
    static int Count(const std::vector<nlohmann::json>& lines, const std::string& event) {
        int n = 0;
        for (auto& l : lines) n += l.value("event", "") == event;
        return n;
    }
    // Returns a reference into the caller's lines, which must therefore outlive it: keep them in a
    // variable, don't pass the result of Run directly.
    static const nlohmann::json& LastState(const std::vector<nlohmann::json>& lines) {
        for (auto it = lines.rbegin(); it != lines.rend(); ++it)
            if (it->contains("state")) return (*it)["state"];
        // Static, so that there is something to refer to when the trace holds no state. Reading a
        // key from this null throws, which fails the test.
        static const nlohmann::json none;
        return none;
    }
};

// The data folder starts empty, so the money at the end must equal the rewards summed from the
// trace. The clock check takes 2:50 to 2:59, which means the countdown began again within about
// the last ten seconds of the run.
TEST_F(PlaySceneRun, TheSurvivorHuntsReloadsAndLivesThroughTheFirstInvasion) {
    auto lines = Run("survive-first-invasion.jsonl", 52);
    EXPECT_GE(Count(lines, "campLeft"), 1);
    EXPECT_GE(Count(lines, "reloaded"), 1);
    EXPECT_EQ(Count(lines, "invasionStarted"), 1);
    EXPECT_EQ(Count(lines, "doorBroken"), 2);
    EXPECT_EQ(Count(lines, "invasionEnded"), 1);
    EXPECT_EQ(Count(lines, "died"), 0);
    float paid = 0;
    for (auto& l : lines)
        if (l.value("event", "") == "zombieKilled") paid += l["reward"].get<float>();
    const auto& last = LastState(lines);
    EXPECT_GT(paid, 0);
    EXPECT_EQ(last["currency"].get<float>(), paid);  // every kill paid its reward
    EXPECT_EQ(last["playingState"], 0);
    EXPECT_EQ(last["invadersAlive"], 0);
    // The countdown is running again from the configured 3:00.
    EXPECT_EQ(last["clock"].get<std::string>().rfind("2:5", 0), 0u) << last["clock"];
}

TEST_F(PlaySceneRun, OverrunTheSurvivorDiesAndTheRestartButtonBringsANewRound) {
    auto lines = Run("overrun-and-restart.jsonl", 27);
    EXPECT_EQ(Count(lines, "died"), 1);
    // The restart clears hasLost before the end, so the last state cannot show the defeat; it has
    // to be found in some state along the way.
    bool sawLost = false;
    for (auto& l : lines)
        if (l.contains("state") && l["state"].value("hasLost", false)) sawLost = true;
    EXPECT_TRUE(sawLost);
    EXPECT_EQ(Count(lines, "restart"), 1);
    const auto& last = LastState(lines);
    EXPECT_EQ(last["hasLost"], false);
    EXPECT_EQ(last["health"], 20.0);
    EXPECT_EQ(last["playingState"], 0);
}

TEST_F(SimTest, BadInputEndsWithAClearMessage) {
    // The first line is good and the second bad, so the message has to count lines to name the
    // right one.
    std::ofstream(dir / "bad.jsonl") << "{\"t\": 1, \"key\": \"M\"}\n{\"t\": 2, \"key\": \"Nope\"}\n";
    std::ofstream(dir / "junk.jsonl") << "{\"t\": 1,\n";
    std::ofstream(dir / "touch.jsonl") << "{\"t\": 1, \"touch\": \"press\", \"x\": 1, \"y\": 1}\n";
    std::ofstream(dir / "nox.jsonl")
        << "{\"t\": 1, \"key\": \"M\"}\n{\"t\": 1, \"touch\": \"down\", \"y\": 1}\n";
    struct Case {
        std::string args;
        std::string says;
    };
    // Each case breaks one thing and asks for the words that point to it: the option's name, the
    // file, the line or the values allowed. The empty case shows that --seconds must be given.
    const Case cases[] = {
        {"--seconds 1 --bogus", "bogus"},
        {"", "--seconds"},
        {"--seconds -3", "seconds"},
        {"--seconds 1 --input " + (dir / "missing.jsonl").string(), "missing.jsonl"},
        {"--seconds 1 --input " + (dir / "bad.jsonl").string(), "line 2"},
        {"--seconds 1 --input " + (dir / "junk.jsonl").string(), "line 1"},
        {"--seconds 1 --input " + (dir / "touch.jsonl").string(), "\"down\", \"move\" or \"up\""},
        {"--seconds 1 --input " + (dir / "nox.jsonl").string(), "line 2: a touch needs \"x\""},
        {"--seconds 1 --screen 10by20", "--screen"},
        {"--seconds 1 --locale xx_NOWHERE", "xx_NOWHERE"},
        {"--seconds 1 --scene Nowhere", "Nowhere"},
    };
    for (const Case& c : cases) {
        auto r = RunSim(c.args + " --data-dir " + dir.string());
        EXPECT_NE(r.exitCode, 0) << c.args;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
    }
}

// An empty path is a script's unset variable: taken as the default it would play on the player's own save
// or throw the trace away. Both programs refuse it before anything runs (the window's before it opens).
TEST_F(SimTest, AnEmptyPathIsRefusedByBothProgramsBeforeAnythingRuns) {
    std::ofstream(dir / "t.jsonl") << "{\"t\": 1, \"key\": \"M\"}\n";
    const fs::path fallback = dir / "player";  // where the default would have played
    struct Case {
        const char* program;
        std::string args;
        const char* option;
    };
    // A valid length and data folder, so that the empty path is the one thing wrong. The first
    // case goes without, as the data folder is what it leaves empty.
    const std::string run = " --seconds 1 --data-dir " + dir.string();
    const Case cases[] = {
        {CAMP_SIM_PATH, "--seconds 1 --data-dir ''", "--data-dir"},
        {CAMP_SIM_PATH, "--levels ''" + run, "--levels"},
        {CAMP_SIM_PATH, "--trace ''" + run, "--trace"},
        {CAMP_SIM_PATH, "--input ''" + run, "--input"},
        {CAMP_GAME_PATH, "--data-dir ''", "--data-dir"},
        {CAMP_GAME_PATH, "--levels ''", "--levels"},
    };
    for (const Case& c : cases) {
        // The assignment before the command sets the variable for that one process. It names a
        // folder that does not exist yet, so a program that fell back to its default would give
        // itself away by creating it.
        auto r = RunProgram("CAMP_SIEGE_DATA_DIR=" + fallback.string() + " " + c.program, c.args);
        EXPECT_EQ(r.exitCode, 2) << c.program << " " << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(std::string(c.option) + ": an empty path"), std::string::npos)
            << c.program << " " << c.args << "\n"
            << r.output;
        EXPECT_EQ(r.output.find("\"t\":"), std::string::npos) << c.args;  // no trace was written out
        EXPECT_FALSE(fs::exists(fallback)) << c.program << " " << c.args;
    }
    // The same options with something in them run as before.
    auto r =
        RunSim("--input " + (dir / "t.jsonl").string() + " --trace " + (dir / "trace.jsonl").string() + run);
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

// A line that is not JSON because of one value names the line, the key and the value.
TEST_F(SimTest, AMalformedValueInATimelineIsNamedWithItsLineAndKey) {
    struct Case {
        std::string line;
        std::string says;
    };
    // The value is expected back as it was spelled, NaN apart from nan and 0x10 not turned into
    // 16. 1e309 is well-formed JSON but lies beyond the largest double, about 1.8e308, so its
    // message speaks of the range.
    const Case cases[] = {
        {"{\"t\": NaN, \"key\": \"M\"}", "line 2: \"t\" has NaN"},
        {"{\"t\": 1, \"touch\": \"down\", \"x\": nan, \"y\": 1}", "line 2: \"x\" has nan"},
        {"{\"t\": 0x10, \"key\": \"M\"}", "line 2: \"t\" has 0x10"},
        {"{\"t\": 1, \"touch\": \"down\", \"x\": 1, \"y\": Infinity}", "line 2: \"y\" has Infinity"},
        {"{\"t\": 1, \"key\": M}", "line 2: \"key\" has M"},
        {"{\"t\": 1e309, \"key\": \"M\"}", "line 2: \"t\" has 1e309, a number beyond the range"},
        {"{\"t\": 1,", "line 2: not a JSON object"},  // no single value to blame
    };
    for (const Case& c : cases) {
        std::ofstream(dir / "t.jsonl") << "{\"t\": 0.5, \"key\": \"M\"}\n" << c.line << "\n";
        auto r = RunSim("--seconds 1 --data-dir " + dir.string() + " --input " + (dir / "t.jsonl").string());
        EXPECT_EQ(r.exitCode, 2) << c.line << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.line << "\n" << r.output;
    }
}

TEST_F(SimTest, NumbersOutOfRangeAndAbsurdOptionsEndWithTheDocumentedCodeAndAMessage) {
    struct Case {
        std::string args;
        int exitCode;
        std::vector<std::string> says;
    };
    // Three limits: 1e309 does not fit a double; 1e39 does, but not a float, whose largest is
    // about 3.4e38; and 4294967296 is 2^32, which cut to 32 bits would pass for finger 0.
    std::ofstream(dir / "far.jsonl") << "{\"t\": 1e309, \"key\": \"M\"}\n";
    std::ofstream(dir / "wide.jsonl") << "{\"t\": 1, \"touch\": \"down\", \"x\": 1e39, \"y\": 1}\n";
    std::ofstream(dir / "finger.jsonl")
        << "{\"t\": 1, \"touch\": \"down\", \"finger\": 4294967296, \"x\": 1, \"y\": 1}\n";
    // Exit code 2 stands for a command line or timeline that cannot be used. The two cases with
    // code 0 keep the number rules from growing too strict: +2, 1.5e0 and .5 are decimal numbers,
    // and 1.5 s in frames of 0.5 s makes 3 frames.
    std::vector<Case> cases = {
        {"--seconds nan", 2, {"--seconds", "nan"}},
        {"--seconds 1e300", 2, {"--seconds"}},
        {"--seconds 1 --frame-time nan", 2, {"--frame-time"}},
        {"--seconds 1 --frame-time 1e300", 2, {"--frame-time"}},
        {"--seconds 1 --frame-time 1e-50", 2, {"--frame-time"}},
        {"--seconds 1 --input " + (dir / "far.jsonl").string(), 2, {"far.jsonl line 1", "range"}},
        {"--seconds 1 --input " + (dir / "wide.jsonl").string(), 2, {"wide.jsonl line 1", "\"x\""}},
        {"--seconds 1 --input " + (dir / "finger.jsonl").string(), 2, {"finger.jsonl line 1", "finger"}},
        {"", 2, {"--seconds"}},
        {"--seconds 1 --report " + (dir / "r.json").string(), 2, {"--report", "--autopilot"}},
        {"--autopilot --seconds 1 --report " + (dir / "no" / "r.json").string(), 2, {"--report", "r.json"}},
        {"--seconds 1 --time-scale 5", 2, {"--time-scale", "\"5\""}},
        {"--seconds 1 --time-scale 1:-1", 2, {"--time-scale", "1:-1"}},
        {"--seconds 1 --time-scale 1:nan", 2, {"--time-scale"}},
        {"--seconds 1 --time-scale :2", 2, {"--time-scale"}},
        // Decimal numbers only, and a run of at least one frame.
        {"--seconds 0x10", 2, {"--seconds", "0x10"}},
        {"--seconds ' 5'", 2, {"--seconds", "\" 5\""}},
        {"--seconds inf", 2, {"--seconds", "inf"}},
        {"--seconds 1e-300", 2, {"--seconds", "shorter than one frame"}},
        {"--seconds 0", 2, {"--seconds", "shorter than one frame"}},
        {"--seconds 0.5 --frame-time 0.6", 2, {"--seconds", "shorter than one frame"}},
        {"--seconds 1 --frame-time 0x1p-4", 2, {"--frame-time", "0x1p-4"}},
        {"--seconds 1 --seed 0x10", 2, {"--seed", "0x10"}},
        {"--seconds 1 --seed 1e3", 2, {"--seed", "1e3"}},
        {"--seconds 2 --screenshot 0x1:" + (dir / "s.png").string(), 2, {"--screenshot", "0x1"}},
        {"--seconds 1 --time-scale 0x1:2", 2, {"--time-scale", "0x1:2"}},
        {"--seconds 1 --time-scale 0.5:0x2", 2, {"--time-scale", "0.5:0x2"}},
        {"--seconds 1 --time-scale 0.5:inf", 2, {"--time-scale", "0.5:inf"}},
        {"--seconds 0.0166666666667 --time-scale 0.5:+2", 0, {"1 frames"}},
        {"--seconds 1.5e0 --frame-time .5", 0, {"3 frames"}},
    };
    // Level files: each a scene of its own, read by the sim and by the level tool alike.
    std::string deep;
    // 2000 objects, each inside the children of the one before. All brackets are closed again
    // below, so the text is well-formed and the depth alone can be refused.
    for (int i = 0; i < 2000; ++i) deep += "{\"name\": \"n\", \"children\": [";
    deep += "{\"name\": \"leaf\"}";
    for (int i = 0; i < 2000; ++i) deep += "]}";
    // Each level text with the words its message must hold. 4294967298 is 2^32 + 2: cut to 32 bits
    // it would become a harmless 2, within the 0 to 31 of a layer, so the range has to be checked
    // before the value is narrowed.
    const std::vector<std::pair<std::string, std::vector<std::string>>> levels = {
        {"{\"objects\": [{\"id\": \"a\", \"position\": [0, 1e309, 0]}]}", {"not valid JSON"}},
        {"{\"objects\": [{\"id\": \"a\", \"position\": [0, 1e39, 0]}]}",
         {"object 'a'", "'position'", "range"}},
        {"{\"objects\": [{\"id\": \"a\", \"layer\": 4294967298}]}", {"object 'a'", "'layer'", "0 to 31"}},
        {"{\"objects\": [{\"id\": \"lm\", \"components\": [{\"type\": \"LevelManager\", "
         "\"minutesForInvasion\": "
         "4294967298}]}]}",
         {"object 'lm'", "'LevelManager.minutesForInvasion'", "out of range"}},
        {"{\"objects\": [{\"id\": \"lm\", \"components\": [{\"type\": \"LevelManager\", \"invadersAmount\": "
         "-1e40}]}]}",
         {"object 'lm'", "'LevelManager.invadersAmount'", "whole number"}},
        {"{\"objects\": [" + deep + "]}", {"nested"}},
    };
    for (std::size_t i = 0; i < levels.size(); ++i) {
        fs::path folder = dir / ("levels-" + std::to_string(i));
        fs::create_directories(folder);
        std::ofstream(folder / "scenes.json") << "{\"first\": \"Bad\", \"scenes\": {\"Bad\": \"bad.json\"}}";
        std::ofstream(folder / "bad.json") << levels[i].first;
        std::vector<std::string> says = levels[i].second;
        // Whatever else is said, the message must name the file.
        says.insert(says.begin(), "bad.json");
        // Queued for the sim in the loop below, while the level tool is run right here on the same
        // file. A bad level ends with code 1, unlike the 2 for bad options.
        cases.push_back({"--seconds 1 --levels " + folder.string(), 1, says});
        auto r = RunProgram(CAMP_LEVEL_PATH, (folder / "bad.json").string() + " check");
        // Shows the first 80 characters only, as the nested level is tens of thousands long.
        EXPECT_EQ(r.exitCode, 1) << levels[i].first.substr(0, 80) << "\n" << r.output;
        for (const std::string& s : says)
            EXPECT_NE(r.output.find(s), std::string::npos) << s << "\n" << r.output;
    }
    // Has to come after the levels are added, or the sim would never be run on them.
    for (const Case& c : cases) {
        auto r = RunSim(c.args + " --data-dir " + dir.string());
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args << "\n" << r.output;
        for (const std::string& s : c.says)
            EXPECT_NE(r.output.find(s), std::string::npos) << c.args << " lacks " << s << "\n" << r.output;
    }
}

}  // namespace
}  // namespace camp
