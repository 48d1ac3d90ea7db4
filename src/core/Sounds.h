// The names of the game's sound effects, as the sound bank makes them. One list, so a name the game asks
// for can be checked against the bank.
#pragma once

#include "platform/audio/Sound.h"

namespace camp::sounds {

inline constexpr const char* kPistolShot = "pistolShot";
inline constexpr const char* kRifleShot = "rifleShot";
inline constexpr const char* kDroneShot = "droneShot";
inline constexpr const char* kHit = "hit";
inline constexpr const char* kZombieGroan = "zombieGroan";
inline constexpr const char* kZombieStrike = "zombieStrike";
inline constexpr const char* kZombieDeath = "zombieDeath";
inline constexpr const char* kDeath = "death";  // the survivor's
inline constexpr const char* kCoin = "coin";
inline constexpr const char* kPurchase = "purchase";
inline constexpr const char* kFanfare = "fanfare";  // a fence paid off: its gate breaks open
inline constexpr const char* kDoorStrike = "doorStrike";
inline constexpr const char* kDoorBreak = "doorBreak";
inline constexpr const char* kHealLoop = "healLoop";
inline constexpr const char* kReloadLoop = "reloadLoop";
inline constexpr const char* kInvasionHorn = "invasionHorn";
inline constexpr const char* kFootstep = "footstep";
inline constexpr const char* kTick = "tick";  // each of the countdown's last ten seconds
inline constexpr const char* kClick = kClickSound;  // every button, from the platform

inline constexpr const char* kAll[] = {
    kPistolShot, kRifleShot, kDroneShot,  kHit,       kZombieGroan, kZombieStrike, kZombieDeath,  kDeath,
    kCoin,       kPurchase,  kDoorStrike, kDoorBreak, kHealLoop,    kReloadLoop,   kInvasionHorn, kFootstep,
    kTick,       kClick,     kFanfare};

}  // namespace camp::sounds
