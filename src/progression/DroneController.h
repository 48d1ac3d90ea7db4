// The companion drone. A stand-in until the drone is built: refills have no drone to refill yet.
#pragma once

#include "platform/Component.h"
#include "platform/Fields.h"

namespace camp {

class DroneController : public Component {
public:
    static DroneController* instance;
    ~DroneController() override {
        if (instance == this) instance = nullptr;
    }

    int droneAmmo = 0;
    float droneDamage = 0;
    float droneRange = 0;
    bool isDroneOn = false;
    vec4 icon{1, 1, 1, 1};
    void RefreshDrone() {}
    void UpgradeDrone() {}
    void UpgradeDroneAmmo() {}

    static void Describe(Fields<DroneController>& f) { f("droneAmmo", &DroneController::droneAmmo); }

protected:
    void OnCreate() override { instance = this; }
};

}  // namespace camp
