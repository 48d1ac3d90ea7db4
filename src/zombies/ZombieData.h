// A zombie archetype, authored as a data record of its own (levels/data/NAME.json); the game only reads it.
#pragma once

#include <string>

#include "platform/scene/Fields.h"

namespace camp {

struct ZombieData {
    std::string zombieName;  // for the level designer
    int zombieLevel = 0;     // for the level designer
    float health = 0;
    float hitDamage = 0;
    float speed = 0;
    float followDistance = 0;
    float killCurrencyReward = 0;
    Ref<GameObject> modelTemplate;  // the visible model, with its animator

    static void Describe(Fields<ZombieData>& f) {
        f("zombieName", &ZombieData::zombieName)("zombieLevel", &ZombieData::zombieLevel)(
            "health", &ZombieData::health)("hitDamage", &ZombieData::hitDamage)("speed", &ZombieData::speed)(
            "followDistance", &ZombieData::followDistance)(
            "killCurrencyReward", &ZombieData::killCurrencyReward)("modelTemplate",
                                                                   &ZombieData::modelTemplate);
    }
};

}  // namespace camp
