// A label of the heads-up display pinned over a point of the world (a fence's price, say): each late frame
// it moves to where the point is on screen, and its content shows only while the point is in front of the
// camera and the object it follows is active.
#pragma once

#include "platform/Component.h"
#include "platform/Fields.h"

namespace camp {

class WorldLabel : public Component {
public:
    Ref<GameObject> target;   // the object followed; its absence or deactivation hides the label
    vec3 offset{0, 2.5f, 0};  // from the target's position, in world units
    Ref<GameObject> content;  // shown and hidden; this object itself stays active to keep following

    static void Describe(Fields<WorldLabel>& f) {
        f("target", &WorldLabel::target)("offset", &WorldLabel::offset)("content", &WorldLabel::content);
    }

protected:
    void OnLateFrame() override;
};

}  // namespace camp
