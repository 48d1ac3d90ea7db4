// A second placement for a UI rectangle, used while the screen is wider than tall. A phone turned on its
// side has room across and little height, so a panel that sits in the top band standing up moves to a
// side column lying down; the placement the scene gives the rectangle itself is the upright one.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"
#include "platform/ui/RectTransform.h"

namespace camp {

struct RectPlacement {
    vec2 anchorMin{0.5f, 0.5f};
    vec2 anchorMax{0.5f, 0.5f};
    vec2 pivot{0.5f, 0.5f};
    vec2 anchoredPosition{0, 0};
    vec2 sizeDelta{100, 100};

    static RectPlacement Of(const RectTransform& rect);
    void ApplyTo(RectTransform& rect) const;
};

class LandscapeLayout : public Component {
public:
    // The rectangle's placement on a landscape screen.
    vec2 anchorMin{0.5f, 0.5f};
    vec2 anchorMax{0.5f, 0.5f};
    vec2 pivot{0.5f, 0.5f};
    vec2 anchoredPosition{0, 0};
    vec2 sizeDelta{100, 100};
    float fontSize = 0;  // a label's size lying down; 0 keeps the one it has

    static bool IsLandscape();
    // Puts the rectangle where the screen's current shape wants it. Cheap when nothing changed.
    void Apply();

    static void Describe(Fields<LandscapeLayout>& f) {
        f("anchorMin", &LandscapeLayout::anchorMin)("anchorMax", &LandscapeLayout::anchorMax)(
            "pivot", &LandscapeLayout::pivot)("anchoredPosition", &LandscapeLayout::anchoredPosition)(
            "sizeDelta", &LandscapeLayout::sizeDelta)("fontSize", &LandscapeLayout::fontSize);
    }

protected:
    void OnEnable() override { Apply(); }
    // Turning the phone is noticed the next frame; every query between frames sees a settled layout.
    void OnFrame() override { Apply(); }

private:
    bool applied_ = false;
    bool landscape_ = false;
    RectPlacement portrait_;  // what the scene gave the rectangle, taken before the first switch
    float portraitFontSize_ = 0;
};

void RegisterLayoutComponents();

}  // namespace camp
