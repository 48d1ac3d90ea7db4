// The heal zone of a camp: the survivor is pulled onto its stand point and healed with the controls locked.
#pragma once

#include "player/StandPointArea.h"

namespace camp {

class HealArea : public StandPointArea {
public:
    static void Describe(Fields<HealArea>& f) { DescribeArea(f); }

protected:
    void Arrive(PlayerController& player) override;
};

}  // namespace camp
