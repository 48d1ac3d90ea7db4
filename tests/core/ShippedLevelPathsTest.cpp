// Paths on the shipped level, as native Detour finds them: the browser's navigation (web/navigation.js) is
// checked against these same answers by web/navigation-test.mjs. CAMP_RECORD_PATHS=1 writes them anew
// (after a change to the level or the bake); otherwise they must still hold. Beside them: the level's
// walkable boxes and obstacles alone (web/battle-navigation/), which the browser's own bake is run on in
// node, and the paths through the first fence once it is open, which that bake must give as well.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/navigation/Navigation.h"
#include "presentation/PlaySceneFixture.h"

namespace camp::test {
namespace {

const std::string kAnswers = std::string(CAMP_LEVELS_DIR) + "/../web/battle-paths.json";
const std::string kNavigationLevel = std::string(CAMP_LEVELS_DIR) + "/../web/battle-navigation";

nlohmann::json Point(vec3 p) {
    return {p.x, p.y, p.z};
}

nlohmann::json PathJson(vec3 from, vec3 to) {
    NavPath path = Navigation::CalculatePath(from, to);
    nlohmann::json corners = nlohmann::json::array();
    for (vec3 c : path.corners) corners.push_back(Point(c));
    const char* status = path.status == NavPathStatus::Complete  ? "complete"
                         : path.status == NavPathStatus::Partial ? "partial"
                                                                 : "invalid";
    return {{"from", Point(from)}, {"to", Point(to)}, {"status", status}, {"corners", corners}};
}

double Length(const nlohmann::json& path) {
    double length = 0;
    for (size_t c = 1; c < path["corners"].size(); ++c) {
        const auto &a = path["corners"][c - 1], &b = path["corners"][c];
        length += std::hypot(b[0].get<double>() - a[0].get<double>(), b[2].get<double>() - a[2].get<double>());
    }
    return length;
}

// Each walkable box and obstacle of the scene as an object of its own, placed in the world as it stands.
nlohmann::json NavigationLevel(const Scene& scene) {
    nlohmann::json objects = nlohmann::json::array();
    auto add = [&](const Component& c, const char* type, vec3 center, vec3 size) {
        if (!c.isActiveAndEnabled() || !c.gameObject().activeInHierarchy()) return;
        const Transform& t = c.transform();
        objects.push_back({{"id", "box" + std::to_string(objects.size())},
                           {"name", c.gameObject().name},
                           {"position", Point(t.position())},
                           {"rotation", Point(t.eulerAngles())},
                           {"scale", Point(t.lossyScale())},
                           {"components", {{{"type", type}, {"center", Point(center)}, {"size", Point(size)}}}}});
    };
    for (const NavMeshSurface* s : scene.ListedOfType<NavMeshSurface>()) add(*s, "NavMeshSurface", s->center, s->size);
    for (const NavMeshObstacle* o : scene.ListedOfType<NavMeshObstacle>())
        add(*o, "NavMeshObstacle", o->center, o->size);
    return {{"name", "Battle Navigation"}, {"objects", objects}};
}

class ShippedLevelPathsTest : public PlaySceneFixture {};

TEST_F(ShippedLevelPathsTest, PathsMatchTheAnswersTheBrowserIsCheckedAgainst) {
    Load();
    const vec3 places[] = {{0, 0, 0},    {1.8f, 0, -18.7f}, {10, 0, -30}, {-10, 0, -30},
                           {0, 0, -45},  {15, 0, 5},        {-15, 0, 5},  {5, 0, -60}};
    nlohmann::json paths = nlohmann::json::array();
    for (size_t i = 0; i < std::size(places); ++i)
        for (size_t j = 0; j < std::size(places); ++j) {
            if (i == j) continue;
            paths.push_back(PathJson(places[i], places[j]));
        }
    nlohmann::json level = NavigationLevel(engine->scene());

    // Through the first fence, from either side, once it is open (the rebuilt tiles are the page's to bake).
    GameObject* fence = engine->scene().Find("Fence 0");
    ASSERT_TRUE(fence);
    const vec3 at = fence->transform.position(), across = fence->transform.forward() * 6.0f;
    const vec3 ends[][2] = {{at - across, at + across}, {at + across, at - across},
                            {at - across + vec3(3, 0, 0), at + across - vec3(2, 0, 0)}, {places[0], at + across}};
    nlohmann::json closed = nlohmann::json::array(), opened = nlohmann::json::array();
    for (const auto& e : ends) closed.push_back(PathJson(e[0], e[1]));
    fence->SetActive(false);
    for (const auto& e : ends) opened.push_back(PathJson(e[0], e[1]));
    for (size_t k = 0; k < opened.size(); ++k) {
        EXPECT_EQ(opened[k]["status"], "complete") << opened[k]["from"] << " -> " << opened[k]["to"];
        // Walking round through the camp's doors is far longer than stepping through the gap.
        EXPECT_LT(Length(opened[k]) + 5, Length(closed[k]) + (closed[k]["status"] == "complete" ? 0 : 1e9))
            << "the open fence should give a shorter way, " << opened[k]["from"] << " -> " << opened[k]["to"];
    }
    nlohmann::json answers = {{"level", "battle"}, {"paths", paths},
                              {"openedFence", {{"name", "Fence 0"}, {"paths", opened}}}};
    if (std::getenv("CAMP_RECORD_PATHS")) {
        std::ofstream(kAnswers) << answers.dump(1) << "\n";
        std::filesystem::create_directories(kNavigationLevel);
        std::ofstream(kNavigationLevel + "/scenes.json")
            << R"({"first": "Battle Navigation", "scenes": {"Battle Navigation": "battle.json"}})" << "\n";
        std::ofstream(kNavigationLevel + "/battle.json") << level.dump(1) << "\n";
        GTEST_SKIP() << "recorded " << paths.size() << " paths in " << kAnswers << " and the boxes in "
                     << kNavigationLevel;
    }
    std::ifstream in(kAnswers);
    ASSERT_TRUE(in) << kAnswers << " is missing: CAMP_RECORD_PATHS=1 records it";
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json recorded = nlohmann::json::parse(text.str());
    ASSERT_EQ(recorded["paths"].size(), paths.size());
    int found = 0;
    for (size_t k = 0; k < paths.size(); ++k) {
        const auto& want = recorded["paths"][k];
        const auto& got = paths[k];
        EXPECT_EQ(got["status"], want["status"]) << got["from"] << " -> " << got["to"];
        ASSERT_EQ(got["corners"].size(), want["corners"].size()) << got["from"] << " -> " << got["to"];
        for (size_t c = 0; c < got["corners"].size(); ++c)
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_NEAR(got["corners"][c][axis].get<double>(), want["corners"][c][axis].get<double>(), 1e-4);
        if (got["status"] == "complete") ++found;
    }
    EXPECT_GT(found, 10) << "the places should be on the mesh, most paths whole";
    EXPECT_EQ(recorded["openedFence"]["paths"], answers["openedFence"]["paths"]);
    std::ifstream boxes(kNavigationLevel + "/battle.json");
    ASSERT_TRUE(boxes) << kNavigationLevel << " is missing: CAMP_RECORD_PATHS=1 records it";
    EXPECT_EQ(nlohmann::json::parse(boxes), level) << "the level's boxes changed: CAMP_RECORD_PATHS=1 records them";
}

}  // namespace
}  // namespace camp::test
