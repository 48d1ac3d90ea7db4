/*
 * Forwards named effects to the installed backend, or to the built-in recorder when there is none.
 * The switch and the loop pause are kept here, not in the backend, so they survive a change of
 * backend.
 */
#include "platform/audio/Sound.h"

#include <algorithm>

#include "platform/io/Trace.h"

namespace camp {

namespace {

struct SoundState {
    bool enabled = true;
    bool loopsPaused = false;
    SoundBackend* backend = nullptr;
};

SoundState& State() {
    static SoundState state;
    return state;
}

}  // namespace

void SoundRecorder::StartLoop(const std::string& name) {
    if (std::find(loops_.begin(), loops_.end(), name) == loops_.end()) loops_.push_back(name);
}

void SoundRecorder::StopLoop(const std::string& name) {
    std::erase(loops_, name);
}

void Sound::SetEnabled(bool enabled) {
    // Both tests compare against the old value, so the assignment has to come last; done first,
    // neither StopAll nor SetMuted would be called. Loops stopped here do not come back when the
    // switch goes on again.
    if (State().enabled && !enabled) Backend().StopAll();
    if (State().enabled != enabled) Backend().SetMuted(!enabled);
    State().enabled = enabled;
}

bool Sound::IsEnabled() {
    return State().enabled;
}

void Sound::Play(const std::string& name) {
    if (!State().enabled) return;
    Backend().Play(name);
    if (Trace::HasSink()) Trace::Event("sound", {{"name", name}});
}

void Sound::StartLoop(const std::string& name) {
    if (!State().enabled) return;
    Backend().StartLoop(name);
    Trace::Event("sound", {{"name", name}, {"loop", true}});
}

void Sound::StopLoop(const std::string& name) {
    // Also while disabled: a loop begun before the switch went off must not outlive its reason.
    Backend().StopLoop(name);
}

void Sound::SetLoopsPaused(bool paused) {
    if (State().loopsPaused == paused) return;  // asked every frame; the backend hears only changes
    State().loopsPaused = paused;
    Backend().PauseLoops(paused);
}

bool Sound::LoopsPaused() {
    return State().loopsPaused;
}

void Sound::SetBackend(SoundBackend* backend) {
    State().backend = backend;
    // SetLoopsPaused and SetEnabled forward only changes, so a backend installed later would miss
    // the current state; both flags are replayed to it here.
    Backend().PauseLoops(State().loopsPaused);
    Backend().SetMuted(!State().enabled);
}

SoundBackend& Sound::Backend() {
    SoundBackend* backend = State().backend;
    return backend != nullptr ? *backend : DefaultRecorder();
}

SoundRecorder& Sound::DefaultRecorder() {
    static SoundRecorder recorder;
    return recorder;
}

}  // namespace camp
