/*
 * Empties and refills one reused set of draw lists for each frame, has the renderer draw the scene
 * with them, then presents the result if a window is open.
 */
#include "platform/render/RenderModule.h"

#include "platform/animation/Effects.h"
#include "platform/render/Window.h"
#include "platform/scene/Gui.h"
#include "platform/ui/UiDraw.h"

namespace camp {

void RenderModule::RenderNow(Engine& engine) {
    lists_.ui.clear();
    lists_.billboards.clear();
    // Zeroed so last frame's pulse and shake do not carry over.
    lists_.screenPulse = vec4(0);
    lists_.cameraShakeOffset = vec3(0);
    BuildUiDrawList(engine.scene(), lists_.ui);
    BuildEffectsDrawLists(engine.scene(), lists_);
    renderer_.RenderFrame(engine.scene(), lists_, Gui::labels());
}

void RenderModule::Render(Engine& engine) {
    RenderNow(engine);
    if (window_ && window_->isOpen()) renderer_.Present(window_->drawableWidth(), window_->drawableHeight());
}

}  // namespace camp
