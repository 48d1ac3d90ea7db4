// A headless run of the game: a scene, a fixed frame time, a seed, a timeline of input, and a trace of
// what happened. The sim, the tests and the benchmarks all drive the game through this.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/StateSnapshot.h"
#include "platform/animation/ClipTracks.h"
#include "platform/animation/Tween.h"
#include "platform/navigation/Navigation.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Engine.h"

namespace camp {

struct SimOptions {
    std::string levelsDir;  // default: the tree's levels/
    std::string scene;      // empty: the first scene of the scene list
    double seconds = 10;
    std::uint64_t seed = 1;
    std::string dataDir;  // empty: the platform's data folder
    double frameTime = 1.0 / 60.0;
    int screenWidth = 720, screenHeight = 1560;
    bool testing = false;  // the developer aids on, whatever the scene says
};

// Input timeline entries, from JSON lines:
//   {"t": 1.5, "key": "M"}                                  a key tap
//   {"t": 2, "touch": "down", "finger": 0, "x": 360, "y": 400}  a finger (down, move or up), screen pixels,
//                                                           origin bottom-left
//   {"t": 3, "tap": "Restart Button"}                       a tap on the named UI object
//   {"t": 4, "resetZombies": "Zombie Area A"}               the developer control "Reset Zombies" of the
//                                                           named area (only while isTesting is set)
struct TimelineEntry {
    enum class Kind { Key, TouchDown, TouchMove, TouchUp, Tap, ResetZombies };
    double t = 0;
    Kind kind = Kind::Key;
    std::string key;  // Key: the key; Tap: the UI object's name
    int finger = 0;
    vec2 position{0, 0};
    int line = 0;
};
class TimelineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// Throws TimelineError naming the line and what is wrong with it.
std::vector<TimelineEntry> ParseTimeline(const std::string& text, const std::string& fileName);

// The platform modules every run of the game plugs into its engine: physics, navigation, tweens, and the
// clips that pose the UI (added before any renderer, so a frame is drawn in its own pose).
struct GameModules {
    explicit GameModules(Engine& engine);
    ~GameModules();
    Engine& engine;
    PhysicsModule physics;
    NavigationModule navigation;
    TweenModule tweens;
    UiAnimationModule uiAnimation;
};

class Simulation {
public:
    using Json = nlohmann::ordered_json;
    using LineSink = std::function<void(const std::string& line)>;

    explicit Simulation(SimOptions options);
    ~Simulation();

    // Loads the scene. Throws LevelError for a bad level.
    void Start();
    void SetTimeline(std::vector<TimelineEntry> timeline);
    // Adds an entry while the run goes on (a scripted player deciding as it plays); one dated before the
    // clock lands before the next frame, and entries already waiting with a later date come after it. What
    // was pushed stays in `timeline()`, so the run can be replayed.
    void Push(TimelineEntry entry);
    const std::vector<TimelineEntry>& timeline() const { return timeline_; }
    // Runs `seconds` of simulated clock time: frames of the fixed frame time. Trace lines go to the sink.
    void Run(double seconds);
    void RunToEnd() { Run(options_.seconds - clock()); }
    // Ends the run as a normal quit does: a last save. False if it could not be written.
    bool Finish();

    void SetSink(LineSink sink) { trace_->SetSink(std::move(sink)); }
    // Called after every frame that Run plays (the sim's screenshots hook in here).
    void SetFrameHook(std::function<void()> hook) { frameHook_ = std::move(hook); }
    // Hears every trace event as it happens, before the sink gets its line (the autopilot's report).
    using EventHook = std::function<void(const std::string& name, const Json& fields)>;
    void SetEventHook(EventHook hook) { trace_->SetEventHook(std::move(hook)); }
    double clock() const { return static_cast<double>(frames_) * options_.frameTime; }
    std::uint64_t frames() const { return frames_; }
    Engine& engine() { return *engine_; }
    GameModules& modules() { return *modules_; }
    const SimOptions& options() const { return options_; }

private:
    void Feed(const TimelineEntry& e);

    SimOptions options_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<GameModules> modules_;
    std::vector<TimelineEntry> timeline_;
    size_t nextEntry_ = 0;
    std::uint64_t frames_ = 0;
    std::function<void()> frameHook_;
    std::unique_ptr<TraceLines> trace_;
};

}  // namespace camp
