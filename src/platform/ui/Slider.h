// A slider control: a value between its bounds, drawn by the renderer as a filled bar.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"

namespace camp {

class Slider : public Component {
public:
    float minValue = 0;
    float maxValue = 1;

    float value() const { return value_; }
    void SetValue(float v);         // clamped to the bounds
    float normalizedValue() const;  // 0..1 along the bar

    static void Describe(Fields<Slider>& f) {
        f("minValue", &Slider::minValue)("maxValue", &Slider::maxValue)("value", &Slider::value_);
    }

private:
    float value_ = 0;
};

}  // namespace camp
