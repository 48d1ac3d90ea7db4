#include "platform/scene/Engine.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "platform/audio/Sound.h"
#include "platform/io/BackgroundWriter.h"
#include "platform/io/Trace.h"
#include "platform/scene/Gui.h"

namespace camp {

namespace {
Engine* gCurrent = nullptr;
}

Engine::Engine(std::string levelsDir, std::uint64_t seed)
    : random_(seed), levels_(std::make_unique<LevelFiles>(std::move(levelsDir))) {
    gCurrent = this;
}

Engine::~Engine() {
    for (auto* m : modules_) m->OnSceneUnloading(*this);
    if (gCurrent == this) gCurrent = nullptr;
}

Engine& Engine::Current() {
    return *gCurrent;
}
Engine* Engine::TryCurrent() {
    return gCurrent;
}
// Here rather than beside Input: the engine owns the device input, and input/ stays below the scene.
Input& Input::Current() {
    return Engine::Current().input();
}

void Engine::RemoveModule(EngineModule* module) {
    std::erase(modules_, module);
}

void Engine::LoadScene(const std::string& name) {
    pendingLoad_ = name;
}

std::shared_ptr<SceneLoadOperation> Engine::LoadSceneAsync(const std::string& name) {
    auto op = std::make_shared<SceneLoadOperation>();
    op->sceneName = name;
    asyncLoads_.push_back({op, 0, {}});
    return op;
}

void Engine::PrepareScene(const std::string& name) {
    prepared_ = std::make_unique<Prepared>();
    prepared_->name = name;
}

void Engine::PrepareStep() {
    Prepared& p = *prepared_;
    try {
        if (p.step == 0) {
            p.path = levels_->ScenePath(p.name);
            p.doc = LevelFiles::ReadJsonFile(p.path);
        } else {
            p.staged = levels_->StageJson(std::move(p.doc), p.path, p.name);
        }
        ++p.step;
    } catch (const LevelError& e) {
        p.error = e.what();
        p.step = 2;
    }
}

LevelFiles::Staged Engine::StageForLoad(const std::string& name) {
    if (!prepared_ || prepared_->name != name) return levels_->Stage(name);
    while (prepared_->step < 2) PrepareStep();
    std::unique_ptr<Prepared> p = std::move(prepared_);
    if (!p->error.empty()) throw LevelError(p->error);
    return std::move(p->staged);
}

void Engine::LoadSceneNow(const std::string& name) {
    ReplaceScene(StageForLoad(name));
}

void Engine::ReplaceScene(LevelFiles::Staged staged) {
    prepared_.reset();  // made for the scene going away; the next one asks again if it needs one
    BackgroundWriter::FinishAll();  // what the old scene saved is on disk before the new one reads
    for (auto* m : modules_) m->OnSceneUnloading(*this);
    scene_.UnloadAllExceptPersistent();
    scene_.SetName(staged.scene->name());
    time_.timeSinceLevelLoad = 0;
    LevelFiles::Activate(std::move(staged), scene_);
    for (auto* m : modules_) m->OnSceneLoaded(*this);
    Trace::Event("sceneLoaded", {{"scene", scene_.name()}});
}

void Engine::ApplyPendingLoads() {
    if (!pendingLoad_.empty()) {
        std::string name;
        name.swap(pendingLoad_);
        try {
            ReplaceScene(StageForLoad(name));
        } catch (const LevelError& e) {
            lastLoadError_ = e.what();
            spdlog::error("{}", e.what());
        }
    }
    if (prepared_ && prepared_->step < 2) PrepareStep();
    // Background loads take a few frames: read and check the file, then build, then swap in. By index
    // and through a held pointer: the scene woken by a swap may start another load.
    for (size_t i = 0; i < asyncLoads_.size(); ++i) {
        std::shared_ptr<SceneLoadOperation> held = asyncLoads_[i].op;
        auto& op = *held;
        if (op.isDone || !op.error.empty()) continue;
        try {
            if (asyncLoads_[i].stage == 0) {
                asyncLoads_[i].staged = StageForLoad(op.sceneName);
                op.progress = 0.45f;
                asyncLoads_[i].stage = 1;
            } else if (asyncLoads_[i].stage == 1) {
                op.progress = 0.9f;
                asyncLoads_[i].stage = 2;
            } else if (asyncLoads_[i].stage == 2) {
                asyncLoads_[i].stage = 3;  // a frame at 0.9, so a loading bar is seen full before the swap
            } else {
                ReplaceScene(std::move(asyncLoads_[i].staged));
                op.progress = 1.0f;
                op.isDone = true;
            }
        } catch (const LevelError& e) {
            op.error = e.what();
            lastLoadError_ = e.what();
            spdlog::error("{}", e.what());
        }
    }
    std::erase_if(asyncLoads_, [](const AsyncLoad& l) { return l.op->isDone || !l.op->error.empty(); });
}

void Engine::Frame(float unscaledDelta) {
    gCurrent = this;
    TimeState& t = time_;
    t.frameCount++;
    t.unscaledDeltaTime = unscaledDelta;
    t.deltaTime = unscaledDelta * t.timeScale;
    t.unscaledTime += unscaledDelta;
    t.time += t.deltaTime;
    t.timeSinceLevelLoad += t.deltaTime;
    scene_.BeginFrame(t.time, t.unscaledTime);

    input_.BeginFrame();
    for (auto* m : modules_) m->BeforeFrame(*this);
    scene_.RunStarts();

    // Physics steps of fixed length out of the game time that has passed.
    t.physicsAccumulator += t.deltaTime;
    int steps = 0;
    const double eps = 1e-9;
    float frameDelta = t.deltaTime;
    while (t.physicsAccumulator + eps >= t.fixedDeltaTime && t.fixedDeltaTime > 0) {
        if (steps >= maxPhysicsStepsPerFrame) {
            t.physicsAccumulator = 0;  // a long stall: drop the backlog rather than spiral
            break;
        }
        t.inPhysicsStep = true;
        t.deltaTime = t.fixedDeltaTime;
        t.fixedTime += t.fixedDeltaTime;
        scene_.RunPhysicsStep();
        for (auto* m : modules_) m->PhysicsStep(*this, t.fixedDeltaTime);
        t.physicsAccumulator -= t.fixedDeltaTime;
        t.inPhysicsStep = false;
        t.deltaTime = frameDelta;
        ++steps;
    }
    if (t.physicsAccumulator < 0) t.physicsAccumulator = 0;

    scene_.RunFrame();
    scene_.RunRoutines(t.time, t.unscaledTime);
    scene_.RunLateFrame();
    Gui::BeginPass();
    scene_.RunGui();
    for (auto* m : modules_) m->Render(*this);  // the world, then this pass's GUI on top
    scene_.FlushDestroyed(t.time);
    ApplyPendingLoads();
    // Whatever stopped game time this frame (the pause, the app going to the background, a test key)
    // silences the hums of what game time drives; they sound on when it runs again.
    Sound::SetLoopsPaused(t.timeScale == 0);
}

void Engine::RunFrames(int frames) {
    for (int i = 0; i < frames; ++i) Frame(fixedFrameTime);
}

void Engine::RunFor(double seconds) {
    double end = time_.unscaledTime + seconds - 1e-9;
    while (time_.unscaledTime < end) Frame(fixedFrameTime);
}

// ---- Time ----

float Time::deltaTime() {
    return Engine::Current().time().deltaTime;
}
float Time::unscaledDeltaTime() {
    return Engine::Current().time().unscaledDeltaTime;
}
float Time::fixedDeltaTime() {
    return Engine::Current().time().fixedDeltaTime;
}
void Time::SetFixedDeltaTime(float seconds) {
    if (seconds > 0) Engine::Current().time().fixedDeltaTime = seconds;
}
float Time::timeScale() {
    return Engine::Current().time().timeScale;
}
void Time::SetTimeScale(float scale) {
    Engine::Current().time().timeScale = scale < 0 ? 0 : scale;
}
double Time::time() {
    return Engine::Current().time().time;
}
double Time::unscaledTime() {
    return Engine::Current().time().unscaledTime;
}
double Time::timeSinceLevelLoad() {
    return Engine::Current().time().timeSinceLevelLoad;
}
std::uint64_t Time::frameCount() {
    return Engine::Current().time().frameCount;
}

}  // namespace camp
