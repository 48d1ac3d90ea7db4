/*
 * Hands each event to one replaceable sink and builds snapshots by passing one JSON object through
 * the providers in registration order.
 */
#include "platform/io/Trace.h"

#include <algorithm>

namespace camp {

// Built on first use, so static initializers elsewhere can already call it.
Trace::EventSink& Trace::Sink() {
    static EventSink sink;
    return sink;
}
std::vector<Trace::Provider>& Trace::Providers() {
    static std::vector<Provider> providers;
    return providers;
}

void Trace::Event(const std::string& name, Json fields) {
    if (auto& s = Sink()) s(name, fields);
}
void Trace::SetSink(EventSink sink) {
    Sink() = std::move(sink);
}
bool Trace::HasSink() {
    return static_cast<bool>(Sink());
}

// Ids are not reused, so removing a stale one does nothing.
int Trace::AddStateProvider(StateProvider provider) {
    static int next = 1;
    Providers().push_back({next, std::move(provider)});
    return next++;
}
void Trace::RemoveStateProvider(int id) {
    std::erase_if(Providers(), [id](const Provider& p) { return p.id == id; });
}
// A provider removed by an earlier one still runs this time; one added meanwhile waits for the
// next snapshot.
Trace::Json Trace::Snapshot() {
    Json state = Json::object();
    auto providers = Providers();  // a provider may remove itself
    for (auto& p : providers) p.fn(state);
    return state;
}

}  // namespace camp
