// In the browser the device's vibration is navigator.vibrate, where the browser has it (it has no rumble
// strength: the length carries the preset), once the person has touched the page.
#include "platform/render/SdlHaptics.h"

#include <emscripten.h>

namespace camp {

SdlHaptics::~SdlHaptics() = default;

// The device is the browser's vibrator: `device_` is set while there is one.
bool SdlHaptics::Open() {
    initialised_ = true;
    device_ = EM_ASM_INT({ return typeof navigator.vibrate == "function" ? 1 : 0; }) != 0 ? this : nullptr;
    return device_ != nullptr;
}

void SdlHaptics::Play(HapticPreset preset) {
    if (!initialised_ || !device_) {
        Haptics::DefaultRecorder().Play(preset);
        return;
    }
    int ms = 20;
    switch (preset) {
        case HapticPreset::Selection:
            ms = 15;
            break;
        case HapticPreset::LightImpact:
            ms = 30;
            break;
        case HapticPreset::MediumImpact:
            ms = 45;
            break;
        case HapticPreset::Warning:
            ms = 120;
            break;
    }
    // Browsers refuse (and complain) before the person has touched the page, as with sound.
    EM_ASM(
        {
            if (!navigator.userActivation || navigator.userActivation.hasBeenActive) navigator.vibrate($0);
        },
        ms);
}

}  // namespace camp
