// The survivor. This is the smallest stand-in that the game manager's test keys call into until
// movement, health and upgrades are built.
#pragma once

#include "platform/Component.h"
#include "platform/Fields.h"

namespace camp {

class PlayerController : public Component {
public:
    static PlayerController* instance;
    ~PlayerController() override;

    bool isInvaded = false;

    void UpgradeHealth();
    void StartGettingDamage(float damage);

    static void Describe(Fields<PlayerController>& f) { f("isInvaded", &PlayerController::isInvaded); }

protected:
    void OnCreate() override;
};

}  // namespace camp
