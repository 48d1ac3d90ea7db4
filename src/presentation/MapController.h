// The map camera: kept above the survivor, within the map's bounds, after every frame.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"

namespace camp {

class MapController : public Component {
public:
    vec3 offsetPosition{0, 0, 0};
    vec2 xClampPosition{0, 0};  // min, max
    vec2 zClampPosition{0, 0};

    static void Describe(Fields<MapController>& f) {
        f("offsetPosition", &MapController::offsetPosition)("xClampPosition", &MapController::xClampPosition)(
            "zClampPosition", &MapController::zClampPosition);
    }

protected:
    void OnLateFrame() override;
};

}  // namespace camp
