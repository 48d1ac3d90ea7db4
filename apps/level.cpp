// level: the authoring commands, run against a level file, which is rewritten with the result.
//   level FILE spawn-zombies ID     a zombie area or a door spawns its zombies (stored with the level)
//   level FILE set-planks ID        a door stores its planks' poses
//   level FILE set-holster ID       a weapon stores its model's pose as the holster pose
//   level FILE set-aiming ID        ... as the aiming pose
//   level FILE spawn-trees ID       a scenery band scatters its trees (stored with the level)
//   level FILE spawn-grass ID       ... its grass tufts
//   level FILE check                reads the file and says whether it is sound: a scene or a template as
//                                   what it is, a data record as what the scenes read it as, the scene
//                                   list by every scene it names
#include <CLI/CLI.hpp>

#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>

#include "CommandLine.h"
#include "camps/SceneryScatter.h"
#include "core/GameComponents.h"
#include "platform/io/Log.h"
#include "platform/io/Storage.h"
#include "platform/math/Math.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Fields.h"
#include "platform/scene/LevelFiles.h"
#include "player/WeaponController.h"
#include "zombies/InvasionDoorController.h"
#include "zombies/ZombieAreaController.h"

namespace {

using camp::Json;
namespace fs = std::filesystem;

camp::GameObject* FindById(camp::Scene& scene, const std::string& id) {
    for (camp::GameObject* o : scene.objects())
        if (o->id == id) return o;
    return nullptr;
}

// Fields that named a data record or list ("data:NAME") keep that name: no authoring command edits one.
void KeepDataReferences(const Json& before, Json& after) {
    if (before.is_object() && after.is_object()) {
        for (auto it = after.begin(); it != after.end(); ++it) {
            if (!before.contains(it.key())) continue;
            const Json& b = before[it.key()];
            if (b.is_string() && b.get<std::string>().rfind("data:", 0) == 0 &&
                (it.value().is_object() || it.value().is_array()))
                it.value() = b;
            else
                KeepDataReferences(b, it.value());
        }
    } else if (before.is_array() && after.is_array()) {
        // Objects and components are matched by position; spawned zombies come after the kept ones.
        for (size_t i = 0; i < before.size() && i < after.size(); ++i)
            KeepDataReferences(before[i], after[i]);
    }
}

// A rotation as written, read back as the engine reads it: a transform keeps its rotation normalised, a
// component's field as it comes.
camp::quat ReadRotation(const Json& j, bool ofTransform) {
    if (j.is_null()) return camp::quat(1, 0, 0, 0);
    const camp::quat q =
        j.is_number() ? camp::math::FromEuler(camp::vec3(j.get<float>()))
                      : camp::math::FromEuler({j[0].get<float>(), j[1].get<float>(), j[2].get<float>()});
    return ofTransform ? glm::normalize(q) : q;
}
bool IsThreeNumbers(const Json& j) {
    return j.is_array() && j.size() == 3 && j[0].is_number() && j[1].is_number() && j[2].is_number();
}

// Sets `key` in an object written by the level files, in the place the writer gives it.
void SetInWrittenOrder(Json& object, const std::string& key, const Json& value) {
    if (object.contains(key)) {
        object[key] = value;
        return;
    }
    static const char* const after[] = {"scale", "components", "children"};
    Json out = Json::object();
    bool placed = false;
    for (auto it = object.begin(); it != object.end(); ++it) {
        for (const char* a : after)
            if (!placed && it.key() == a) {
                out[key] = value;
                placed = true;
            }
        out[it.key()] = it.value();
    }
    if (!placed) out[key] = value;
    object = std::move(out);
}

// The objects of a level file by the id the writer gives them (a template's objects without one go by
// their name); a key two objects share matches neither.
void ObjectsByKey(const Json& object, std::map<std::string, const Json*>& out,
                  std::set<std::string>& shared) {
    if (!object.is_object()) return;
    const Json key = object.contains("id") ? object["id"] : object.value("name", Json());
    if (key.is_string() && !shared.count(key.get<std::string>()) &&
        !out.emplace(key.get<std::string>(), &object).second) {
        out.erase(key.get<std::string>());
        shared.insert(key.get<std::string>());
    }
    for (const char* list : {"objects", "children"})
        if (object.contains(list) && object[list].is_array())
            for (const Json& o : object[list]) ObjectsByKey(o, out, shared);
}

// Degrees → quaternion → degrees does not give back the last digits, so a rotation written again would
// move a little with every rewrite. Where a rotation is still the one that was read (the text read makes
// the text written when read and written), the text read is kept: no command moves what it did not touch.
void KeepReadRotation(const Json& before, Json& after) {
    const Json was = before.value("rotation", Json());
    const Json now = after.value("rotation", Json());
    if (was != now && camp::LevelFiles::RotationJson(ReadRotation(was, true)) == now) {
        if (was.is_null())
            after.erase("rotation");
        else
            SetInWrittenOrder(after, "rotation", was);
    }
    // Rotation fields of components (Euler angles in the file) drift the same way; components keep
    // their order.
    if (!before.contains("components") || !after.contains("components") || !before["components"].is_array() ||
        !after["components"].is_array())
        return;
    const Json& bc = before["components"];
    Json& ac = after["components"];
    for (size_t i = 0; i < bc.size() && i < ac.size(); ++i) {
        if (!bc[i].is_object() || !ac[i].is_object() ||
            bc[i].value("type", Json()) != ac[i].value("type", Json()))
            continue;
        for (auto it = ac[i].begin(); it != ac[i].end(); ++it) {
            auto read = bc[i].find(it.key());
            if (read == bc[i].end() || *read == it.value() || !IsThreeNumbers(*read) ||
                !IsThreeNumbers(it.value()))
                continue;
            if (camp::LevelFiles::RotationJson(ReadRotation(*read, false)) == it.value()) it.value() = *read;
        }
    }
}
void KeepReadRotations(const Json& before, Json& after) {
    std::map<std::string, const Json*> read;
    std::set<std::string> shared;
    ObjectsByKey(before, read, shared);
    std::function<void(Json&)> walk = [&](Json& object) {
        if (!object.is_object()) return;
        const Json key = object.contains("id") ? object["id"] : object.value("name", Json());
        if (key.is_string())
            if (auto it = read.find(key.get<std::string>()); it != read.end())
                KeepReadRotation(*it->second, object);
        for (const char* list : {"objects", "children"})
            if (object.contains(list) && object[list].is_array())
                for (Json& o : object[list]) walk(o);
    };
    walk(after);
}

// A data record is checked as what the scenes read it as: every scene of the list is read, which reads
// each record it names through that record's field list.
int CheckDataFile(camp::Engine& engine, const fs::path& path) {
    camp::LevelFiles::ReadJsonFile(path.string());
    for (const std::string& scene : engine.levels().SceneNames()) engine.levels().Stage(scene);
    const auto& kinds = engine.levels().DataKinds();
    auto it = kinds.find(path.stem().string());
    if (it == kinds.end()) {
        std::cerr << "level: " << path.string() << ": no scene reads data:" << path.stem().string()
                  << ", so there is nothing to check it as\n";
        return 1;
    }
    std::string as;
    for (const std::string& k : it->second) as += (as.empty() ? "" : " and as ") + k;
    std::cout << "level: " << path.string() << " reads cleanly as " << as << "\n";
    return 0;
}

// The scene list: every scene it names must read.
int CheckSceneList(camp::Engine& engine, const fs::path& path) {
    engine.levels().FirstScene();
    const std::vector<std::string> scenes = engine.levels().SceneNames();
    for (const std::string& scene : scenes) engine.levels().Stage(scene);
    std::cout << "level: " << path.string() << " reads cleanly, with " << scenes.size() << " scene(s)\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    camp::LogToStandardError();
    std::string file, command, id;
    std::uint64_t seed = 1;
    CLI::App app{"Runs an authoring command against a level file and rewrites the file with the result."};
    app.add_option("file", file, "scene, template or data file under a levels folder, or its scene list")
        ->required()
        ->check(CLI::ExistingFile);
    app.add_option("command", command,
                   "spawn-zombies, set-planks, set-holster, set-aiming, spawn-trees, spawn-grass or check")
        ->required()
        ->check(CLI::IsMember({"spawn-zombies", "set-planks", "set-holster", "set-aiming", "spawn-trees",
                               "spawn-grass", "check"}));
    app.add_option("id", id, "the id of the object the command acts on");
    app.add_option("--seed", seed, "random seed for the spawn positions and turns")
        ->check(camp::cli::DecimalDigits());
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }
    if (command != "check" && id.empty()) {
        std::cerr << "level: " << command << " needs the id of an object\n";
        return 2;
    }

    camp::RegisterGameComponents();
    fs::path path = fs::absolute(file);
    // Templates live in levels/templates/, data records in levels/data/, scenes and their list in levels/.
    const bool isTemplate = path.parent_path().filename() == "templates";
    const bool isData = path.parent_path().filename() == "data";
    fs::path levelsDir = isTemplate || isData ? path.parent_path().parent_path() : path.parent_path();
    const bool isSceneList = !isTemplate && !isData && path.filename() == "scenes.json";
    if ((isData || isSceneList) && command != "check") {
        std::cerr << "level: " << path.string() << " holds no objects; only check runs on it\n";
        return 2;
    }
    camp::Engine engine(levelsDir.string(), seed);

    try {
        if (isData) return CheckDataFile(engine, path);
        if (isSceneList) return CheckSceneList(engine, path);
        Json original = camp::LevelFiles::ReadJsonFile(path.string());
        camp::Scene* scene = nullptr;
        camp::LevelFiles::Staged staged;
        camp::GameObject* templateRoot = nullptr;
        if (isTemplate) {
            templateRoot = engine.levels().Template(path.stem().string());
            scene = &templateRoot->scene();
        } else {
            staged = engine.levels().StageFile(path.string(), path.stem().string());
            scene = staged.scene.get();
        }
        if (command == "check") {
            std::cout << "level: " << path.string() << " reads cleanly\n";
            return 0;
        }
        camp::GameObject* target = FindById(*scene, id);
        if (!target) {
            std::cerr << "level: " << path.string() << ": no object with id '" << id << "'\n";
            return 2;
        }
        bool done = false;
        if (command == "spawn-zombies") {
            if (auto* area = target->GetComponent<camp::ZombieAreaController>()) {
                area->SpawnZombies();
                done = true;
            } else if (auto* door = target->GetComponent<camp::InvasionDoorController>()) {
                door->SpawnZombies();
                done = true;
            }
        } else if (command == "set-planks") {
            if (auto* door = target->GetComponent<camp::InvasionDoorController>()) {
                door->SetPlanksTransforms();
                done = true;
            }
        } else if (command == "spawn-trees" || command == "spawn-grass") {
            if (auto* scenery = target->GetComponent<camp::SceneryScatter>()) {
                if (command == "spawn-trees") scenery->SpawnTrees();
                if (command == "spawn-grass") scenery->SpawnGrass();
                done = true;
            }
        } else if (auto* weapon = target->GetComponent<camp::WeaponController>()) {
            if (command == "set-holster") weapon->SetHoldingPositionAndRotation();
            if (command == "set-aiming") weapon->SetAimingPositionAndRotation();
            done = true;
        }
        if (!done) {
            std::cerr << "level: object '" << id << "' has nothing that runs " << command << "\n";
            return 2;
        }
        scene->FlushDestroyed(0);
        Json out;
        if (isTemplate) {
            struct Ids final : camp::JsonWriteContext {
                std::string IdOf(const camp::GameObject& o) override { return o.id.empty() ? o.name : o.id; }
            } ctx;
            out = camp::LevelFiles::WriteObject(*templateRoot, ctx);
        } else {
            out = engine.levels().Write(*scene);
        }
        KeepDataReferences(original, out);
        KeepReadRotations(original, out);
        if (!isTemplate && original.contains("name")) out["name"] = original["name"];
        std::string error;
        if (!camp::storage::WriteAtomic(path.string(), out.dump(2) + "\n", &error)) {
            std::cerr << "level: " << error << "\n";
            return 1;
        }
        std::cout << "level: " << command << " " << id << ": wrote " << path.string() << "\n";
    } catch (const camp::LevelError& e) {
        std::cerr << "level: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
