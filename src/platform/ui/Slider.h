// A slider control: a value between its bounds, drawn by the renderer as a filled bar. A bar whose value
// comes in one jump (a load that waits, then finishes) can be drawn leading: from the moment it is shown
// the drawn fill eases up to `leadShare` over `leadSeconds`, and never below the value itself.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"

namespace camp {

class Slider : public Component {
public:
    float minValue = 0;
    float maxValue = 1;
    vec4 fillColor{1, 1, 1, 1};
    vec4 backgroundColor{0, 0, 0, 0.5f};
    float leadSeconds = 0;  // 0: the bar draws the value only
    float leadShare = 0;

    float value() const { return value_; }
    void SetValue(float v);         // clamped to the bounds
    float normalizedValue() const;  // 0..1 along the bar
    float drawnFill() const;        // what the bar shows, 0..1

    static void Describe(Fields<Slider>& f) {
        f("minValue", &Slider::minValue)("maxValue", &Slider::maxValue)("value", &Slider::value_);
        f("fillColor", &Slider::fillColor)("backgroundColor", &Slider::backgroundColor)(
            "leadSeconds", &Slider::leadSeconds)("leadShare", &Slider::leadShare);
    }

protected:
    void OnEnable() override { shownFor_ = 0; }
    void OnFrame() override;

private:
    float value_ = 0;
    float shownFor_ = 0;  // unscaled seconds since the bar was shown
};

}  // namespace camp
