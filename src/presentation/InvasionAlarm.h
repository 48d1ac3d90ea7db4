// The moment an invasion starts, as the player sees it: a large banner with a skull punches in with the
// horn and a red pulse runs round the screen's edges, while the HUD stays lit. It watches the playing
// state, so it needs nothing from the code that starts the invasion.
#pragma once

#include <string>

#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"

namespace camp {

class InvasionAlarm : public Component {
public:
    Ref<GameObject> banner;     // hidden until an invasion starts; its clip player punches it in
    Ref<GameObject> edgePulse;  // a vignette whose clip pulses it
    float bannerSeconds = 1.8f;  // game time the banner stays

    bool isBannerShown() const { return banner && banner->activeSelf(); }

    static void Describe(Fields<InvasionAlarm>& f) {
        f("banner", &InvasionAlarm::banner)("edgePulse", &InvasionAlarm::edgePulse)(
            "bannerSeconds", &InvasionAlarm::bannerSeconds);
    }

protected:
    void OnLateFrame() override;

private:
    bool wasInvaded_ = false;
    double shownFor_ = -1;  // game time the banner has been up; -1: down
};

}  // namespace camp
