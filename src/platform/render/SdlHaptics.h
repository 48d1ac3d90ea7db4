// Haptic presets felt through SDL's rumble on the first device that offers it.
#pragma once

#include "platform/audio/Haptics.h"

namespace camp {

class SdlHaptics : public HapticsBackend {
public:
    SdlHaptics() = default;
    ~SdlHaptics() override;
    SdlHaptics(const SdlHaptics&) = delete;
    SdlHaptics& operator=(const SdlHaptics&) = delete;

    // True if a device with rumble was found; otherwise the recorder stays the backend.
    bool Open();
    void Play(HapticPreset preset) override;

private:
    void* device_ = nullptr;  // SDL_Haptic
    bool initialised_ = false;
};

}  // namespace camp
