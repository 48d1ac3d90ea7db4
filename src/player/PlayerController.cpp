#include "player/PlayerController.h"

namespace camp {

PlayerController* PlayerController::instance = nullptr;

PlayerController::~PlayerController() {
    if (instance == this) instance = nullptr;
}

void PlayerController::OnCreate() {
    instance = this;
}

void PlayerController::UpgradeHealth() {}

void PlayerController::StartGettingDamage(float) {}

}  // namespace camp
