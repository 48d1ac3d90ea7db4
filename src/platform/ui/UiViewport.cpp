#include "platform/ui/UiViewport.h"

#include "platform/scene/Camera.h"
#include "platform/scene/Screen.h"

namespace camp {

void UiViewport::Fit() {
    Camera* camera = gameObject().GetComponent<Camera>();
    if (!camera || !rect) return;
    vec2 screen(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
    UiRect r = rect->screenRect();
    // A hidden frame (inactive, left out of the drawing or scaled to nothing) hides the view with it.
    if (!rect->gameObject().activeInHierarchy() || !rect->drawnInHierarchy()) r.size = {0, 0};
    camera->viewportRect = {r.min / screen, r.size / screen};
}

}  // namespace camp
