// The survivor's health and ammunition: hits, healing, reloading, pickups and the invasion's reset.
#include "core/SaveManager.h"
#include "platform/Scene.h"
#include "player/PlayerController.h"
#include "presentation/MainCanvas.h"

namespace camp {

void PlayerController::SetHealth() {
    totalHealth = health =
        static_cast<float>(SaveManager::instance->activeSave.playerUpgradesData->totalHealth);
    MainCanvas* canvas = MainCanvas::instance;
    if (canvas && canvas->playerHealth) canvas->playerHealth->SetFill(totalHealth / 100.0f);
    if (healthBarTemplate && canvas && canvas->healthPanel) {
        GameObject* bar =
            gameObject().scene().Instantiate(*healthBarTemplate, &canvas->healthPanel->transform);
        bar->transform.SetAsFirstSibling();  // beneath the panel's other elements
        healthBar = bar;
    }
}

// Stand-ins until hits, healing and reloading are built.
void PlayerController::StartGettingDamage(float) {}
void PlayerController::StartHealPlayer() {}
void PlayerController::StartReloadingAmmo() {}
void PlayerController::PickUpAmmo() {}
void PlayerController::ResetHealthAndAmmo() {}
bool PlayerController::IsShortOfAmmo(bool) const {
    return false;
}
Routine PlayerController::PlayerDamage(float) {
    co_return;
}
Routine PlayerController::HealPlayer() {
    co_return;
}
Routine PlayerController::ReloadPlayerAmmo() {
    co_return;
}
void PlayerController::Refill() {}

}  // namespace camp
