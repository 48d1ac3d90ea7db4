// A progress bar: a fill in 0..1 that is set at once, or changed by a signed amount relative to where it
// is heading and then reached with the bar's own easing.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"

namespace camp {

class ProgressBar : public Component {
public:
    float fillSpeed = 2;  // share of a full bar per second while animating
    vec4 fillColor{0.85f, 0.2f, 0.2f, 1};
    vec4 backgroundColor{0, 0, 0, 0.5f};

    float fill() const { return fill_; }      // what is drawn now
    float target() const { return target_; }  // where it is heading
    void SetFill(float value);                // at once, clamped to 0..1
    void ChangeFill(float amount);            // target += amount, clamped; animated

    static void Describe(Fields<ProgressBar>& f) {
        f("fillSpeed", &ProgressBar::fillSpeed)("fillColor", &ProgressBar::fillColor)(
            "backgroundColor", &ProgressBar::backgroundColor)("fill", &ProgressBar::fill_);
    }

protected:
    void OnCreate() override { target_ = fill_; }
    void OnFrame() override;

private:
    float fill_ = 1;
    float target_ = 1;
};

}  // namespace camp
