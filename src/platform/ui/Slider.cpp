/*
 * Keeps the value within its bounds and works out the drawn fill, the larger of the real value and
 * a timed lead.
 */
#include "platform/ui/Slider.h"

#include <algorithm>

#include "platform/scene/Time.h"

namespace camp {

void Slider::SetValue(float v) {
    // Bounds may come reversed, and std::clamp needs them in order.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    value_ = std::clamp(v, lo, hi);
}

float Slider::normalizedValue() const {
    if (maxValue == minValue) return 0;
    return (value_ - minValue) / (maxValue - minValue);
}

void Slider::OnFrame() {
    shownFor_ += Time::unscaledDeltaTime();
}

float Slider::drawnFill() const {
    const float value = std::clamp(normalizedValue(), 0.0f, 1.0f);
    if (!(leadSeconds > 0) || !(leadShare > 0)) return value;
    const float k = std::clamp(shownFor_ / leadSeconds, 0.0f, 1.0f);
    // Smoothstep: halfway through, a share of 0.8 shows 0.4.
    const float eased = k * k * (3 - 2 * k);
    return std::max(value, std::clamp(leadShare, 0.0f, 1.0f) * eased);
}

}  // namespace camp
