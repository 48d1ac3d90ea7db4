// Trees and grass tufts scattered over one band of the map by the level designer. The level sets a few
// bands, each with its own holders and ranges, so the path and the camps stay clear; what a scattering
// places is stored with the level and nothing touches it during play.
#pragma once

#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"

namespace camp {

class SceneryScatter : public Component {
public:
    // Environment Variables
    Ref<GameObject> treesHolder;  // trees are placed under it, positions local to it
    int treesAmount = 0;
    std::vector<Ref<GameObject>> trees;         // templates; not empty when treesAmount is above 0
    std::vector<Ref<GameObject>> treesSpawned;  // what the last scattering placed
    Ref<GameObject> grassHolder;
    int grassAmount = 0;
    std::vector<Ref<GameObject>> grass;
    std::vector<Ref<GameObject>> grassSpawned;
    vec2 xPositionSpawn{0, 0};  // local x range (min, max), trees and grass alike
    vec2 zPositionSpawn{0, 0};  // local z range (min, max)
    // Trees gather in this many clumps (0: spread evenly over the band), each within clumpRadius of its
    // centre and inside the band.
    int treeClumps = 0;
    float clumpRadius = 5;

    // Authoring commands "Spawn Trees" and "Spawn Grass": each clears its last scattering first.
    void SpawnTrees();
    void SpawnGrass();

    static void Describe(Fields<SceneryScatter>& f) {
        using S = SceneryScatter;
        f("treesHolder", &S::treesHolder)("treesAmount", &S::treesAmount)("trees", &S::trees)(
            "treesSpawned", &S::treesSpawned);
        f("grassHolder", &S::grassHolder)("grassAmount", &S::grassAmount)("grass", &S::grass)(
            "grassSpawned", &S::grassSpawned);
        f("xPositionSpawn", &S::xPositionSpawn)("zPositionSpawn", &S::zPositionSpawn);
        f("treeClumps", &S::treeClumps, FieldRule::AtLeast(0))("clumpRadius", &S::clumpRadius,
                                                               FieldRule::AtLeast(0));
    }

private:
    void Scatter(const char* what, const Ref<GameObject>& holder, int amount,
                 const std::vector<Ref<GameObject>>& templates, std::vector<Ref<GameObject>>& spawned,
                 int clumps);
};

}  // namespace camp
