/*
 * Eases the drawn fill toward its target at a steady rate each frame; SetFill moves both values
 * together, which also ends any easing under way.
 */
#include "platform/ui/ProgressBar.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/Time.h"

namespace camp {

void ProgressBar::SetFill(float value) {
    fill_ = target_ = std::clamp(value, 0.0f, 1.0f);
}

void ProgressBar::ChangeFill(float amount) {
    target_ = std::clamp(target_ + amount, 0.0f, 1.0f);
}

void ProgressBar::OnFrame() {
    if (fill_ == target_) return;
    float step = std::max(fillSpeed, 0.0f) * Time::deltaTime();
    // Landing exactly on the target lets the equality test stop the easing.
    if (fillSpeed <= 0 || std::abs(target_ - fill_) <= step)
        fill_ = target_;
    else
        fill_ += target_ > fill_ ? step : -step;
}

}  // namespace camp
