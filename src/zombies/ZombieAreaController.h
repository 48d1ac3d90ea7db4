// An area of roaming zombies. A stand-in with the public face the level manager uses, until the areas
// are built.
#pragma once

#include "platform/Component.h"
#include "platform/Fields.h"

namespace camp {

class ZombieAreaController : public Component {
public:
    void ResetZombies() {}

    static void Describe(Fields<ZombieAreaController>&) {}
};

}  // namespace camp
