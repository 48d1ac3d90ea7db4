#include "platform/ui/Slider.h"

#include <algorithm>

namespace camp {

void Slider::SetValue(float v) {
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    value_ = std::clamp(v, lo, hi);
}

float Slider::normalizedValue() const {
    if (maxValue == minValue) return 0;
    return (value_ - minValue) / (maxValue - minValue);
}

}  // namespace camp
