// Level data on disk: the scene list, scene files, templates and data records under levels/.
// Reading builds objects through each component's field list; writing goes back through the same list.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/scene/Scene.h"

namespace camp {

// A level file that cannot be used: one message naming the file, the object and the field.
class LevelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class LevelFiles {
public:
    using Json = nlohmann::ordered_json;

    explicit LevelFiles(std::string levelsDir);
    ~LevelFiles();

    const std::string& levelsDir() const { return levelsDir_; }
    // From levels/scenes.json: the scene the application opens first, and each scene's file.
    std::string FirstScene() const;
    std::string ScenePath(const std::string& sceneName) const;  // throws LevelError for an unknown name
    bool HasScene(const std::string& sceneName) const;
    std::vector<std::string> SceneNames() const;  // in the order of the list

    // Reads a scene file and builds its objects, asleep, in a staging scene that never runs.
    // Nothing in `into` changes if the file is bad.
    struct Staged {
        std::unique_ptr<Scene> scene;
        std::vector<GameObject*> made;  // creation order
    };
    Staged Stage(const std::string& sceneName);
    Staged StageFile(const std::string& path, const std::string& sceneName);
    // The same from a scene file already read (`path` names it in errors).
    Staged StageJson(Json doc, const std::string& path, const std::string& sceneName);
    // Moves staged objects into `scene` and wakes them (OnCreate, OnEnable).
    static std::vector<GameObject*> Activate(Staged staged, Scene& scene);

    // The root of a template, loaded once from levels/templates/NAME.json. Throws LevelError.
    GameObject* Template(const std::string& name);
    // A data record file, levels/data/NAME.json. Throws LevelError.
    Json DataFile(const std::string& name);

    // The scene's objects as a scene file (persistent objects included if asked).
    Json Write(const Scene& scene, bool includePersistent = false) const;
    static Json WriteObject(const GameObject& object, JsonWriteContext& ctx);
    // An object's rotation as written: Euler angles in degrees, or null for none.
    static Json RotationJson(quat rotation);

    // The kinds of record that each data file has been read as so far ("ZombieData", "list of ..."), by
    // the name that "data:NAME" gives it.
    const std::map<std::string, std::set<std::string>>& DataKinds() const { return dataKinds_; }

    static Json ReadJsonFile(const std::string& path);  // throws LevelError naming the file
    // Names used in "template:NAME" and "data:NAME": plain stems only, so a level cannot reach outside.
    static bool IsPlainName(const std::string& name);

private:
    class ReadContext;
    std::string levelsDir_;
    Json sceneList_;
    std::unique_ptr<Scene> library_;  // template roots live here, asleep
    std::map<std::string, GameObject*> templates_;
    std::set<std::string> loadingTemplates_;
    std::map<std::string, Json> dataCache_;
    std::map<std::string, std::set<std::string>> dataKinds_;
};

}  // namespace camp
