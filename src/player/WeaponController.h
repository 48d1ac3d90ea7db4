// One weapon instance, a copy of a weapon template: its tuning, its two poses, and the aiming step that
// fires on its own whenever the sight ray meets a zombie and the fire-rate timer has run down.
#pragma once

#include <cstdint>
#include <string>

#include "core/VariablesExtensions.h"
#include "platform/animation/Effects.h"
#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"
#include "player/EmptyAmmoSpawner.h"
#include "presentation/ShotEffects.h"

namespace camp {

class WeaponController : public Component {
public:
    WeaponType weaponType = WeaponType::Pistol;  // which ammunition count, magazine and panel text it uses
    float weaponFireRate = 0;  // the timer runs down this much per second; shots are 10 / rate apart
    float weaponDamage = 0;
    float weaponRange = 0;   // the firing ray's length; targets are searched within half of it
    Ref<GameObject> weapon;  // the model, eased between the two poses below
    vec3 aimingPosition{0, 0, 0};
    quat aimingRotation{1, 0, 0, 0};
    vec3 holsterPosition{0, 0, 0};
    quat holsterRotation{1, 0, 0, 0};
    Ref<GameObject> aimSight;  // the muzzle: the ray runs along its forward direction
    std::uint32_t aimTargetLayers = 0;
    float fireRateTimer = 0;  // the template's value at first; a shot needs it at 0 or below
    Ref<EmptyAmmoSpawner> emptyAmmoSpawner;
    Ref<ParticleEffect> bulletMuzzle;
    std::string displayName;  // for the level designer
    vec4 icon{1, 1, 1, 1};    // the weapon's picture on the panel and the upgrade buttons (a flat colour)
    Ref<ShotEffects> shotEffects;  // the flash and the tracer of each shot

    // Eases the instance onto its mount and the model into the aiming or the holster pose; a new
    // request cancels the one still running.
    void SetAimingState(bool isAiming);
    // Authoring, "Set Holster Variables" / "Set Aiming Variables": the model's current local pose
    // becomes that pose. Not called during play.
    void SetHoldingPositionAndRotation();
    void SetAimingPositionAndRotation();

    // Whether a shot is due with the timer at `timer` after this frame ran it down by `step`: within half
    // a frame of the moment it reaches 0, at any frame rate.
    static bool IsShotDue(float timer, float step);
    // "7/8": what the weapon panel shows for a count and a magazine.
    static std::string AmmoText(int count, int magazine);
    // Rewrites the panel text of one weapon from the survivor's count and the save's magazine.
    static void UpdateAmmoText(WeaponType type);

    static void Describe(Fields<WeaponController>& f) {
        using W = WeaponController;
        f("weaponType", &W::weaponType)("weaponFireRate", &W::weaponFireRate)(
            "weaponDamage", &W::weaponDamage)("weaponRange", &W::weaponRange)("weapon", &W::weapon)(
            "aimingPosition", &W::aimingPosition)("aimingRotation", &W::aimingRotation)(
            "holsterPosition", &W::holsterPosition)("holsterRotation", &W::holsterRotation)(
            "aimSight", &W::aimSight)("aimTargetLayers", &W::aimTargetLayers)(
            "fireRateTimer", &W::fireRateTimer)("emptyAmmoSpawner", &W::emptyAmmoSpawner)(
            "bulletMuzzle", &W::bulletMuzzle)("displayName", &W::displayName)("icon", &W::icon);
        f("shotEffects", &W::shotEffects);
    }

protected:
    // The aiming step.
    void OnFrame() override;

private:
    Routine AimingState(bool isAiming);
};

}  // namespace camp
