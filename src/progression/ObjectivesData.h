// One objective of the chain: hold an amount of currency, or bring an upgrade to a level.
#pragma once

#include <string>

#include "platform/Fields.h"

namespace camp {

struct ObjectivesData {
    enum class ObjectiveType {
        None = 0,
        ScrapCollection = 1,
        UpgradeHealth = 2,
        UpgradePistol = 3,
        UpgradeRifle = 4,
        UpgradeDrone = 5,
        UpgradePistolMagazine = 6,
        UpgradeRifleMagazine = 7,
        UpgradeDroneMagazine = 8
    };
    std::string objectiveName;
    std::string objectiveDescription;
    float objectiveTargetAmount = 0;
    ObjectiveType objectiveType = ObjectiveType::None;

    static void Describe(Fields<ObjectivesData>& f) {
        f("objectiveName", &ObjectivesData::objectiveName)("objectiveDescription",
                                                           &ObjectivesData::objectiveDescription)(
            "objectiveTargetAmount", &ObjectivesData::objectiveTargetAmount)("objectiveType",
                                                                             &ObjectivesData::objectiveType);
    }
};

}  // namespace camp
