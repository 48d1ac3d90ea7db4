// The level tool and the sim on level data: values outside their fields' ranges are refused by both,
// every kind of level file is checked as what it is, and a rewrite leaves what no command touched as it
// was, byte for byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/ProgramRun.h"

namespace camp::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Binary mode keeps line ends untranslated, which the byte-for-byte comparisons below depend on. A
// file that cannot be opened yields an empty string rather than an error.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Gives each test a directory of its own under the system's temporary folder. The process id and
// the test's name are both in the path, so test programs running at the same time do not write
// into each other's levels.
class LevelToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("camp-level-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed leaves its directory behind, and process ids come round again.
        // Without this, old files would mix with the new ones, and the copy in CopyOfLevels would
        // fail on names that already exist.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // A copy of the shipped levels, to run commands on.
    fs::path CopyOfLevels() {
        // Works once per test: the options do not allow overwriting, so a second call would throw
        // on the files already there.
        fs::copy(CAMP_LEVELS_DIR, dir / "levels", fs::copy_options::recursive);
        return dir / "levels";
    }
    fs::path dir;
};

TEST_F(LevelToolTest, ValuesOutsideTheirRangeAreRefusedByTheSimAndTheCheckNamingFieldValueAndRange) {
    struct Case {
        std::string component;          // one component of the object "x"
        std::vector<std::string> says;  // the field, the value, the range
    };
    // This and the next string are JSON objects left open; a case adds its field and the closing
    // brace. Both list a single zombie record, so the only valid index in zombiesLevels is 0,
    // which is why 99, -1 and 1 are each answered with "0 to 0".
    const std::string area = "{\"type\": \"ZombieAreaController\", \"zombieDatas\": [\"data:Walker\"], ";
    const std::string door = "{\"type\": \"InvasionDoorController\", \"zombieDatas\": [\"data:Walker\"], ";
    // Each case breaks one rule, and the message must lead to the exact spot. In [0, -1] the first
    // entry is valid, so the name has to end in [1]. For the Sick record the path runs from the
    // component through zombieDatas[0] to the health inside the data file.
    const std::vector<Case> cases = {
        {area + "\"zombiesLevels\": [99]}", {"'ZombieAreaController.zombiesLevels[0]'", "99", "0 to 0"}},
        {area + "\"zombiesLevels\": [0, -1]}", {"'ZombieAreaController.zombiesLevels[1]'", "-1", "0 to 0"}},
        {area + "\"zombiesLevels\": []}", {"'ZombieAreaController.zombiesLevels'", "empty"}},
        {area + "\"zombiesAmount\": -1}", {"'ZombieAreaController.zombiesAmount'", "-1", "0 to 10000"}},
        {area + "\"zombiesAmount\": 100000}",
         {"'ZombieAreaController.zombiesAmount'", "100000", "0 to 10000"}},
        {area + "\"xPositionSpawn\": [5, 2]}",
         {"'ZombieAreaController.xPositionSpawn'", "[5, 2]", "minimum is above its maximum"}},
        {"{\"type\": \"ZombieAreaController\", \"zombieDatas\": []}",
         {"'ZombieAreaController.zombieDatas'", "empty"}},
        {"{\"type\": \"ZombieAreaController\", \"zombiesLevels\": [0]}",
         {"'ZombieAreaController.zombiesLevels[0]'", "no entry of zombieDatas"}},
        {door + "\"zombiesLevels\": [1]}", {"'InvasionDoorController.zombiesLevels[0]'", "1", "0 to 0"}},
        {door + "\"zPositionSpawn\": [3, 1]}", {"'InvasionDoorController.zPositionSpawn'", "[3, 1]"}},
        {door + "\"zombiesAmount\": -3}", {"'InvasionDoorController.zombiesAmount'", "-3"}},
        {"{\"type\": \"ZombieAreaController\", \"zombieDatas\": [\"data:Sick\"]}",
         {"'ZombieAreaController.zombieDatas[0].data:Sick.health'", "-5", "above 0"}},
        {"{\"type\": \"LevelManager\", \"minutesForInvasion\": -1}",
         {"'LevelManager.minutesForInvasion'", "-1", "0 to"}},
        {"{\"type\": \"LevelManager\", \"secondsForInvasion\": 60}",
         {"'LevelManager.secondsForInvasion'", "60", "0 to 59"}},
        {"{\"type\": \"LevelManager\", \"campAreas\": []}", {"'LevelManager.campAreas'", "empty"}},
        {"{\"type\": \"DroneController\", \"droneFireRate\": 0}",
         {"'DroneController.droneFireRate'", "0", "above 0"}},
        {"{\"type\": \"DroneController\", \"droneFireRate\": -1e30}",
         {"'DroneController.droneFireRate'", "-1E+30", "above 0"}},
        {"{\"type\": \"DroneController\", \"droneRange\": -2}",
         {"'DroneController.droneRange'", "-2", "at least 0"}},
        {"{\"type\": \"UnlockableFence\", \"price\": -5}", {"'UnlockableFence.price'", "-5", "at least 0"}},
        {"{\"type\": \"UnlockableFence\", \"id\": -1}", {"'UnlockableFence.id'", "-1"}},
        {"{\"type\": \"ZombieController\", \"attackDistance\": -1}",
         {"'ZombieController.attackDistance'", "-1", "at least 0"}},
    };
    // A folder for each case keeps one case's scene and save from reaching the next.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const fs::path folder = dir / ("levels-" + std::to_string(i));
        fs::create_directories(folder / "data");
        // The smallest level the sim can start on: a scene list whose first scene is the broken
        // one, so its objects are read at once.
        std::ofstream(folder / "scenes.json") << R"({"first": "Bad", "scenes": {"Bad": "bad.json"}})";
        std::ofstream(folder / "data" / "Walker.json") << R"({"zombieName": "Walker", "health": 20})";
        // Written for every case but named by only one, so its bad health must not show up in the
        // others.
        std::ofstream(folder / "data" / "Sick.json") << R"({"zombieName": "Sick", "health": -5})";
        std::ofstream(folder / "bad.json")
            << "{\"objects\": [{\"id\": \"x\", \"components\": [" << cases[i].component << "]}]}";
        std::vector<std::string> says = cases[i].says;
        // Besides its own words, every case must name the file and the object. They go into a copy
        // because the table is const.
        says.insert(says.begin(), {"bad.json", "object 'x'"});
        // The tool is given the scene file, the sim the folder around it. The sim's save goes
        // inside that folder too, so TearDown removes it along with the rest.
        const ProgramResult check = RunProgram(CAMP_LEVEL_PATH, (folder / "bad.json").string() + " check");
        const ProgramResult sim = RunProgram(CAMP_SIM_PATH, "--seconds 1 --levels " + folder.string() +
                                                                " --data-dir " + (folder / "save").string());
        // Both programs are held to the same exit code and the same fragments, searched in
        // standard output and error together. A crash does not pass for a refusal, since
        // RunProgram does not report 1 for a program ended by a signal.
        for (const ProgramResult* r : {&check, &sim}) {
            EXPECT_EQ(r->exitCode, 1) << cases[i].component << "\n" << r->output;
            for (const std::string& s : says)
                EXPECT_NE(r->output.find(s), std::string::npos)
                    << cases[i].component << " lacks " << s << "\n"
                    << r->output;
        }
    }
}

// Runs on the shipped folder itself, not on a copy, so only the check belongs here; a command that
// rewrites would change the levels themselves.
TEST_F(LevelToolTest, EveryShippedFileChecksAsWhatItIs) {
    const fs::path levels = CAMP_LEVELS_DIR;
    // The second value is what the output must contain. Data records have to be reported with
    // their kind, while the scene list, the scenes and the template only have to read cleanly.
    const std::vector<std::pair<fs::path, std::string>> files = {
        {levels / "data" / "Walker.json", "as ZombieData"},
        {levels / "data" / "Brute.json", "as ZombieData"},
        {levels / "data" / "NewGameSave.json", "as SaveData"},
        {levels / "data" / "Objectives.json", "as list of ObjectivesData"},
        {levels / "scenes.json", "reads cleanly"},
        {levels / "battle.json", "reads cleanly"},
        {levels / "loading.json", "reads cleanly"},
        {levels / "templates" / "Zombie.json", "reads cleanly"},
    };
    for (const auto& [file, says] : files) {
        const ProgramResult r = RunProgram(CAMP_LEVEL_PATH, file.string() + " check");
        EXPECT_EQ(r.exitCode, 0) << file << "\n" << r.output;
        EXPECT_NE(r.output.find(says), std::string::npos) << file << "\n" << r.output;
    }
}

// Replaces one record at a time in a copy of the levels and puts it back afterwards, so each case
// meets a folder with a single thing wrong.
TEST_F(LevelToolTest, ADataRecordIsHeldToTheRulesOfItsKind) {
    const fs::path levels = CopyOfLevels();
    struct Case {
        std::string file, text;
        int exitCode;
        std::vector<std::string> says;
    };
    // The kind decides which keys are allowed: saveName is refused in a zombie record as unknown.
    // Unused.json holds a plausible zombie, yet it fails because no scene refers to it. The last
    // case is not JSON at all, so there the message names the file instead of a field.
    const std::vector<Case> cases = {
        {"Walker.json",
         R"({"zombieName": "Walker", "health": -5})",
         1,
         {"data:Walker.health", "-5", "above 0"}},
        {"Walker.json",
         R"({"zombieName": "Walker", "saveName": "x"})",
         1,
         {"data:Walker.saveName", "unknown"}},
        {"NewGameSave.json", R"({"playerSaveData": {"currency": -1}})", 1, {"currency", "-1", "at least 0"}},
        {"Objectives.json", R"({"objectiveName": "x"})", 1, {"data:Objectives", "array"}},
        {"Unused.json", R"({"zombieName": "Nobody"})", 1, {"no scene reads data:Unused"}},
        {"Walker.json", "{", 1, {"Walker.json", "not valid JSON"}},
    };
    for (const Case& c : cases) {
        const fs::path file = levels / "data" / c.file;
        // An empty string stands for a file that was not there before, and the end of the loop
        // relies on that to choose between deleting and restoring.
        const std::string kept = fs::exists(file) ? Slurp(file) : std::string();
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the tool starts.
        std::ofstream(file) << c.text;
        const ProgramResult r = RunProgram(CAMP_LEVEL_PATH, file.string() + " check");
        EXPECT_EQ(r.exitCode, c.exitCode) << c.text << "\n" << r.output;
        for (const std::string& s : c.says)
            EXPECT_NE(r.output.find(s), std::string::npos) << c.text << " lacks " << s << "\n" << r.output;
        if (kept.empty())
            fs::remove(file);
        else
            std::ofstream(file) << kept;
    }
    // Commands need objects: a data record or the scene list runs none.
    const ProgramResult r =
        RunProgram(CAMP_LEVEL_PATH, (levels / "data" / "Walker.json").string() + " spawn-zombies area_a");
    // Exit code 2 means the command could not be run as asked; 1, as above, means the file's
    // content was refused.
    EXPECT_EQ(r.exitCode, 2) << r.output;
    // A seed is written in decimal digits, as the sim takes it; nothing is rewritten when it is not.
    const std::string scene = (levels / "battle.json").string();
    // Forms that a lenient decimal parser would let through: it would stop at the x and take 0
    // from 0x10, wrap -1 to a huge unsigned number, and take 1 from 1e3.
    for (const char* seed : {"0x10", "-1", "1e3"}) {
        const ProgramResult bad = RunProgram(CAMP_LEVEL_PATH, scene + " spawn-trees trees --seed " + seed);
        EXPECT_EQ(bad.exitCode, 2) << seed << ": " << bad.output;
        EXPECT_NE(bad.output.find("--seed"), std::string::npos) << bad.output;
    }
}

// The rotation of every object of a level file, by id.
std::map<std::string, Json> RotationsById(const Json& doc) {
    // Children are walked to any depth into one flat map. An object without a rotation is entered
    // as null, so a rotation that appears or disappears counts as a change. Objects that share an
    // id share one entry, and the last one visited wins. The document must have an "objects" key,
    // since a const lookup of a missing key is undefined.
    std::map<std::string, Json> out;
    std::function<void(const Json&)> walk = [&](const Json& list) {
        for (const Json& o : list) {
            out[o.value("id", std::string())] = o.value("rotation", Json());
            if (o.contains("children")) walk(o["children"]);
        }
    };
    walk(doc["objects"]);
    return out;
}

TEST_F(LevelToolTest, ARewriteLeavesWhatNoCommandTouchedByteForByte) {
    const fs::path levels = CopyOfLevels();
    const std::string scene = (levels / "battle.json").string();
    // Rotations that degrees → quaternion → degrees would change in their last digits, on an object no
    // command below touches, whatever the shipped scene holds today.
    {
        // The ordered JSON type keeps the keys in file order when the scene is dumped again; the
        // plain type would sort them.
        Json doc = Json::parse(Slurp(scene));
        Json& rotated = doc["objects"][0];
        // The planted rotation proves something only on an object the command leaves alone, so the
        // test stops if the first object is the door itself.
        ASSERT_NE(rotated.value("id", std::string()), "door_1w");
        rotated["rotation"] = Json::array({10.000001, 3.9999924, 9.000013});
        std::ofstream(scene) << doc.dump(2) << "\n";
    }
    // Read after the rotation was planted, so the comparison further down covers it too.
    const Json original = Json::parse(Slurp(scene));
    std::string first;
    // The first run sets the reference and the other three are compared with it, which shows up a
    // loss that builds up with each pass. Repeating the same command also means set-planks must
    // replace what it placed before, not add to it.
    for (int run = 0; run < 4; ++run) {
        const ProgramResult r = RunProgram(CAMP_LEVEL_PATH, scene + " set-planks door_1w");
        ASSERT_EQ(r.exitCode, 0) << r.output;
        // The first rewrite may say a hand-written file in the writer's words (defaults left out); from
        // then on the file stays as it is, byte for byte.
        if (run == 0) first = Slurp(scene);
        EXPECT_EQ(Slurp(scene), first) << "run " << run + 1;
    }
    // No rotation moved, not even in its last digit.
    const auto before = RotationsById(original);
    // The text of the first run stands for all four, as the loop has just found the later ones
    // equal to it.
    const auto after = RotationsById(Json::parse(first));
    // Equal sizes, together with finding every earlier id below, mean that no object was lost or
    // added. An id that vanished would make at() throw and fail the test.
    ASSERT_EQ(after.size(), before.size());
    int moved = 0;
    for (const auto& [id, rotation] : before) {
        EXPECT_EQ(after.at(id), rotation) << id;
        moved += after.at(id) != rotation;
    }
    EXPECT_EQ(moved, 0);

    // A template: set-holster stores the holster pose; the aiming rotation beside it stays as written.
    const std::string pistol = (levels / "templates" / "Pistol0.json").string();
    Json weapon = Json::parse(Slurp(pistol));
    // The same kind of digits as in the scene, now on a field inside a component, which the check
    // of object rotations does not reach.
    weapon["components"][0]["aimingRotation"] = Json::array({10.000001, 3.9999924, 50.00001});
    std::ofstream(pistol) << weapon.dump(2) << "\n";
    ASSERT_EQ(RunProgram(CAMP_LEVEL_PATH, pistol + " set-holster pistol0").exitCode, 0);
    // Only this field is compared, because the command is expected to change the holster pose next
    // to it.
    EXPECT_EQ(Json::parse(Slurp(pistol))["components"][0]["aimingRotation"],
              weapon["components"][0]["aimingRotation"]);
}

}  // namespace
}  // namespace camp::test
