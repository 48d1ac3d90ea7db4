// UI graphics: what the UI hit test sees. A graphic takes touches where its rectangle is, unless its
// raycastTarget is off (labels and decorations over a control usually turn it off).
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"
#include "platform/ui/RenderLists.h"

namespace camp {

class Graphic : public Component {
public:
    bool raycastTarget = true;
};

// How an image fills its rectangle. Written as its number in level files.
enum class ImageShape { Solid = 0, Rounded = 1, Outline = 2, Icon = 3, Vignette = 4 };

// A rectangle drawn by the renderer and hit by touches: filled, rounded, an outline, a procedural icon
// fitted to the rectangle, or a vignette (clear in the middle, the colour toward the edges). The hit area is the whole rectangle whatever the shape, so a thin outline or a
// small icon is still easy to tap.
class Image : public Graphic {
public:
    vec4 color{1, 1, 1, 1};
    ImageShape shape = ImageShape::Solid;
    float cornerRadius = 0;      // UI units; Rounded and Outline
    float outlineThickness = 4;  // UI units; Outline
    UiIcon icon = UiIcon::None;  // Icon
    float iconAngle = 0;         // Icon: degrees, counter-clockwise

    static void Describe(Fields<Image>& f) {
        f("color", &Image::color)("raycastTarget", static_cast<bool Image::*>(&Image::raycastTarget));
        f("shape", &Image::shape)("cornerRadius", &Image::cornerRadius)(
            "outlineThickness", &Image::outlineThickness)("icon", &Image::icon)(
            "iconAngle", &Image::iconAngle);
    }
};

}  // namespace camp
