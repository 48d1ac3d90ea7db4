// The upgrade spot of a camp: coming in while exploring draws the survivor onto its stand point, gives it
// the camp's number (which sets what the cards may sell) and opens the upgrades panel; going out closes it.
#pragma once

#include "player/StandPointArea.h"

namespace camp {

class UpgradeArea : public StandPointArea {
public:
    int campNumber = 0;  // handed to the survivor on entry; set in the scene

    // Closes the upgrades panel wherever the survivor stands: nothing is bought once an invasion begins.
    static void ClosePanel();

    static void Describe(Fields<UpgradeArea>& f) {
        DescribeArea(f);
        f("campNumber", &UpgradeArea::campNumber);
    }

protected:
    bool Accepts() const override;
    void Arrive(PlayerController& player) override;
    void Leave() override;
};

}  // namespace camp
