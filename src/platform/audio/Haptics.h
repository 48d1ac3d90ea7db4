// Haptic presets with one global enable switch. The game plays presets through the `Haptics` facade; what
// turns a preset into a vibration is a backend: the device's once the window opens, a recorder until then.
#pragma once

#include <vector>

namespace camp {

enum class HapticPreset { Selection, Warning, LightImpact, MediumImpact };

class HapticsBackend {
public:
    virtual ~HapticsBackend() = default;
    virtual void Play(HapticPreset preset) = 0;
};

// Keeps every preset that reached it, so tests and headless runs can read what would have been felt.
class HapticsRecorder : public HapticsBackend {
public:
    void Play(HapticPreset preset) override { played_.push_back(preset); }
    const std::vector<HapticPreset>& Played() const { return played_; }
    void Clear() { played_.clear(); }

private:
    std::vector<HapticPreset> played_;
};

class Haptics {
public:
    // While disabled, Play reaches no backend at all: nothing is felt and nothing is recorded.
    static void SetEnabled(bool enabled);
    static bool IsEnabled();  // true until switched off
    static void Play(HapticPreset preset);
    // Not owned; it must outlive its use. nullptr goes back to DefaultRecorder().
    static void SetBackend(HapticsBackend* backend);
    static HapticsBackend& Backend();
    // The backend in use until SetBackend gives another one.
    static HapticsRecorder& DefaultRecorder();
};

}  // namespace camp
