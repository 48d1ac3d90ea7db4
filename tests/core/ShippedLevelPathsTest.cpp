// Paths on the shipped level, as native Detour finds them: the browser's navigation (web/navigation.js) is
// checked against these same answers by web/navigation-test.mjs. CAMP_RECORD_PATHS=1 writes them anew
// (after a change to the level or the bake); otherwise they must still hold.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "presentation/PlaySceneFixture.h"

namespace camp::test {
namespace {

const std::string kAnswers = std::string(CAMP_LEVELS_DIR) + "/../web/battle-paths.json";

nlohmann::json Point(vec3 p) {
    return {p.x, p.y, p.z};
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
            NavPath path = Navigation::CalculatePath(places[i], places[j]);
            nlohmann::json corners = nlohmann::json::array();
            for (vec3 c : path.corners) corners.push_back(Point(c));
            const char* status = path.status == NavPathStatus::Complete  ? "complete"
                                 : path.status == NavPathStatus::Partial ? "partial"
                                                                         : "invalid";
            paths.push_back({{"from", Point(places[i])}, {"to", Point(places[j])}, {"status", status},
                             {"corners", corners}});
        }
    nlohmann::json answers = {{"level", "battle"}, {"paths", paths}};
    if (std::getenv("CAMP_RECORD_PATHS")) {
        std::ofstream(kAnswers) << answers.dump(1) << "\n";
        GTEST_SKIP() << "recorded " << paths.size() << " paths in " << kAnswers;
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
}

}  // namespace
}  // namespace camp::test
