// The heal zone of a camp: the survivor is pulled onto its stand point and healed with the controls locked.
#pragma once

#include "platform/Component.h"
#include "platform/Fields.h"

namespace camp {

class HealArea : public Component {
public:
    bool isTriggered = false;               // the survivor is inside; re-armed when it leaves
    Ref<GameObject> playerTargetTransform;  // stand point: its position and facing are taken on entry

    static void Describe(Fields<HealArea>& f) {
        f("isTriggered", &HealArea::isTriggered)("playerTargetTransform", &HealArea::playerTargetTransform);
    }

protected:
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
};

}  // namespace camp
