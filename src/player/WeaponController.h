// One weapon instance. For now it carries the weapon's tuning that the target search reads; aiming,
// firing and the pose routine arrive with the weapons work.
#pragma once

#include <string>

#include "core/VariablesExtensions.h"
#include "platform/Component.h"
#include "platform/Fields.h"

namespace camp {

class WeaponController : public Component {
public:
    WeaponType weaponType = WeaponType::Pistol;
    float weaponFireRate = 0;
    float weaponDamage = 0;
    float weaponRange = 0;  // the firing ray's length; targets are searched within half of it
    std::string displayName;

    static void Describe(Fields<WeaponController>& f) {
        f("weaponType", &WeaponController::weaponType)("weaponFireRate", &WeaponController::weaponFireRate)(
            "weaponDamage", &WeaponController::weaponDamage)("weaponRange", &WeaponController::weaponRange)(
            "displayName", &WeaponController::displayName);
    }
};

}  // namespace camp
