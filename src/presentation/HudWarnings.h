// Warnings on the heads-up display: an ammunition count at zero turns red and pulses, and so does the
// countdown through its last seconds. It only recolours and scales texts that other code writes. With
// nothing left to shoot it also says where to go: a prompt, and an arrow at the screen's edge toward the
// nearest ammunition zone while that zone is off screen.
#pragma once

#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"
#include "platform/ui/Text.h"

namespace camp {

class HudWarnings : public Component {
public:
    vec4 warningColor{0.878f, 0.271f, 0.227f, 1};
    float pulsesPerSecond = 2;
    float pulseScale = 0.12f;          // how much larger a text grows at the top of a pulse
    int countdownWarningSeconds = 10;  // the countdown pulses from this many seconds left
    Ref<GameObject> reloadPrompt;      // "Reload at camp": every owned weapon empty, the shop closed
    Ref<GameObject> ammoArrow;         // an arrow icon the warning places and turns
    float arrowMargin = 56;            // UI units kept between the arrow's centre and the screen's edge

    static void Describe(Fields<HudWarnings>& f) {
        f("warningColor", &HudWarnings::warningColor)("pulsesPerSecond", &HudWarnings::pulsesPerSecond)(
            "pulseScale", &HudWarnings::pulseScale)("countdownWarningSeconds",
                                                    &HudWarnings::countdownWarningSeconds);
        f("reloadPrompt", &HudWarnings::reloadPrompt)("ammoArrow", &HudWarnings::ammoArrow)(
            "arrowMargin", &HudWarnings::arrowMargin);
    }

    // Whether the last frame showed each warning, for tests.
    bool isPistolWarning() const { return pistol_.on; }
    bool isRifleWarning() const { return rifle_.on; }
    bool isCountdownWarning() const { return clock_.on; }
    bool isOutOfAmmo() const { return outOfAmmo_; }

protected:
    void OnStart() override;
    void OnLateFrame() override;
    void OnDisable() override;

private:
    struct Warned {
        Ref<Text> text;
        vec4 color{1, 1, 1, 1};  // the look it had before the warning
        vec3 scale{1, 1, 1};
        bool on = false;
    };
    void Show(Warned& w, Text* text, bool warn);
    void Restore(Warned& w);
    // Shows the prompt and points the arrow; both hide when `out` is false.
    void PointToAmmo(bool out);
    float Swell() const;  // 1 at each beat, falling toward 0 before the next

    Warned pistol_, rifle_, clock_;
    float time_ = 0;
    bool outOfAmmo_ = false;
    std::vector<Ref<GameObject>> ammoZones_;  // found once: the camps' ammunition zones
};

}  // namespace camp
