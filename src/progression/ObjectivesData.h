// One objective of the chain: hold an amount of currency, or bring an upgrade to a level. The chain is a
// list of these records in levels/data/; the save keeps only how far the player has come.
#pragma once

#include <string>

#include "platform/scene/Fields.h"

namespace camp {

struct ObjectivesData {
    // What is measured against objectiveTargetAmount. Written as its number in level files.
    enum class ObjectiveType {
        None = 0,             // never met: a met record is set to this so that no later report matches it
        ScrapCollection = 1,  // the currency held, not the currency earned
        UpgradeHealth = 2,
        UpgradePistol = 3,
        UpgradeRifle = 4,
        UpgradeDrone = 5,
        UpgradePistolMagazine = 6,
        UpgradeRifleMagazine = 7,
        UpgradeDroneMagazine = 8
    };
    std::string objectiveName;         // for the level designer; not shown
    std::string objectiveDescription;  // the banner's text while the objective is current
    float objectiveTargetAmount = 0;   // met at an amount of at least this
    ObjectiveType objectiveType = ObjectiveType::None;

    static void Describe(Fields<ObjectivesData>& f);
};

// A type outside the list would never be reported and would stall the chain: the level file is refused.
template <>
struct Codec<ObjectivesData::ObjectiveType> : CodecNoRefs<ObjectivesData::ObjectiveType> {
    using T = ObjectivesData::ObjectiveType;
    static void Read(T& v, const Json& j, JsonReadContext&) {
        if (!j.is_number_integer() || j.get<long long>() < 0 || j.get<long long>() > 8)
            throw FieldError("expected an objective type from 0 to 8");
        v = static_cast<T>(j.get<int>());
    }
    static Json Write(const T& v, JsonWriteContext&) { return static_cast<int>(v); }
};

// After the codec above, so the field list uses it.
inline void ObjectivesData::Describe(Fields<ObjectivesData>& f) {
    f("objectiveName", &ObjectivesData::objectiveName)("objectiveDescription",
                                                       &ObjectivesData::objectiveDescription)(
        "objectiveTargetAmount", &ObjectivesData::objectiveTargetAmount)("objectiveType",
                                                                         &ObjectivesData::objectiveType);
}

}  // namespace camp
