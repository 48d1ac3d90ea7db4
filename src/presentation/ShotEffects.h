// The look of one shot: a flash at the muzzle and a tracer drawn to the point the bullet hit, each
// shown for a moment of game time. Nothing here touches the shot itself.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"

namespace camp {

class ShotEffects : public Component {
public:
    Ref<GameObject> flash;   // shown at each shot; its position is where the tracer starts
    Ref<GameObject> tracer;  // a unit-long line along its z, stretched from the muzzle to the hit point
    float flashTime = 0.05f;
    float tracerTime = 0.08f;

    static void Describe(Fields<ShotEffects>& f) {
        f("flash", &ShotEffects::flash)("tracer", &ShotEffects::tracer)("flashTime", &ShotEffects::flashTime)(
            "tracerTime", &ShotEffects::tracerTime);
    }

    // A shot that hit `hitPoint` (world).
    void Play(vec3 hitPoint);
    int timesPlayed() const { return played_; }

protected:
    void OnDisable() override;
    void OnLateFrame() override;

private:
    float flashLeft_ = 0;
    float tracerLeft_ = 0;
    int played_ = 0;
};

}  // namespace camp
