// The progress record: everything the save file holds, as plain data. Field order is the order of the
// elements in the file; the defaults are what a record made by code, or a missing element, gets.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/scene/Fields.h"

namespace camp {

struct PlayerSaveData {
    static constexpr const char* TypeName = "PlayerSaveData";
    bool isStartingTutorialFinished = false;
    int objectiveNumber = 0;
    int objectiveMaxNumber = 0;
    bool isSoundOn = false;
    bool isHapticOn = false;
    float currency = 0;

    static void Describe(Fields<PlayerSaveData>& f) {
        f("isStartingTutorialFinished", &PlayerSaveData::isStartingTutorialFinished)  //
            ("objectiveNumber", &PlayerSaveData::objectiveNumber)                     //
            ("objectiveMaxNumber", &PlayerSaveData::objectiveMaxNumber)               //
            ("isSoundOn", &PlayerSaveData::isSoundOn)                                 //
            ("isHapticOn", &PlayerSaveData::isHapticOn)                               //
            ("currency", &PlayerSaveData::currency, FieldRule::Finite);
    }
};

struct UnlockableFencesSaveData {
    static constexpr const char* TypeName = "UnlockableFencesSaveData";
    int fenceId = 0;
    float fencePrice = 0;
    bool isFenceUnlocked = false;

    static void Describe(Fields<UnlockableFencesSaveData>& f) {
        f("fenceId", &UnlockableFencesSaveData::fenceId)                              //
            ("fencePrice", &UnlockableFencesSaveData::fencePrice, FieldRule::Finite)  //
            ("isFenceUnlocked", &UnlockableFencesSaveData::isFenceUnlocked);
    }
};

struct PlayerUpgradesData {
    static constexpr const char* TypeName = "PlayerUpgradesData";
    // Health
    int totalHealth = 20;
    int totalHealthLevel = 1;
    float totalHealthPrice = 0;
    // Pistol
    int pistolId = 0;
    int pistolLevel = 1;
    float pistolPrice = 2000;
    int pistolMagazineLevel = 1;
    int pistolMagazine = 8;
    float pistolMagazinePrice = 150;
    // Rifle
    int rifleId = 0;
    int rifleLevel = 0;
    float riflePrice = 2000;
    int rifleMagazineLevel = 1;
    int rifleMagazine = 8;
    float rifleMagazinePrice = 150;
    // Drone
    bool isDroneUnlocked = false;
    int droneLevel = 0;
    float droneLevelDamage = 5;
    float droneLevelRange = 25;
    float droneLevelPrice = 150;
    int droneMagazineLevel = 16;
    int droneMagazine = 16;
    float droneMagazinePrice = 150;
    // Fences, by fence id
    std::optional<std::vector<UnlockableFencesSaveData>> unlockableFencesSaveData;

    static void Describe(Fields<PlayerUpgradesData>& f) {
        using P = PlayerUpgradesData;
        constexpr FieldRule money = FieldRule::Finite;
        f("totalHealth", &P::totalHealth)("totalHealthLevel", &P::totalHealthLevel)  //
            ("totalHealthPrice", &P::totalHealthPrice, money)                        //
            ("pistolId", &P::pistolId)("pistolLevel", &P::pistolLevel)               //
            ("pistolPrice", &P::pistolPrice, money)                                  //
            ("pistolMagazineLevel", &P::pistolMagazineLevel)                         //
            ("pistolMagazine", &P::pistolMagazine)                                   //
            ("pistolMagazinePrice", &P::pistolMagazinePrice, money)                  //
            ("rifleId", &P::rifleId)("rifleLevel", &P::rifleLevel)                   //
            ("riflePrice", &P::riflePrice, money)                                    //
            ("rifleMagazineLevel", &P::rifleMagazineLevel)                           //
            ("rifleMagazine", &P::rifleMagazine)                                     //
            ("rifleMagazinePrice", &P::rifleMagazinePrice, money)                    //
            ("isDroneUnlocked", &P::isDroneUnlocked)("droneLevel", &P::droneLevel)   //
            ("droneLevelDamage", &P::droneLevelDamage)                               //
            ("droneLevelRange", &P::droneLevelRange)                                 //
            ("droneLevelPrice", &P::droneLevelPrice, money)                          //
            ("droneMagazineLevel", &P::droneMagazineLevel)                           //
            ("droneMagazine", &P::droneMagazine)                                     //
            ("droneMagazinePrice", &P::droneMagazinePrice, money)                    //
            ("unlockableFencesSaveData", &P::unlockableFencesSaveData);
    }
};

struct SaveData {
    static constexpr const char* TypeName = "SaveData";
    std::optional<std::string> saveName;
    std::optional<PlayerSaveData> playerSaveData;
    std::optional<PlayerUpgradesData> playerUpgradesData;

    static void Describe(Fields<SaveData>& f) {
        f("saveName", &SaveData::saveName)("playerSaveData", &SaveData::playerSaveData)(
            "playerUpgradesData", &SaveData::playerUpgradesData);
    }
};

// The save file's text, and reading it back.
namespace savefile {

std::string Write(const SaveData& data);
struct ReadResult {
    std::optional<SaveData> data;
    std::string error;                 // why the text could not be used
    std::vector<std::string> skipped;  // fields whose values did not fit and kept their defaults
    std::vector<std::string> repeated;  // fields given more than once in one record: the last was read
};
// Tolerant: with or without a byte-order mark, elements in any order, unknown ones skipped, missing ones
// keep the defaults, and so do values that do not fit their field (a number out of range, a boolean
// that is not one, an amount that is NaN or infinite), each named in `skipped`. Of a field given twice
// the last is read, and it is named in `repeated`. A document that does not parse, has another root, or
// lacks playerUpgradesData fails.
ReadResult Read(const std::string& text);

}  // namespace savefile
}  // namespace camp
