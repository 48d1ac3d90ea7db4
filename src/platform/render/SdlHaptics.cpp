/*
 * Looks for the first SDL haptic device that accepts simple rumble and plays presets on it as a
 * strength and a length. Until Open has succeeded, Play hands presets to the default recorder
 * instead.
 */
#include "platform/render/SdlHaptics.h"

#include <SDL.h>

namespace camp {

SdlHaptics::~SdlHaptics() {
    // The device must close before the subsystem that opened it quits.
    if (device_) SDL_HapticClose(static_cast<SDL_Haptic*>(device_));
    if (initialised_) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
}

bool SdlHaptics::Open() {
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) return false;
    // Recorded before the search, so the destructor balances the subsystem's reference count even
    // when no device turns up.
    initialised_ = true;
    for (int i = 0; i < SDL_NumHaptics(); ++i) {
        SDL_Haptic* h = SDL_HapticOpen(i);
        if (!h) continue;
        if (SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0) {
            device_ = h;
            return true;
        }
        SDL_HapticClose(h);
    }
    return false;
}

void SdlHaptics::Play(HapticPreset preset) {
    if (!device_) {
        Haptics::DefaultRecorder().Play(preset);
        return;
    }
    // Strength and length per preset: a tick for selection, a firm double-length buzz for a warning.
    float strength = 0.3f;
    Uint32 ms = 20;
    switch (preset) {
        case HapticPreset::Selection:
            strength = 0.25f;
            ms = 15;
            break;
        case HapticPreset::LightImpact:
            strength = 0.45f;
            ms = 30;
            break;
        case HapticPreset::MediumImpact:
            strength = 0.7f;
            ms = 45;
            break;
        case HapticPreset::Warning:
            strength = 1.0f;
            ms = 120;
            break;
    }
    SDL_HapticRumblePlay(static_cast<SDL_Haptic*>(device_), strength, ms);
}

}  // namespace camp
