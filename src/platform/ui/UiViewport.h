// Fits its camera's viewport to a UI rectangle, so a second view (the map) takes its place in the HUD's
// layout on any screen and orientation instead of a fixed share of the screen.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"
#include "platform/ui/RectTransform.h"

namespace camp {

class UiViewport : public Component {
public:
    Ref<RectTransform> rect;  // the view's place on screen; its frame is drawn by the UI around it

    // Sets the camera's viewport from the rectangle now.
    void Fit();

    static void Describe(Fields<UiViewport>& f) { f("rect", &UiViewport::rect); }

protected:
    void OnStart() override { Fit(); }
    // After the layout has settled for the frame, just before it is drawn.
    void OnLateFrame() override { Fit(); }
};

}  // namespace camp
