// Draws a whole frame: every active camera by depth into its viewport at the render resolution the game
// asked for, the particles, then, at the screen's own size, the screen pulse, the UI and the immediate-mode
// labels. The frame stays in an offscreen target, so it can be shown in a window, read back or saved.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Gui.h"
#include "platform/ui/RenderLists.h"

namespace camp {

class Scene;
class SceneRenderer;
class SkyRenderer;
class UiRenderer;
class Fonts;

struct RenderStats {
    int drawCalls = 0;  // of the last frame, every pass included
    int instances = 0;  // meshes, particles and UI batches drawn, summed over passes
    int meshes = 0;     // mesh renderers drawn by some camera, each once
    int shown = 0;      // mesh renderers active and enabled, in view or not
    int casters = 0;    // meshes drawn into the shadow map
    int cameras = 0;
    int renderWidth = 0, renderHeight = 0;  // the scene's target
};

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Needs a current GL context (see Window). False, with the reason, if the GL or the fonts fall short.
    bool Init(std::string* error);
    // A frame of the screen's size (Screen::width × height).
    void RenderFrame(Scene& scene, const FrameDrawLists& lists, const std::vector<GuiLabel>& labels);
    // Shows the last frame in the window's framebuffer of this size.
    void Present(int drawableWidth, int drawableHeight);
    // The last frame, top row first, RGBA with opaque alpha.
    bool ReadPixels(std::vector<unsigned char>& rgba, int& width, int& height) const;
    // The last frame as a PNG. False with a message naming the file if it cannot be written.
    bool WritePng(const std::string& path, std::string* error) const;

    // Waits until the GPU has drawn everything asked of it (for timing).
    void Finish() const;

    const RenderStats& stats() const { return stats_; }
    // Where the TrueType faces are read from.
    static std::string FontDirectory();

private:
    struct Target {
        unsigned framebuffer = 0, color = 0, depth = 0;
        int width = 0, height = 0;
    };
    static void Resize(Target& t, int width, int height, bool withDepth);
    static void Release(Target& t);

    std::unique_ptr<Fonts> fonts_;
    std::unique_ptr<SceneRenderer> scene_;
    std::unique_ptr<SkyRenderer> sky_;
    std::unique_ptr<UiRenderer> ui_;
    Target sceneTarget_, screenTarget_;
    RenderStats stats_;
};

}  // namespace camp
