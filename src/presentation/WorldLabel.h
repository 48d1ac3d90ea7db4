// A label of the heads-up display pinned over a point of the world (a fence's price, say): each late frame
// it moves to where the point is on screen, and its content shows only while the point is in front of the
// camera and the object it follows is active. It never covers the survivor's floating health bar: where
// the two would meet, the label is pushed off the bar, up or down, whichever is the shorter way. Labels sit
// under the HUD's panels; a view the scene draws itself (the map) would still be painted over, so the
// label hides while it touches one of those.
#pragma once

#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"

namespace camp {

class WorldLabel : public Component {
public:
    Ref<GameObject> target;   // the object followed; its absence or deactivation hides the label
    vec3 offset{0, 2.5f, 0};  // from the target's position, in world units
    Ref<GameObject> content;  // shown and hidden; this object itself stays active to keep following
    float barClearance = 6;   // screen pixels kept between the content and the survivor's bar
    std::vector<Ref<GameObject>> coveredBy;  // panels the label goes under (hidden while it touches them)

    static void Describe(Fields<WorldLabel>& f) {
        f("target", &WorldLabel::target)("offset", &WorldLabel::offset)("content", &WorldLabel::content)(
            "barClearance", &WorldLabel::barClearance)("coveredBy", &WorldLabel::coveredBy);
    }

protected:
    void OnLateFrame() override;

private:
    // How far up (positive) or down to move so the content clears the survivor's bar; 0 when clear.
    float ShiftOffSurvivorBar() const;
    bool UnderCover() const;
};

}  // namespace camp
