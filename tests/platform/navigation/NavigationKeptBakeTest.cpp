// The bake kept beside a level file: a load from it gives the mesh a fresh bake gives, and a file that
// cannot be trusted or written costs only a bake.
#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/io/Storage.h"
#include "platform/navigation/Navigation.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace camp {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void Spit(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// A 40 x 40 floor, a wall with a gap at its west end, and a fence across that gap.
std::string Level(float wallX) {
    return R"({"objects": [
  {"id": "floor", "name": "Floor", "position": [0, -0.5, 0],
   "components": [{"type": "NavMeshSurface", "size": [40, 1, 40]}]},
  {"id": "wall", "name": "Wall", "position": [)" +
           std::to_string(wallX) + R"(, 1, 0],
   "components": [{"type": "NavMeshObstacle", "size": [36, 2, 1]}]},
  {"id": "fence", "name": "Fence", "position": [-18, 1, 0], "rotation": [0, 30, 0],
   "components": [{"type": "NavMeshObstacle", "size": [5, 2, 1]}]}
]})";
}

class NavigationKeptBakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterNavigationComponents();
        dir = fs::temp_directory_path() / ("camp-navkeep-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        Spit(dir / "scenes.json", R"({"first": "Yard", "scenes": {"Yard": "yard.json"}})");
        Spit(dir / "yard.json", Level(2));
        kept = NavigationModule::KeptBakePath((dir / "yard.json").string());
    }
    void TearDown() override {
        nav.reset();
        engine.reset();
        fs::remove_all(dir);
    }

    // Loads the level in a new engine, as a new run of the game would.
    const NavBakeReport& Load(bool keep = true) {
        nav.reset();
        engine = std::make_unique<Engine>(dir.string());
        nav = std::make_unique<NavigationModule>(*engine);
        nav->keepBakes = keep;
        engine->LoadSceneNow("Yard");
        return nav->lastBake();
    }

    void OpenFence() {
        engine->scene().Find("Fence")->GetComponent<NavMeshObstacle>()->SetEnabled(false);
        engine->RunFor(0.1);
    }

    // Where an agent would walk: across the wall (round it, or through the gap once the fence is open),
    // and along it.
    std::vector<std::vector<vec3>> Paths() {
        std::vector<std::vector<vec3>> paths;
        for (auto [from, to] : {std::pair{vec3(5, 0, -10), vec3(-5, 0, 10)},
                                std::pair{vec3(-15, 0, -3), vec3(15, 0, -3)},
                                std::pair{vec3(-19, 0, -15), vec3(-19, 0, 15)}})
            paths.push_back(Navigation::CalculatePath(from, to).corners);
        return paths;
    }

    // The fresh bake of the level as it stands, before and after the fence opens.
    struct Mesh {
        std::uint64_t closed = 0, open = 0;
        std::vector<std::vector<vec3>> closedPaths, openPaths;
        int tiles = 0;
    };
    Mesh Fresh() {
        Mesh m;
        m.tiles = Load(false).tilesBaked;
        m.closed = nav->MeshFingerprint();
        m.closedPaths = Paths();
        OpenFence();
        m.open = nav->MeshFingerprint();
        m.openPaths = Paths();
        return m;
    }

    fs::path dir;
    std::string kept;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<NavigationModule> nav;
};

TEST_F(NavigationKeptBakeTest, AKeptBakeIsTheFreshBakeAndTilesRebuildOnIt) {
    Mesh fresh = Fresh();
    ASSERT_GT(fresh.tiles, 1);
    EXPECT_FALSE(fs::exists(kept)) << "kept with keepBakes off";
    EXPECT_NE(fresh.closed, fresh.open);
    EXPECT_NE(fresh.closedPaths, fresh.openPaths);  // the fence matters to the paths

    const NavBakeReport cold = Load();
    EXPECT_EQ(cold.tilesBaked, fresh.tiles);
    EXPECT_EQ(cold.tilesKept, 0);
    ASSERT_TRUE(fs::exists(kept));
    EXPECT_EQ(nav->MeshFingerprint(), fresh.closed);

    const NavBakeReport warm = Load();
    EXPECT_EQ(warm.tilesBaked, 0);
    EXPECT_EQ(warm.tilesKept, fresh.tiles);
    EXPECT_EQ(nav->MeshFingerprint(), fresh.closed);
    EXPECT_EQ(Paths(), fresh.closedPaths);
    OpenFence();
    EXPECT_GT(nav->lastBake().tilesBaked, 0);
    EXPECT_EQ(nav->MeshFingerprint(), fresh.open);
    EXPECT_EQ(Paths(), fresh.openPaths);
    EXPECT_EQ(Navigation::CalculatePath({-19, 0, -15}, {-19, 0, 15}).status, NavPathStatus::Complete);

    std::string bytes = Slurp(kept);
    Load();
    EXPECT_EQ(Slurp(kept), bytes) << "a warm load wrote the file again";
}

TEST_F(NavigationKeptBakeTest, AFileThatCannotBeTrustedIsBakedOverAndAnEditRebakesOnlyItsTiles) {
    Load();
    const std::string good = Slurp(kept);
    ASSERT_GT(good.size(), 100u);
    struct Case {
        const char* name;
        std::function<void()> spoil;
        bool allBaked;
    };
    auto edit = [&](size_t at, std::function<void(char&)> f) {
        std::string b = good;
        f(b[at]);
        Spit(kept, b);
    };
    const Case cases[] = {
        {"empty", [&] { Spit(kept, ""); }, true},
        {"not a bake", [&] { Spit(kept, "{\"objects\": []}"); }, true},
        {"cut off", [&] { Spit(kept, good.substr(0, good.size() / 2)); }, true},
        {"cut by a byte", [&] { Spit(kept, good.substr(0, good.size() - 1)); }, true},
        {"a byte changed", [&] { edit(good.size() / 2, [](char& c) { c ^= 0x10; }); }, true},
        {"another format", [&] { edit(8, [](char& c) { c += 1; }); }, true},
        // The wall moves a few metres: only the tiles it left or reached change.
        {"level edited", [&] { Spit(dir / "yard.json", Level(6)); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Spit(dir / "yard.json", Level(2));
        Spit(kept, good);
        c.spoil();
        Mesh fresh = Fresh();
        const NavBakeReport r = Load();
        if (c.allBaked) {
            EXPECT_EQ(r.tilesBaked, fresh.tiles);
            EXPECT_EQ(r.tilesKept, 0);
        } else {
            EXPECT_GT(r.tilesBaked, 0);
            EXPECT_GT(r.tilesKept, 0);
            EXPECT_EQ(r.tilesBaked + r.tilesKept, fresh.tiles);
        }
        EXPECT_EQ(nav->MeshFingerprint(), fresh.closed);
        EXPECT_EQ(Paths(), fresh.closedPaths);
        EXPECT_EQ(Load().tilesBaked, 0) << "the file was not made good again";
    }
}

TEST_F(NavigationKeptBakeTest, WhenTheFileCannotBeWrittenEveryLoadBakesAndTheLogSaysSoOnce) {
    fs::create_directories(kept);  // a folder where the file would go: neither read nor replaced
    auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(32);
    auto old = spdlog::default_logger();
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("test", sink));
    Mesh fresh = Fresh();
    for (int run = 0; run < 3; ++run) {
        EXPECT_EQ(Load().tilesBaked, fresh.tiles);
        EXPECT_EQ(nav->MeshFingerprint(), fresh.closed);
    }
    spdlog::set_default_logger(old);
    int warnings = 0;
    for (const std::string& line : sink->last_formatted())
        if (line.find("cannot keep the baked mesh") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(fs::is_directory(kept));
}

// The kept bake is the level author's file like the level beside it: a rewrite keeps its permissions, and
// a link someone else put in its place is never written through.
TEST_F(NavigationKeptBakeTest, ARewriteKeepsThePermissionsAndNoLinkOfSomeoneElseIsFollowed) {
    Load();
    ::chmod(kept.c_str(), 0600);
    Spit(dir / "yard.json", Level(6));
    EXPECT_GT(Load().tilesBaked, 0);
    struct stat st {};
    ASSERT_EQ(::stat(kept.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    fs::create_directories(dir / "elsewhere");
    const fs::path target = dir / "elsewhere" / "precious";
    Spit(target, "precious");
    fs::remove(kept);
    fs::create_symlink(target, kept);
    auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(32);
    auto old = spdlog::default_logger();
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("test", sink));
    storage::SetLinkOwnerForTesting(::geteuid() + 1);
    Spit(dir / "yard.json", Level(2));
    Load();
    storage::SetLinkOwnerForTesting(std::nullopt);
    spdlog::set_default_logger(old);
    EXPECT_EQ(Slurp(target), "precious");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "elsewhere"), {}), 1);
    EXPECT_TRUE(fs::is_symlink(kept));
    bool told = false;
    for (const std::string& line : sink->last_formatted())
        told = told || line.find("another user") != std::string::npos;
    EXPECT_TRUE(told);
}

}  // namespace
}  // namespace camp
