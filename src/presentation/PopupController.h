// The reward popup of a kill: it pays its amount into the currency before it is first drawn.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"
#include "platform/ui/Text.h"

namespace camp {

class PopupController : public Component {
public:
    Ref<Text> rewardText;
    float rewardAmount = 0;  // set by the creator before the popup's first frame

    static void Describe(Fields<PopupController>& f) {
        f("rewardText", &PopupController::rewardText)("rewardAmount", &PopupController::rewardAmount);
    }

protected:
    void OnStart() override;
};

}  // namespace camp
