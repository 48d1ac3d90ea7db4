/*
 * Routes each preset to the installed backend, or to the built-in recorder when there is none, as
 * long as the switch is on. Switch and backend pointer share one function-local static, built on
 * first use, so even calls during static initialisation find it ready.
 */
#include "platform/audio/Haptics.h"

namespace camp {

namespace {

struct HapticsState {
    bool enabled = true;
    HapticsBackend* backend = nullptr;
};

HapticsState& State() {
    static HapticsState state;
    return state;
}

}  // namespace

void Haptics::SetEnabled(bool enabled) {
    State().enabled = enabled;
}

bool Haptics::IsEnabled() {
    return State().enabled;
}

void Haptics::Play(HapticPreset preset) {
    if (State().enabled) Backend().Play(preset);
}

void Haptics::SetBackend(HapticsBackend* backend) {
    State().backend = backend;
}

HapticsBackend& Haptics::Backend() {
    HapticsBackend* backend = State().backend;
    return backend != nullptr ? *backend : DefaultRecorder();
}

HapticsRecorder& Haptics::DefaultRecorder() {
    static HapticsRecorder recorder;
    return recorder;
}

}  // namespace camp
