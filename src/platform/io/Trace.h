// What a run tells the outside world: notable events and a state snapshot, written by the sim as JSON
// lines. Game code reports events here; whoever listens (the sim, a test) decides where they go.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace camp {

class Trace {
public:
    using Json = nlohmann::ordered_json;
    using EventSink = std::function<void(const std::string& name, const Json& fields)>;
    using StateProvider = std::function<void(Json& state)>;

    // Reports one event; its fields follow "event" in the line.
    static void Event(const std::string& name, Json fields = Json::object());
    static void SetSink(EventSink sink);
    // Someone hears events: a caller in a frame's loop asks before it gathers an event's fields.
    static bool HasSink();

    // Each provider adds its own keys to the periodic snapshot. Returns an id to remove it again.
    static int AddStateProvider(StateProvider provider);
    static void RemoveStateProvider(int id);
    static Json Snapshot();

private:
    struct Provider {
        int id;
        StateProvider fn;
    };
    static EventSink& Sink();
    static std::vector<Provider>& Providers();
};

}  // namespace camp
