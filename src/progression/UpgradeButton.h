// An upgrade button of the heads-up display. The purchase and its refresh arrive with the upgrades.
#pragma once

#include "platform/Component.h"
#include "platform/Fields.h"

namespace camp {

class UpgradeButton : public Component {
public:
    static void Describe(Fields<UpgradeButton>&) {}
};

}  // namespace camp
