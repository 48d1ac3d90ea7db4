// The 2D part of a frame, in screen pixels with the origin bottom-left: the UI draw list (solid, rounded
// and outlined rectangles, procedural icons, text), the immediate-mode labels and the screen pulse. All of
// it goes through one shader whose shapes are distance functions, batched until the text atlas changes.
#pragma once

#include <string>
#include <vector>

#include "platform/scene/Gui.h"
#include "platform/ui/RenderLists.h"

namespace camp {

class Fonts;

class UiRenderer {
public:
    UiRenderer() = default;
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    bool Init(Fonts& fonts, std::string* error);
    // Starts a batch over a target of this many pixels.
    void Begin(int width, int height);
    void Add(const UiDrawCommand& command);
    // Immediate-mode labels give their rectangle from the top-left corner.
    void AddLabel(const GuiLabel& label);
    // A vignette of the pulse colour, strongest at the screen's edges.
    void AddPulse(vec4 color);
    void End();

private:
    struct Vertex {
        float x, y;    // pixels
        float lx, ly;  // from the rectangle's centre
        float hx, hy;  // the rectangle's half size
        float u, v;    // text atlas
        float r, g, b, a;
        float kind, radius, thickness, icon;
    };
    void Quad(vec2 min, vec2 max, vec4 color, float kind, float radius = 0, float thickness = 0,
              float icon = 0, vec2 uvMin = {0, 0}, vec2 uvMax = {0, 0});
    void Flush();
    void UseTexture(unsigned texture);

    Fonts* fonts_ = nullptr;
    unsigned program_ = 0, vao_ = 0, buffer_ = 0, whiteTexture_ = 0, texture_ = 0;
    size_t capacity_ = 0;
    int width_ = 0, height_ = 0;
    std::vector<Vertex> vertices_;
};

}  // namespace camp
