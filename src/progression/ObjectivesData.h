// One objective of the chain: hold an amount of currency, or bring an upgrade to a level.
#pragma once

#include "platform/Fields.h"

namespace camp {

struct ObjectivesData {
    enum class ObjectiveType {
        ScrapCollection = 0,
        HealthUpgrade = 1,
        PistolUpgrade = 2,
        PistolAmmoUpgrade = 3,
        RifleUpgrade = 4,
        RifleAmmoUpgrade = 5,
        DroneUpgrade = 6,
        DroneAmmoUpgrade = 7
    };
    ObjectiveType objectiveType = ObjectiveType::ScrapCollection;
    float objectiveAmount = 0;

    static void Describe(Fields<ObjectivesData>& f) {
        f("objectiveType", &ObjectivesData::objectiveType)("objectiveAmount",
                                                           &ObjectivesData::objectiveAmount);
    }
};

}  // namespace camp
