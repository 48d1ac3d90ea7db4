#include "camps/SceneryScatter.h"

#include <string>

#include "platform/scene/Engine.h"
#include "platform/scene/LevelFiles.h"
#include "platform/scene/Random.h"
#include "platform/scene/Scene.h"
#include "zombies/ZombieSpawning.h"

namespace camp {

void SceneryScatter::SpawnTrees() {
    Scatter("trees", treesHolder, treesAmount, trees, treesSpawned);
}

void SceneryScatter::SpawnGrass() {
    Scatter("grass", grassHolder, grassAmount, grass, grassSpawned);
}

void SceneryScatter::Scatter(const char* what, const Ref<GameObject>& holder, int amount,
                             const std::vector<Ref<GameObject>>& templates,
                             std::vector<Ref<GameObject>>& spawned) {
    // Checked before anything is cleared, so a bad band leaves the stored scattering as it was.
    std::string who = "object '" + (gameObject().id.empty() ? gameObject().name : gameObject().id) + "'";
    std::string list(what);
    if (amount > 0) {
        if (!holder) throw LevelError(who + ": field '" + list + "Holder': missing");
        if (templates.empty())
            throw LevelError(who + ": field '" + list + "': empty, but " + list + "Amount is " +
                             std::to_string(amount));
        for (size_t i = 0; i < templates.size(); ++i)
            if (!templates[i])
                throw LevelError(who + ": field '" + list + "[" + std::to_string(i) + "]': missing");
    }
    Scene& scene = gameObject().scene();
    while (!spawned.empty()) {
        if (GameObject* o = spawned.back().Get()) scene.Destroy(o);
        spawned.pop_back();
    }
    // At once, so only the new scattering is written back with the level.
    Engine* engine = Engine::TryCurrent();
    scene.FlushDestroyed(engine ? engine->time().time : 0);
    for (int n = 0; n < amount; ++n) {
        const GameObject& source = *templates[Random::Global().Range(0, static_cast<int>(templates.size()))];
        GameObject* copy = scene.Instantiate(source, &holder->transform);
        float height = source.transform.localPosition().y;
        copy->transform.SetLocalPosition(zombiespawn::RandomSpot(xPositionSpawn, zPositionSpawn, height));
        copy->transform.SetLocalEulerAngles({0, static_cast<float>(Random::Global().Range(0, 360)), 0});
        spawned.push_back(copy);
    }
}

}  // namespace camp
