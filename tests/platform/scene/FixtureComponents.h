// The components that the fixture levels under tests/fixtures/levels/ name, shared by the tests that
// load them.
#pragma once

#include <string>
#include <vector>

#include "platform/scene/Fields.h"

namespace camp::fixture {

struct Stats {
    int health = 0;
    float speed = 0;
    std::string label;
    static void Describe(Fields<Stats>& f) {
        f("health", &Stats::health)("speed", &Stats::speed)("label", &Stats::label);
    }
};

// One of each kind of field a level file can hold, plus hook counters the tests read.
class Unit : public Component {
public:
    int count = 0;
    float speed = 0;
    bool armed = false;
    std::string label;
    vec3 offset{0, 0, 0};
    quat facing{1, 0, 0, 0};
    Ref<GameObject> target;
    Ref<Unit> buddy;
    Stats stats;
    Asset<Stats> archetype;
    std::vector<Ref<GameObject>> squad;
    Ref<GameObject> spawn;

    static void Describe(Fields<Unit>& f) {
        f("count", &Unit::count)("speed", &Unit::speed)("armed", &Unit::armed)("label", &Unit::label);
        f("offset", &Unit::offset)("facing", &Unit::facing)("target", &Unit::target)("buddy", &Unit::buddy);
        f("stats", &Unit::stats)("archetype", &Unit::archetype)("squad", &Unit::squad)("spawn", &Unit::spawn);
    }

    int created = 0;
    inline static int destroyedCount = 0;

private:
    void OnCreate() override { ++created; }
    void OnDestroy() override { ++destroyedCount; }
};

// A component with no fields.
class Mark : public Component {};

inline void RegisterAll() {
    RegisterComponent<Unit>("FixtureUnit");
    RegisterComponent<Mark>("FixtureMark");
    Unit::destroyedCount = 0;
}

}  // namespace camp::fixture
