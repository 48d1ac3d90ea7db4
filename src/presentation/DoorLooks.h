// How the camp doors look as an invasion breaks them: every plank that drops comes to rest on the ground
// and stays there until its door is restored, and a broken door's leaf falls flat into the camp so the
// doorway reads as open. The doors themselves are untouched; these are look-alikes beside them.
#pragma once

#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"

namespace camp {

class InvasionDoorController;

class DoorLooks : public Component {
public:
    float leafFallTime = 0.4f;  // seconds for a broken leaf to fall flat
    float plankDropSpeed = 6;   // metres per second a dropped plank keeps falling to the ground

    static void Describe(Fields<DoorLooks>& f) {
        f("leafFallTime", &DoorLooks::leafFallTime)("plankDropSpeed", &DoorLooks::plankDropSpeed);
    }

    // For tests: how many fallen planks lie by `door`, and how far its leaf has fallen (0..1).
    int FallenPlanks(const InvasionDoorController& door) const;
    float LeafFall(const InvasionDoorController& door) const;

protected:
    // Finds every door once, active or not (camps further on start switched off).
    void OnStart() override;
    void OnLateFrame() override;

private:
    struct Plank {
        Ref<GameObject> plank;
        Ref<GameObject> fallen;  // made the first time the plank drops
        bool wasActive = true;
        float restY = 0;  // world height the look-alike settles at
    };
    struct Door {
        Ref<InvasionDoorController> door;
        Ref<GameObject> leaf;  // the leaf's mesh under the door holder
        vec3 leafPosition{0, 0, 0};
        quat leafRotation{1, 0, 0, 0};
        float leafHalfHeight = 0, leafThickness = 0;
        float fall = 0;
        std::vector<Plank> planks;
    };
    void Drop(Door& d, Plank& p);
    void PoseLeaf(Door& d, float dt);
    const Door* Find(const InvasionDoorController& door) const;

    std::vector<Door> doors_;
};

}  // namespace camp
