// One barricaded camp door and the invaders that attack it. Open between invasions with its invaders
// asleep; closed at an invasion's start, when it wakes them. Every counted strike costs 10 of its 100
// health, planks drop one by one, and at zero the doorway opens.
#pragma once

#include <vector>

#include "platform/navigation/Navigation.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsBody.h"
#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"
#include "zombies/ZombieController.h"
#include "zombies/ZombieData.h"

namespace camp {

class InvasionDoorController : public Component {
public:
    // Door Variables
    bool isDestroyed = false;    // broken through; invaders read it after each strike
    float health = 100;          // may go below 0
    Ref<GameObject> doorHolder;  // the leaf: turned 220° about y when open

    // Fence Variables
    Ref<BoxCollider> fenceBoxCollider;          // blocks the doorway for the survivor and physics
    Ref<NavMeshObstacle> fenceNavMeshObstacle;  // blocks it for agents: invaders path in once it is off
    std::vector<Ref<PhysicsBody>> fencePlanks;  // 0..4 drop in order; any further ones only restore
    std::vector<vec3> fencePlanksPosition;      // intact local positions, as SetPlanksTransforms stored
    std::vector<vec3> fencePlanksEulers;        // intact local Euler angles, degrees

    // Zombie Variables
    Ref<GameObject> zombieTemplate;
    std::vector<Asset<ZombieData>> zombieDatas;
    std::vector<int> zombiesLevels;  // indices into zombieDatas, drawn with equal chance per entry
    std::vector<Ref<ZombieController>> zombiesSpawned;
    int zombiesAmount = 0;
    vec2 xPositionSpawn{0, 0};  // local x range (min, max)
    vec2 zPositionSpawn{0, 0};  // local z range (min, max)

    // false when its camp is invaded: closes and wakes the invaders; true: restores, opens, puts them
    // to sleep. Either way the barricade is whole again.
    void DoorState(bool isOpen);
    // One strike by an invader; ignored while the last one is still being dealt with.
    void StartGettingDamage();
    bool IsHit() const { return isHit; }

    // Authoring commands, run by the level tool on a loaded scene that has not run.
    void SpawnZombies();
    void SetPlanksTransforms();

    static void Describe(Fields<InvasionDoorController>& f) {
        using D = InvasionDoorController;
        f("isDestroyed", &D::isDestroyed)("health", &D::health)("doorHolder", &D::doorHolder);
        f("fenceBoxCollider", &D::fenceBoxCollider)("fenceNavMeshObstacle", &D::fenceNavMeshObstacle)(
            "fencePlanks", &D::fencePlanks)("fencePlanksPosition", &D::fencePlanksPosition)(
            "fencePlanksEulers", &D::fencePlanksEulers);
        using namespace spawnrule;
        f("zombieTemplate", &D::zombieTemplate)("zombieDatas", &D::zombieDatas, Archetypes())(
            "zombiesLevels", &D::zombiesLevels, Levels())("zombiesSpawned", &D::zombiesSpawned)(
            "zombiesAmount", &D::zombiesAmount, Amount())("xPositionSpawn", &D::xPositionSpawn, Range())(
            "zPositionSpawn", &D::zPositionSpawn, Range());
    }

private:
    Routine GettingDamage();
    void EnableZombies();
    void DisableZombies();

    bool isHit = false;
};

}  // namespace camp
