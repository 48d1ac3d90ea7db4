// What a zombie area and an invasion door share when they fill themselves with zombies: the archetype
// draw, the random spot, and clearing the zombies of an earlier fill.
#pragma once

#include <string>
#include <vector>

#include "platform/math/Math.h"
#include "platform/scene/Fields.h"
#include "zombies/ZombieController.h"
#include "zombies/ZombieData.h"

namespace camp::zombiespawn {

// Stops with a LevelError naming `owner` when the lists cannot make a zombie: no template, no level
// entries, or an entry that points outside `datas`.
void CheckLists(const GameObject& owner, const Ref<GameObject>& zombieTemplate,
                const std::vector<Asset<ZombieData>>& datas, const std::vector<int>& levels);
// Destroys every zombie of the list at once, the last first, emptying it.
void DestroyAll(std::vector<Ref<ZombieController>>& spawned, Scene& scene);
// One draw of [0, count of levels): the archetype the entry there names.
const Asset<ZombieData>& DrawArchetype(const std::vector<Asset<ZombieData>>& datas,
                                       const std::vector<int>& levels);
// A local spot with x drawn before z, both ends of each range included; the height is kept.
vec3 RandomSpot(vec2 xRange, vec2 zRange, float height);

}  // namespace camp::zombiespawn
