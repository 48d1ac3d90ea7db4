// Throws a spent cartridge out of the weapon with each shot.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"

namespace camp {

class EmptyAmmoSpawner : public Component {
public:
    Ref<GameObject> emptyAmmo;     // cartridge template, thrown as debris (or by a physics body)
    float spawnForcePosition = 0;  // sideways ejection speed

    // One cartridge at the spawner's pose, flung sideways and a little up; it clears itself away.
    void SpawnEmptyAmmo();

    static void Describe(Fields<EmptyAmmoSpawner>& f) {
        f("emptyAmmo", &EmptyAmmoSpawner::emptyAmmo)("spawnForcePosition",
                                                     &EmptyAmmoSpawner::spawnForcePosition);
    }
};

}  // namespace camp
