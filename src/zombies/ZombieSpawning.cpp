/*
 * Validates the lists a zombie spawner is filled from, clears its earlier zombies and draws an
 * archetype and a spot for a new one. CheckLists has to pass before DrawArchetype, which indexes
 * both lists unchecked. Both draws advance the one global random generator, so their order decides
 * what a seed produces.
 */
#include "zombies/ZombieSpawning.h"

#include "platform/scene/Engine.h"
#include "platform/scene/LevelFiles.h"
#include "platform/scene/Random.h"
#include "platform/scene/Scene.h"

namespace camp::zombiespawn {

void CheckLists(const GameObject& owner, const Ref<GameObject>& zombieTemplate,
                const std::vector<Asset<ZombieData>>& datas, const std::vector<int>& levels) {
    std::string who = "object '" + (owner.id.empty() ? owner.name : owner.id) + "'";
    if (!zombieTemplate) throw LevelError(who + ": field 'zombieTemplate': missing");
    if (!zombieTemplate->GetComponent<ZombieController>())
        throw LevelError(who + ": field 'zombieTemplate': '" + zombieTemplate->name +
                         "' has no ZombieController");
    if (levels.empty()) throw LevelError(who + ": field 'zombiesLevels': empty, nothing to draw from");
    for (size_t i = 0; i < levels.size(); ++i) {
        int l = levels[i];
        // With three archetypes, levels 0 to 2 pass while -1 and 3 throw; an index in range whose
        // slot holds no archetype throws too.
        if (l < 0 || l >= static_cast<int>(datas.size()) || !datas[l])
            throw LevelError(who + ": field 'zombiesLevels[" + std::to_string(i) +
                             "]': " + std::to_string(l) + " names no entry of zombieDatas (" +
                             std::to_string(datas.size()) + " entries)");
    }
}

void DestroyAll(std::vector<Ref<ZombieController>>& spawned, Scene& scene) {
    while (!spawned.empty()) {
        // A zombie already gone leaves an empty reference, which is just dropped from the list.
        if (ZombieController* z = spawned.back().Get()) scene.Destroy(&z->gameObject());
        spawned.pop_back();
    }
    // At once, so the new zombies are the only ones written back with the level.
    Engine* engine = Engine::TryCurrent();
    scene.FlushDestroyed(engine ? engine->time().time : 0);
}

const Asset<ZombieData>& DrawArchetype(const std::vector<Asset<ZombieData>>& datas,
                                       const std::vector<int>& levels) {
    // Repeated levels weight the draw: {0, 0, 2} gives archetype 0 two times in three. The
    // returned reference points into datas, which must outlive it.
    int i = Random::Global().Range(0, static_cast<int>(levels.size()));
    return datas[levels[i]];
}

vec3 RandomSpot(vec2 xRange, vec2 zRange, float height) {
    float x = Random::Global().Range(xRange.x, xRange.y);
    float z = Random::Global().Range(zRange.x, zRange.y);
    return {x, height, z};
}

}  // namespace camp::zombiespawn
