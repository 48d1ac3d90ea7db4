/*
 * Scatters roaming zombies over a local x/z rectangle and later brings back the deactivated ones.
 * SpawnZombies adds its copies of the template to zombiesSpawned, and ResetZombies walks that same
 * list, so a zombie missing from it is not revived.
 */
#include "zombies/ZombieAreaController.h"

#include "platform/scene/Random.h"
#include "platform/scene/Scene.h"
#include "zombies/ZombieSpawning.h"

namespace camp {

void ZombieAreaController::SpawnZombies() {
    Scene& scene = gameObject().scene();
    zombiespawn::CheckLists(gameObject(), zombieTemplate, zombieDatas, zombiesLevels);
    zombiespawn::DestroyAll(zombiesSpawned, scene);
    float height = zombieTemplate->transform.localPosition().y;
    for (int n = 0; n < zombiesAmount; ++n) {
        const Asset<ZombieData>& data = zombiespawn::DrawArchetype(zombieDatas, zombiesLevels);
        GameObject* copy = scene.Instantiate(*zombieTemplate, &transform());
        ZombieController* z = copy->GetComponent<ZombieController>();
        // OnStart reads health, speed and follow distance from this, so it must be set before the
        // copy starts.
        z->zombieData = data;
        copy->transform.SetLocalPosition(zombiespawn::RandomSpot(xPositionSpawn, zPositionSpawn, height));
        copy->transform.SetLocalEulerAngles({0, static_cast<float>(Random::Global().Range(0, 360)), 0});
        zombiesSpawned.push_back(z);
    }
}

void ZombieAreaController::ResetZombies() {
    for (auto& ref : zombiesSpawned) {
        ZombieController* z = ref.Get();
        if (!z || z->gameObject().activeInHierarchy()) continue;
        z->gameObject().SetActive(true);
        z->StartRoutine(z->ResetingZombie());
        Transform& t = z->transform();
        // ResetingZombie marks it alive only after 0.25 s, so it is moved while still dead and
        // cannot give chase from the old place.
        t.SetLocalPosition(zombiespawn::RandomSpot(xPositionSpawn, zPositionSpawn, t.localPosition().y));
    }
}

}  // namespace camp
