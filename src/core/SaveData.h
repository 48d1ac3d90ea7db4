// The progress record: everything the save file holds, as plain data. Field order is the order of the
// elements in the file; the defaults are what a record made by code, or a missing element, gets.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/scene/Fields.h"

namespace camp {

// What a save can hold, field by field: what no game reaches falls back on the new game's value.
namespace saverange {
// Every purchase doubles a price, so no float price outlives 128 of them: no game gets past this level.
constexpr double kTopLevel = 129;
// Far past what purchases give (4 rounds and 20 health a level), well inside the counts and sums the
// ammunition text and the health bar make.
constexpr double kMostRounds = 1000000;
constexpr double kMostHealth = 1000000;
constexpr FieldRule Count() {
    return FieldRule::AtLeast(0);
}
constexpr FieldRule Money() {
    return FieldRule::AtLeast(0);
}  // and finite
constexpr FieldRule Level(double least) {
    return FieldRule::Between(least, kTopLevel);
}
constexpr FieldRule Rounds() {
    return FieldRule::Between(1, kMostRounds);
}
}  // namespace saverange

struct PlayerSaveData {
    static constexpr const char* TypeName = "PlayerSaveData";
    bool isStartingTutorialFinished = false;
    int objectiveNumber = 0;
    int objectiveMaxNumber = 0;
    bool isSoundOn = false;
    bool isHapticOn = false;
    float currency = 0;

    static void Describe(Fields<PlayerSaveData>& f) {
        f("isStartingTutorialFinished", &PlayerSaveData::isStartingTutorialFinished)         //
            ("objectiveNumber", &PlayerSaveData::objectiveNumber, saverange::Count())        //
            ("objectiveMaxNumber", &PlayerSaveData::objectiveMaxNumber, saverange::Count())  //
            ("isSoundOn", &PlayerSaveData::isSoundOn)                                        //
            ("isHapticOn", &PlayerSaveData::isHapticOn)                                      //
            ("currency", &PlayerSaveData::currency, saverange::Money());
    }
};

struct UnlockableFencesSaveData {
    static constexpr const char* TypeName = "UnlockableFencesSaveData";
    int fenceId = 0;
    float fencePrice = 0;
    bool isFenceUnlocked = false;

    static void Describe(Fields<UnlockableFencesSaveData>& f) {
        f("fenceId", &UnlockableFencesSaveData::fenceId, saverange::Count())           //
            ("fencePrice", &UnlockableFencesSaveData::fencePrice, saverange::Money())  //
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
        using namespace saverange;
        const FieldRule health = FieldRule::Between(1, kMostHealth), id = Count(), money = Money();
        // Damage and range start at the scene's values and grow by 5 a level.
        const FieldRule droneValue = FieldRule::AtLeast(0);  // and finite
        f("totalHealth", &P::totalHealth, health)("totalHealthLevel", &P::totalHealthLevel, Level(1))  //
            ("totalHealthPrice", &P::totalHealthPrice, money)                                          //
            ("pistolId", &P::pistolId, id)("pistolLevel", &P::pistolLevel, Level(1))                   //
            ("pistolPrice", &P::pistolPrice, money)                                                    //
            ("pistolMagazineLevel", &P::pistolMagazineLevel, Level(1))                                 //
            ("pistolMagazine", &P::pistolMagazine, Rounds())                                           //
            ("pistolMagazinePrice", &P::pistolMagazinePrice, money)                                    //
            ("rifleId", &P::rifleId, id)("rifleLevel", &P::rifleLevel, Level(0))                       //
            ("riflePrice", &P::riflePrice, money)                                                      //
            ("rifleMagazineLevel", &P::rifleMagazineLevel, Level(1))                                   //
            ("rifleMagazine", &P::rifleMagazine, Rounds())                                             //
            ("rifleMagazinePrice", &P::rifleMagazinePrice, money)                                      //
            ("isDroneUnlocked", &P::isDroneUnlocked)("droneLevel", &P::droneLevel, Level(0))           //
            ("droneLevelDamage", &P::droneLevelDamage, droneValue)                                     //
            ("droneLevelRange", &P::droneLevelRange, droneValue)                                       //
            ("droneLevelPrice", &P::droneLevelPrice, money)                                            //
            ("droneMagazineLevel", &P::droneMagazineLevel, Level(1))                                   //
            ("droneMagazine", &P::droneMagazine, Rounds())                                             //
            ("droneMagazinePrice", &P::droneMagazinePrice, money)                                      //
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
// keep the defaults. A value that does not fit its field (a number out of its type's or its field's
// range, a boolean that is not one, an amount that is NaN or infinite) takes the value of `fallback`
// (the new game's record) where it has one, else the default, and is named in `skipped`. Of a field given
// twice the last is read, and it is named in `repeated`. A document that does not parse, has another root,
// or lacks playerUpgradesData fails.
ReadResult Read(const std::string& text, const SaveData* fallback = nullptr);

}  // namespace savefile
}  // namespace camp
