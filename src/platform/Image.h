// UI graphics: what the UI hit test sees. A graphic takes touches where its rectangle is, unless its
// raycastTarget is off (labels and decorations over a control usually turn it off).
#pragma once

#include "platform/Component.h"
#include "platform/Fields.h"

namespace camp {

class Graphic : public Component {
public:
    bool raycastTarget = true;
};

// A filled rectangle; drawn by the renderer, hit by touches.
class Image : public Graphic {
public:
    vec4 color{1, 1, 1, 1};

    static void Describe(Fields<Image>& f) {
        f("color", &Image::color)("raycastTarget", static_cast<bool Image::*>(&Image::raycastTarget));
    }
};

}  // namespace camp
