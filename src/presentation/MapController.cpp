/*
 * Places this object at the survivor's position plus offsetPosition each late frame, clamping x
 * and z but not y; without a player it stays put.
 */
#include "presentation/MapController.h"

#include <algorithm>

#include "player/PlayerController.h"

namespace camp {

void MapController::OnLateFrame() {
    if (!PlayerController::instance) return;
    vec3 s = PlayerController::instance->transform().position();
    // std::clamp requires each minimum to be no greater than its maximum.
    transform().SetPosition({std::clamp(s.x + offsetPosition.x, xClampPosition.x, xClampPosition.y),
                             s.y + offsetPosition.y,
                             std::clamp(s.z + offsetPosition.z, zClampPosition.x, zClampPosition.y)});
}

}  // namespace camp
