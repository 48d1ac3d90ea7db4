#include "presentation/WorldLabel.h"

#include "platform/Camera.h"
#include "platform/GameObject.h"

namespace camp {

void WorldLabel::OnLateFrame() {
    Camera* cam = Camera::main();
    bool shown = cam && target && target->activeInHierarchy();
    if (shown) {
        vec3 screen = cam->WorldToScreenPoint(target->transform.position() + offset);
        shown = screen.z > 0;  // behind the camera it would be drawn mirrored
        if (shown) transform().SetPosition({screen.x, screen.y, 0});
    }
    if (content && content->activeSelf() != shown) content->SetActive(shown);
}

}  // namespace camp
