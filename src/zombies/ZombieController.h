// One zombie, roaming or invading. A stand-in with the public face the weapons, doors and areas use,
// until the zombie behaviour is built.
#pragma once

#include "platform/Component.h"
#include "platform/Fields.h"
#include "zombies/ZombieData.h"

namespace camp {

class ZombieController : public Component {
public:
    Asset<ZombieData> zombieData;
    bool isInvadingZombie = false;
    bool isInsideCamp = false;
    bool isAlive = true;

    void GetShot(float damage, vec3 hitPosition);
    void ResetZombie();
    void DisableZombie();

    static void Describe(Fields<ZombieController>& f) {
        f("zombieData", &ZombieController::zombieData)(
            "isInvadingZombie", &ZombieController::isInvadingZombie)("isInsideCamp",
                                                                     &ZombieController::isInsideCamp);
    }
};

}  // namespace camp
