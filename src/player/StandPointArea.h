// A zone of a camp that pulls the survivor onto its stand point when it comes in and then starts a
// locked routine on it: healing (HealArea) or reloading (AmmoArea).
#pragma once

#include "platform/Component.h"
#include "platform/Fields.h"

namespace camp {

class PlayerController;

class StandPointArea : public Component {
public:
    bool isTriggered = false;               // the survivor is inside; re-armed when it leaves
    Ref<GameObject> playerTargetTransform;  // stand point: its position and facing are taken on entry

protected:
    // What the zone does once the survivor is on its way to the stand point.
    virtual void Arrive(PlayerController& player) = 0;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

    template <class T>
    static void DescribeArea(Fields<T>& f) {
        f("isTriggered", static_cast<bool T::*>(&T::isTriggered))(
            "playerTargetTransform", static_cast<Ref<GameObject> T::*>(&T::playerTargetTransform));
    }
};

}  // namespace camp
