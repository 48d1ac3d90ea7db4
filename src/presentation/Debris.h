// A small thing thrown loose (a spent cartridge): it flies, bounces on the ground beneath where it was
// thrown and rolls to a stop, then lies still until its owner clears it away. No physics body: a burst
// of shots throws a handful a second, and each body would cost the world a contact and a solver row
// every step for a look that needs neither. It meets only the ground it was thrown above, not walls.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"

namespace camp {

class Debris : public Component {
public:
    float radius = 0.02f;            // how far its centre stays above the ground
    float bounce = 0.35f;            // the share of its falling speed a bounce sends back up
    float friction = 0.6f;           // the share of its ground speed each bounce keeps
    float rolling = 4;               // how fast rolling on the ground slows it, per second
    float spin = 720;                // degrees a second it turns in flight
    std::uint32_t groundLayers = 0;  // what it lands on (a layer mask)

    // Thrown from where it stands at `velocity` (world space, metres a second).
    void Throw(vec3 velocity);
    bool lying() const { return lying_; }
    vec3 velocity() const { return velocity_; }

    static void Describe(Fields<Debris>& f) {
        f("radius", &Debris::radius, FieldRule::Between(0, 1))("bounce", &Debris::bounce,
                                                               FieldRule::Between(0, 1));
        f("friction", &Debris::friction, FieldRule::Between(0, 1))("rolling", &Debris::rolling,
                                                                   FieldRule::Between(0, 100));
        f("spin", &Debris::spin)("groundLayers", &Debris::groundLayers);
    }

protected:
    void OnFrame() override;

private:
    vec3 velocity_{0, 0, 0};
    vec3 axis_{0, 0, 1};     // what it turns about
    float ground_ = 0;       // the height its centre lands at
    float spinNow_ = 0;      // radians a second, less after each bounce
    bool grounded_ = false;  // a ground was found beneath it
    bool lookForGround_ = false;
    bool rolling_ = false;  // down on the ground for good
    bool lying_ = true;     // still: nothing to do until thrown again
};

}  // namespace camp
