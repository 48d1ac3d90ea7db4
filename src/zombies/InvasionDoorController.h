// One barricaded camp door and the invaders that attack it. A stand-in with the public face the camps
// and zombies use, until the doors are built.
#pragma once

#include "platform/Component.h"
#include "platform/Fields.h"

namespace camp {

class InvasionDoorController : public Component {
public:
    bool isDestroyed = false;

    void DoorState(bool) {}
    void StartGettingDamage() {}

    static void Describe(Fields<InvasionDoorController>&) {}
};

}  // namespace camp
