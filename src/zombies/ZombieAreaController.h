// A patch of the map with its roaming zombies. The level designer fills it once with the authoring
// command; during play it only revives its dead zombies at new spots when the level manager asks.
#pragma once

#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"
#include "zombies/ZombieController.h"
#include "zombies/ZombieData.h"

namespace camp {

class ZombieAreaController : public Component {
public:
    // Zombies Variables
    Ref<GameObject> zombieTemplate;
    std::vector<Asset<ZombieData>> zombieDatas;
    std::vector<int> zombiesLevels;  // indices into zombieDatas; listing one twice makes it twice as likely

    // Area Variables
    std::vector<Ref<ZombieController>> zombiesSpawned;  // creation order
    int zombiesAmount = 0;
    vec2 xPositionSpawn{0, 0};  // local x range (min, max)
    vec2 zPositionSpawn{0, 0};  // local z range (min, max)

    // Authoring command, run by the level tool on a loaded scene that has not run.
    void SpawnZombies();
    // Revives every deactivated zombie at a new spot; the active ones (alive, or dead for under 5 s)
    // are left alone.
    void ResetZombies();

    static void Describe(Fields<ZombieAreaController>& f) {
        using A = ZombieAreaController;
        using namespace spawnrule;
        f("zombieTemplate", &A::zombieTemplate)("zombieDatas", &A::zombieDatas, Archetypes())(
            "zombiesLevels", &A::zombiesLevels, Levels());
        f("zombiesSpawned", &A::zombiesSpawned)("zombiesAmount", &A::zombiesAmount, Amount())(
            "xPositionSpawn", &A::xPositionSpawn, Range())("zPositionSpawn", &A::zPositionSpawn, Range());
    }
    static void Operations(camp::Operations<ZombieAreaController>& o) {
        o("ResetZombies", &ZombieAreaController::ResetZombies);
    }
};

}  // namespace camp
