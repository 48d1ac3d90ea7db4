/*
 * Replaces one band's trees or grass with a new random scattering. Both commands share one
 * routine, which checks its input, destroys the copies listed from the last run, then places new
 * ones under the holder and lists them for the next run to clear. Only trees can gather in clumps.
 */
#include "camps/SceneryScatter.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/scene/Engine.h"
#include "platform/scene/LevelFiles.h"
#include "platform/scene/Random.h"
#include "platform/scene/Scene.h"
#include "zombies/ZombieSpawning.h"

namespace camp {

void SceneryScatter::SpawnTrees() {
    Scatter("trees", treesHolder, treesAmount, trees, treesSpawned, treeClumps);
}

void SceneryScatter::SpawnGrass() {
    Scatter("grass", grassHolder, grassAmount, grass, grassSpawned, 0);
}

void SceneryScatter::Scatter(const char* what, const Ref<GameObject>& holder, int amount,
                             const std::vector<Ref<GameObject>>& templates,
                             std::vector<Ref<GameObject>>& spawned, int clumps) {
    // Checked before anything is cleared, so a bad band leaves the stored scattering as it was.
    std::string who = "object '" + (gameObject().id.empty() ? gameObject().name : gameObject().id) + "'";
    std::string list(what);
    // With an amount of 0 or less nothing is checked, and the call only clears the last
    // scattering.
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
    // An entry whose object is already gone is just dropped from the list.
    while (!spawned.empty()) {
        if (GameObject* o = spawned.back().Get()) scene.Destroy(o);
        spawned.pop_back();
    }
    // At once, so only the new scattering is written back with the level.
    Engine* engine = Engine::TryCurrent();
    scene.FlushDestroyed(engine ? engine->time().time : 0);
    std::vector<vec3> centres;
    // Never more centres than copies: 8 clumps for 3 trees give 3 centres. Without centres the
    // copies spread over the whole band.
    for (int c = 0; c < std::min(clumps, amount); ++c)
        centres.push_back(zombiespawn::RandomSpot(xPositionSpawn, zPositionSpawn, 0));
    for (int n = 0; n < amount; ++n) {
        const GameObject& source = *templates[Random::Global().Range(0, static_cast<int>(templates.size()))];
        GameObject* copy = scene.Instantiate(source, &holder->transform);
        // The template's own local height is kept; only x and z are random.
        float height = source.transform.localPosition().y;
        vec3 at = zombiespawn::RandomSpot(xPositionSpawn, zPositionSpawn, height);
        if (!centres.empty()) {
            // Round the clumps in turn, evenly over each one's disc, kept in the band.
            vec3 centre = centres[static_cast<size_t>(n) % centres.size()];
            float angle = Random::Global().Range(0.0f, 6.2831853f);
            // The square root keeps the density even, as area grows with the square of the radius:
            // a draw of 0.25 gives half the radius, which encloses a quarter of the disc.
            float r = clumpRadius * std::sqrt(Random::Global().Range(0.0f, 1.0f));
            // std::clamp needs its low bound first, so min and max let a range be entered either
            // way round: with x range (10, -10), a centre at 8 and an offset of 5, 13 becomes 10.
            at = {std::clamp(centre.x + r * std::cos(angle), std::min(xPositionSpawn.x, xPositionSpawn.y),
                             std::max(xPositionSpawn.x, xPositionSpawn.y)),
                  height,
                  std::clamp(centre.z + r * std::sin(angle), std::min(zPositionSpawn.x, zPositionSpawn.y),
                             std::max(zPositionSpawn.x, zPositionSpawn.y))};
        }
        copy->transform.SetLocalPosition(at);
        copy->transform.SetLocalEulerAngles({0, static_cast<float>(Random::Global().Range(0, 360)), 0});
        spawned.push_back(copy);
    }
}

}  // namespace camp
