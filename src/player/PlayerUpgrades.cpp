// The survivor's upgrades. Stand-ins until the upgrade purchases are built.
#include "player/PlayerController.h"

namespace camp {

void PlayerController::RefreshUpgradeButtons() {}
void PlayerController::UpgradeHealth() {}
void PlayerController::UpgradePistol() {}
void PlayerController::UpgradeRifle() {}
void PlayerController::UpgradePistolAmmo() {}
void PlayerController::UpgradeRifleAmmo() {}

}  // namespace camp
