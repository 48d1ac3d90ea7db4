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
    int flyingCoins = 0;     // copies of the currency's coin that fly from the popup into the counter
    float coinFlightTime = 0.5f;

    static void Describe(Fields<PopupController>& f) {
        f("rewardText", &PopupController::rewardText)("rewardAmount", &PopupController::rewardAmount)(
            "flyingCoins", &PopupController::flyingCoins)("coinFlightTime", &PopupController::coinFlightTime);
    }

protected:
    void OnStart() override;

private:
    // The coins leave once the popup stands over its kill (placed after its first frame); the counter
    // bumps as the first lands. They are the popup's children and go with it.
    Routine FlyCoins();
};

}  // namespace camp
