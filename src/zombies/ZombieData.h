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
        using Z = ZombieData;
        const FieldRule some = FieldRule::AtLeast(0);
        f("zombieName", &Z::zombieName)("zombieLevel", &Z::zombieLevel, some);
        // Health divides every hit into a share of the bar: it must be above 0.
        f("health", &Z::health, FieldRule::Above(0))("hitDamage", &Z::hitDamage, some)("speed", &Z::speed,
                                                                                       some);
        f("followDistance", &Z::followDistance, some)("killCurrencyReward", &Z::killCurrencyReward, some);
        f("modelTemplate", &Z::modelTemplate);
    }
};

// The spawn fields that zombie areas and doors share.
namespace spawnrule {
// The authoring command draws from these: at least one archetype, and levels that each name one.
constexpr FieldRule Archetypes() {
    return FieldRule::NotEmpty();
}
constexpr FieldRule Levels() {
    return FieldRule::IndicesInto("zombieDatas");
}
// A horde of ten thousand is the most the game is built to carry.
constexpr FieldRule Amount() {
    return FieldRule::Between(0, 10000);
}
// (minimum, maximum) of a local coordinate.
constexpr FieldRule Range() {
    return FieldRule::Span();
}
}  // namespace spawnrule

}  // namespace camp
