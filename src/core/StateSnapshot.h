// The keys of the state snapshot that runs report every second, and the trace lines made of it.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace camp {

void WriteGameState(nlohmann::ordered_json& state);

// A run's trace as JSON lines: each event as it happens ({"t", "event", its fields}) and the game's state
// once each second of the run's clock ({"t", "state"}). While alive it is where the game's events go; while
// it has neither a sink nor a hook, nobody hears them, so it listens to none and makes no lines.
class TraceLines {
public:
    using Json = nlohmann::ordered_json;
    using LineSink = std::function<void(const std::string& line)>;
    using EventHook = std::function<void(const std::string& name, const Json& fields)>;

    // `clock` tells the run's time in seconds; `sink` gets each line.
    TraceLines(std::function<double()> clock, LineSink sink = nullptr);
    ~TraceLines();
    TraceLines(const TraceLines&) = delete;
    TraceLines& operator=(const TraceLines&) = delete;

    // Hears every event before the sink gets its line.
    void SetEventHook(EventHook hook);
    void SetSink(LineSink sink);
    // After each frame: the state line when the clock has entered a new second.
    void AfterFrame();

private:
    void Emit(const Json& line);
    void Listen();  // takes the game's events while anyone hears them
    std::function<double()> clock_;
    LineSink sink_;
    EventHook eventHook_;
    long long lastSecond_ = 0;
};

}  // namespace camp
