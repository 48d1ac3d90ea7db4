// Rendering as a part of the engine's frame: after OnLateFrame and the OnGui pass it gathers the frame's
// UI and effects draw lists and draws the frame, showing it in the window when there is one.
#pragma once

#include <string>

#include "platform/render/Renderer.h"
#include "platform/scene/Engine.h"
#include "platform/ui/RenderLists.h"

namespace camp {

class Window;

class RenderModule : public EngineModule {
public:
    // `window` may be null: frames are then drawn only offscreen, for screenshots and tests.
    explicit RenderModule(Window* window = nullptr) : window_(window) {}

    // Needs the window's (or an offscreen) GL context to be current.
    bool Init(std::string* error) { return renderer_.Init(error); }

    void Render(Engine& engine) override;
    // Draws the scene as it stands now, outside the frame (the sim's screenshots).
    void RenderNow(Engine& engine);
    bool WritePng(const std::string& path, std::string* error) const {
        return renderer_.WritePng(path, error);
    }

    Renderer& renderer() { return renderer_; }
    const RenderStats& stats() const { return renderer_.stats(); }
    const FrameDrawLists& lists() const { return lists_; }

private:
    Window* window_;
    Renderer renderer_;
    FrameDrawLists lists_;
};

}  // namespace camp
