// A zone of a camp that pulls the survivor onto its stand point when it comes in and then starts what the
// zone is for: healing (HealArea), reloading (AmmoArea) or the upgrades panel (UpgradeArea).
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"

namespace camp {

class PlayerController;

class StandPointArea : public Component {
public:
    bool isTriggered = false;               // the survivor is inside; re-armed when it leaves
    Ref<GameObject> playerTargetTransform;  // stand point: its position and facing are taken on entry

protected:
    // What the zone does once the survivor is on its way to the stand point.
    virtual void Arrive(PlayerController& player) = 0;
    // Whether an entry counts now; one that does not leaves the zone unarmed, so the next entry may.
    virtual bool Accepts() const { return true; }
    // The survivor went out, in any state of the game.
    virtual void Leave() {}
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

    template <class T>
    static void DescribeArea(Fields<T>& f) {
        f("isTriggered", static_cast<bool T::*>(&T::isTriggered))(
            "playerTargetTransform", static_cast<Ref<GameObject> T::*>(&T::playerTargetTransform));
    }
};

}  // namespace camp
