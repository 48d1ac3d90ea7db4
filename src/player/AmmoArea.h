// The ammunition zone of a camp: the survivor is pulled onto its stand point and reloads with the
// controls locked.
#pragma once

#include "player/StandPointArea.h"

namespace camp {

class AmmoArea : public StandPointArea {
public:
    static void Describe(Fields<AmmoArea>& f) { DescribeArea(f); }

protected:
    void Arrive(PlayerController& player) override;
};

}  // namespace camp
