// The small health bar that floats over the survivor and over each zombie.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"
#include "platform/ui/ProgressBar.h"

namespace camp {

class HealthBar : public Component {
public:
    Ref<ProgressBar> healthProgressBar;

    // Moves the bar by `amount` of a full bar, clamped to 0..1, with the bar's own easing.
    void ChangeHealth(float amount) {
        if (healthProgressBar) healthProgressBar->ChangeFill(amount);
    }

    static void Describe(Fields<HealthBar>& f) { f("healthProgressBar", &HealthBar::healthProgressBar); }
};

}  // namespace camp
