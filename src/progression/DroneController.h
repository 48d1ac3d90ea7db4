// The companion drone: once bought it hovers beside the survivor, turns to the nearest living zombie
// within half its range and fires from its own magazine. Empty, it flies to the survivor and vanishes
// until the next refill or drone purchase brings it back full.
#pragma once

#include <cstdint>

#include "platform/animation/Effects.h"
#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"
#include "presentation/ShotEffects.h"

namespace camp {

struct PlayerUpgradesData;

class DroneController : public Component {
public:
    // The rules of the drone purchases: the first one brings a magazine of 16, each level adds 5 to damage
    // and range, each magazine level 4 rounds.
    static constexpr int kFirstMagazine = 16;
    static constexpr float kLevelStep = 5;
    static constexpr int kMagazineStep = 4;

    static DroneController* instance;
    ~DroneController() override;

    // Drone Objects
    vec4 icon{1, 1, 1, 1};        // its picture on the drone upgrade card (a flat colour)
    Ref<GameObject> droneHolder;  // the visible drone, shown while it is out; the part that turns
    Ref<GameObject> droneModel;   // carries the clips "Drone - Spawning" and "Drone - Despawning"
    Ref<GameObject> droneAim;     // glides toward the target; the holder looks at it
    // Firing
    bool isDroneOn = false;   // out: following, aiming and firing
    float droneDamage = 0;    // from the save's droneLevelDamage once bought
    float droneFireRate = 0;  // the timer runs down this much per second; shots are 10 / rate apart
    float droneRange = 0;     // the firing ray's length; targets are searched within half of it
    float aimSpeed = 0;       // of the aim point, units per second
    int droneAmmo = 0;        // rounds left
    float fireRateTimer = 0;  // a shot needs it at 0 or below, and sets it to 10
    Ref<ParticleEffect> bulletMuzzle;
    Ref<ShotEffects> shotEffects;  // the flash and the tracer of each shot, as the survivor's weapons show
    Ref<GameObject> aimSight;      // the ray runs along its forward axis
    std::uint32_t aimTargetLayers = 0;
    // Movement
    vec3 offsetFromPlayer{0, 0, 0};  // the hover point, from the survivor's position
    float followSpeed = 0;           // easing rate toward the hover point, per second
    float despawnSpeed = 0;          // easing rate toward the survivor once empty, per second

    // Brings the drone out full, with the saved damage and range. Refills and drone purchases call it.
    void RefreshDrone();
    // The nearest living zombie closer than half the range (and than 100 units), while out; or null.
    GameObject* FindClosestEnemy() const;
    // The two drone purchases; the card has checked the price and the camp's limit.
    void UpgradeDrone();
    void UpgradeDroneAmmo();
    // Never called by the game; offered to the level designer.
    void DespawnDrone();

    static void Describe(Fields<DroneController>& f);
    static void Operations(camp::Operations<DroneController>& o) {
        o("RefreshDrone", &DroneController::RefreshDrone)("DespawnDrone", &DroneController::DespawnDrone);
    }

protected:
    void OnCreate() override { instance = this; }
    void OnStart() override { StartRoutine(LoadDrone()); }
    void OnPhysicsStep() override { DroneMovement(); }

private:
    Routine LoadDrone();
    Routine DespawningDrone();
    void SpawnDrone();
    void DroneMovement();
    void UpdateDroneAmmoText();
    // Damage, range and a full magazine from the save, out if not out, and the text.
    void FillFromSave(const PlayerUpgradesData& u);
    void ShowPanel(bool shown);
};

}  // namespace camp
