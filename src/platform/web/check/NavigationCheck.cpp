// The browser's navigation run in node, for web/navigation-test.mjs: the game's own navigation code (Recast
// in this module, Detour through web/navigation.js) loads a level, bakes every tile as the page would
// without a kept bake, and answers the path queries of an answers file; then it switches off the object
// the file names under "openedFence" (its tiles are rebuilt, as when a fence opens in play) and answers
// that part's queries. Writes {"paths": [...], "openedFence": [...]} to OUT_JSON, each path as the
// desktop test writes it (status and corners).
#include <exception>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/navigation/Navigation.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace {

camp::vec3 Vec(const nlohmann::json& j) {
    return {j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>()};
}

nlohmann::json Answer(const nlohmann::json& query) {
    camp::NavPath path = camp::Navigation::CalculatePath(Vec(query.at("from")), Vec(query.at("to")));
    nlohmann::json corners = nlohmann::json::array();
    for (camp::vec3 c : path.corners) corners.push_back({c.x, c.y, c.z});
    const char* status = path.status == camp::NavPathStatus::Complete  ? "complete"
                         : path.status == camp::NavPathStatus::Partial ? "partial"
                                                                       : "invalid";
    return {{"status", status}, {"corners", corners}};
}

nlohmann::json AnswerAll(const nlohmann::json& queries) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& q : queries) out.push_back(Answer(q));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: navigation-check LEVELS_DIR SCENE ANSWERS_JSON OUT_JSON\n";
        return 2;
    }
    try {
        std::ifstream in(argv[3]);
        if (!in) throw std::runtime_error(std::string("cannot read ") + argv[3]);
        nlohmann::json answers = nlohmann::json::parse(in);
        camp::RegisterNavigationComponents();
        camp::Engine engine(argv[1]);
        camp::NavigationModule navigation(engine);
        navigation.keepBakes = false;  // every tile baked here, none kept beside the level
        engine.LoadSceneNow(argv[2]);
        nlohmann::json out;
        out["paths"] = AnswerAll(answers.at("paths"));
        const auto& opened = answers.at("openedFence");
        camp::GameObject* fence = engine.scene().Find(opened.at("name").get<std::string>());
        if (!fence) throw std::runtime_error("no object '" + opened.at("name").get<std::string>() + "'");
        fence->SetActive(false);
        out["openedFence"] = AnswerAll(opened.at("paths"));
        out["tilesBaked"] = navigation.lastBake().tilesBaked;
        std::ofstream(argv[4]) << out.dump() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "navigation-check: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
