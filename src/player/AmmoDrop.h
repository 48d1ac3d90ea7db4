// An ammunition pickup a zombie drops: after a second it flies to a survivor that is short of bullets
// and refills every weapon when touched. It lasts ten seconds.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"

namespace camp {

class AmmoDrop : public Component {
public:
    bool isFollowing = false;  // attracted; set a second after it appears
    float followSpeed = 0;     // units per second
    float followDistance = 0;  // attraction radius
    Ref<GameObject> pickUpParticles;

    static void Describe(Fields<AmmoDrop>& f) {
        f("isFollowing", &AmmoDrop::isFollowing)("followSpeed", &AmmoDrop::followSpeed)(
            "followDistance", &AmmoDrop::followDistance)("pickUpParticles", &AmmoDrop::pickUpParticles);
    }

protected:
    void OnStart() override;
    void OnFrame() override;
    void OnTriggerEnter(Collider& other) override;

private:
    Routine StartFollowing();
};

}  // namespace camp
