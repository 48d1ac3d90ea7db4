// A text label on a canvas: drawn by the renderer in the project's font, crisp at any size.
#pragma once

#include <string>

#include "platform/scene/Fields.h"
#include "platform/scene/Gui.h"
#include "platform/ui/Image.h"

namespace camp {

class Text : public Graphic {
public:
    Text() { raycastTarget = false; }  // labels sit over controls without taking their touches

    std::string text;
    float fontSize = 32;  // UI units (reference pixels)
    vec4 color{1, 1, 1, 1};
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool bold = false;

    static void Describe(Fields<Text>& f) {
        f("text", &Text::text)("fontSize", &Text::fontSize)("color", &Text::color)(
            "alignment", &Text::alignment)("bold", &Text::bold)(
            "raycastTarget", static_cast<bool Text::*>(&Text::raycastTarget));
    }
};

}  // namespace camp
