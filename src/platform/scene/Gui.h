// The immediate-mode GUI: labels drawn during the OnGui pass. Each pass starts empty; the renderer
// draws what the pass left, and tests read it.
#pragma once

#include <string>
#include <vector>

#include "platform/math/Math.h"

namespace camp {

struct GuiRect {
    float x = 0, y = 0, width = 0, height = 0;  // screen pixels, origin top-left as immediate GUIs use
};

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

struct GuiStyle {
    TextAnchor alignment = TextAnchor::UpperLeft;
    int fontSize = 14;
    vec4 textColor{1, 1, 1, 1};
};

struct GuiLabel {
    GuiRect rect;
    std::string text;
    GuiStyle style;
};

class Gui {
public:
    static void Label(const GuiRect& rect, const std::string& text, const GuiStyle& style);
    static void BeginPass();
    static const std::vector<GuiLabel>& labels();
};

}  // namespace camp
