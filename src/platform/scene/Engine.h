// The main loop: clocks, input, the scene with its frame phases, physics steps from an accumulator of game
// time, scene loads, and the modules (physics, navigation, rendering) that plug into the frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/input/Input.h"
#include "platform/scene/LevelFiles.h"
#include "platform/scene/Random.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"

namespace camp {

class Engine;

// A platform module that takes part in the frame. Hooks run in the order the modules were added.
class EngineModule {
public:
    virtual ~EngineModule() = default;
    virtual void OnSceneUnloading(Engine&) {}
    virtual void OnSceneLoaded(Engine&) {}
    virtual void BeforeFrame(Engine&) {}         // after input is read, before OnStart
    virtual void PhysicsStep(Engine&, float) {}  // after every OnPhysicsStep: step the world, report triggers
    virtual void Render(Engine&) {}              // after OnLateFrame and the OnGui pass
};

// A background scene load: progress runs to 0.9 while loading and the load is done when the new scene
// has replaced the old one.
struct SceneLoadOperation {
    std::string sceneName;
    float progress = 0;
    bool isDone = false;
    std::string error;  // set if the scene could not be loaded; the old scene stays
};

class Engine {
public:
    explicit Engine(std::string levelsDir, std::uint64_t seed = 1);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();
    static Engine* TryCurrent();

    Scene& scene() { return scene_; }
    TimeState& time() { return time_; }
    Input& input() { return input_; }
    Random& random() { return random_; }
    LevelFiles& levels() { return *levels_; }
    void AddModule(EngineModule* module) { modules_.push_back(module); }
    void RemoveModule(EngineModule* module);

    // Scenes.
    const std::string& activeSceneName() const { return scene_.name(); }
    // Loads at the end of this frame, replacing the scene except the objects kept alive. A bad file
    // leaves the current scene running and is reported in lastLoadError().
    void LoadScene(const std::string& name);
    std::shared_ptr<SceneLoadOperation> LoadSceneAsync(const std::string& name);
    // Reads and stages a scene ahead of its load, a piece per frame (the file, then its objects, asleep),
    // so the load itself is short. Nothing of it shows: a bad file is reported by the load, as before.
    void PrepareScene(const std::string& name);
    // Loads now, between frames (start-up and tests). Throws LevelError.
    void LoadSceneNow(const std::string& name);
    const std::string& lastLoadError() const { return lastLoadError_; }

    // One frame of `unscaledDelta` real seconds.
    void Frame(float unscaledDelta);
    // Headless runs: whole frames of the fixed frame time.
    float fixedFrameTime = 1.0f / 60.0f;
    void RunFrames(int frames);
    void RunFor(double seconds);  // frames until this much clock time has passed
    int maxPhysicsStepsPerFrame = 8;

private:
    void ApplyPendingLoads();
    void ReplaceScene(LevelFiles::Staged staged);
    LevelFiles::Staged StageForLoad(const std::string& name);  // throws LevelError
    void PrepareStep();

    Scene scene_;
    TimeState time_;
    Input input_;
    Random random_;
    std::unique_ptr<LevelFiles> levels_;
    std::vector<EngineModule*> modules_;
    std::string pendingLoad_;
    struct AsyncLoad {
        std::shared_ptr<SceneLoadOperation> op;
        int stage = 0;
        LevelFiles::Staged staged;
    };
    std::vector<AsyncLoad> asyncLoads_;
    struct Prepared {
        std::string name;
        int step = 0;  // 0: nothing done, 1: the file is read, 2: staged (or failed)
        std::string path;
        LevelFiles::Json doc;
        LevelFiles::Staged staged;
        std::string error;
    };
    std::unique_ptr<Prepared> prepared_;
    std::string lastLoadError_;
};

}  // namespace camp
