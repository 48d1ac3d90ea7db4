// level: the authoring commands, run against a level file, which is rewritten with the result.
//   level FILE spawn-zombies ID     a zombie area or a door spawns its zombies (stored with the level)
//   level FILE set-planks ID        a door stores its planks' poses
//   level FILE set-holster ID       a weapon stores its model's pose as the holster pose
//   level FILE set-aiming ID        ... as the aiming pose
//   level FILE spawn-trees ID       a scenery band scatters its trees (stored with the level)
//   level FILE spawn-grass ID       ... its grass tufts
//   level FILE check                reads the file and says whether it is sound
#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>

#include "camps/SceneryScatter.h"
#include "core/GameComponents.h"
#include "platform/io/Log.h"
#include "platform/io/Storage.h"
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

}  // namespace

int main(int argc, char** argv) {
    camp::LogToStandardError();
    std::string file, command, id;
    std::uint64_t seed = 1;
    CLI::App app{"Runs an authoring command against a level file and rewrites the file with the result."};
    app.add_option("file", file, "scene or template file under a levels folder")
        ->required()
        ->check(CLI::ExistingFile);
    app.add_option("command", command,
                   "spawn-zombies, set-planks, set-holster, set-aiming, spawn-trees, spawn-grass or check")
        ->required()
        ->check(CLI::IsMember({"spawn-zombies", "set-planks", "set-holster", "set-aiming", "spawn-trees",
                               "spawn-grass", "check"}));
    app.add_option("id", id, "the id of the object the command acts on");
    app.add_option("--seed", seed, "random seed for the spawn positions and turns");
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
    // Templates live in levels/templates/, scenes in levels/.
    bool isTemplate = path.parent_path().filename() == "templates";
    fs::path levelsDir = isTemplate ? path.parent_path().parent_path() : path.parent_path();
    camp::Engine engine(levelsDir.string(), seed);

    try {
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
