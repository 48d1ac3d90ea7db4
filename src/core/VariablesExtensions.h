// Enumerations and small helpers that controllers all over the game share. Enumeration values are stored in
// the save file and compared as integers, so they never change.
#pragma once

#include <string>

#include "platform/audio/Haptics.h"

namespace camp {

enum class PlayingState { Exploring = 0, Invaded = 1 };

enum class WeaponType { Pistol = 0, Rifle = 1 };

enum class UpgradeType {
    Health = 0,
    Pistol = 1,
    PistolAmmo = 2,
    Rifle = 3,
    RifleAmmo = 4,
    Drone = 5,
    DroneAmmo = 6
};

class VariablesExtensions {
public:
    VariablesExtensions() = delete;

    // The short amount text of currency, rewards and prices: 999, 1.5K, -2.5M, 1.0T, in the current culture.
    static std::string Rounding(float roundingValues);
    // Leaves the haptics switch to the library: a preset played while it is off is simply not felt.
    static void HapticFeedback(HapticPreset preset);
};

}  // namespace camp
