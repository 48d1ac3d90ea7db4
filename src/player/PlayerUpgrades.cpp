// The survivor's purchases. Each one pays the price, doubles it, raises the level with what the level
// stands for and puts the new values into play at once. The cards test the price and the camp's limit;
// these operations test nothing (the developer key calls one directly).
#include "core/GameManager.h"
#include "core/SaveManager.h"
#include "platform/scene/Scene.h"
#include "player/PlayerController.h"
#include "presentation/HealthBar.h"
#include "presentation/MainCanvas.h"

namespace camp {

namespace {

// Steps 1 to 3 of every purchase: pay, double the price (never rounded or capped), one level up.
void Pay(float& price, int& level) {
    if (GameManager::instance) GameManager::instance->currency -= price;
    price *= 2;
    level += 1;
}

}  // namespace

void PlayerController::RefreshUpgradeButtons() {
    for (auto& button : upgradeButtons)
        if (button) button->RefreshButtons();
}

void PlayerController::UpgradeHealth() {
    PlayerUpgradesData* u = SaveManager::Upgrades();
    if (!u) return;
    Pay(u->totalHealthPrice, u->totalHealthLevel);
    u->totalHealth += kHealthStep;
    // The purchase heals to the new full health; the floating bar follows so it never shows old damage.
    float before = totalHealth > 0 ? health / totalHealth : 0;
    totalHealth = health = static_cast<float>(u->totalHealth);
    if (healthBar)
        if (HealthBar* bar = healthBar->GetComponent<HealthBar>()) bar->ChangeHealth(1 - before);
    if (MainCanvas* canvas = MainCanvas::instance) {
        canvas->SetPlayerHealth(totalHealth / 100.0f);
        canvas->UpdatePlayerHealthLocks();
    }
    if (healthUpgradeParticles) gameObject().scene().Instantiate(*healthUpgradeParticles, &transform());
    VariablesExtensions::HapticFeedback(HapticPreset::Selection);
}

void PlayerController::UpgradePistol() {
    PlayerUpgradesData* u = SaveManager::Upgrades();
    if (!u) return;
    Pay(u->pistolPrice, u->pistolLevel);
    u->pistolId += 1;
    SetWeapons();
    VariablesExtensions::HapticFeedback(HapticPreset::Selection);
}

void PlayerController::UpgradePistolAmmo() {
    PlayerUpgradesData* u = SaveManager::Upgrades();
    if (!u) return;
    Pay(u->pistolMagazinePrice, u->pistolMagazineLevel);
    u->pistolMagazine += kMagazineStep;
    SetWeapons();
    VariablesExtensions::HapticFeedback(HapticPreset::Selection);
}

void PlayerController::UpgradeRifle() {
    PlayerUpgradesData* u = SaveManager::Upgrades();
    if (!u) return;
    const bool first = u->rifleLevel == 0;
    Pay(u->riflePrice, u->rifleLevel);
    u->rifleId += 1;
    if (first) u->rifleMagazine = kFirstRifleMagazine;  // the first rifle comes with its own magazine; its level stays
    SetWeapons();
    VariablesExtensions::HapticFeedback(HapticPreset::Selection);
}

void PlayerController::UpgradeRifleAmmo() {
    PlayerUpgradesData* u = SaveManager::Upgrades();
    if (!u) return;
    Pay(u->rifleMagazinePrice, u->rifleMagazineLevel);
    u->rifleMagazine += kMagazineStep;
    SetWeapons();
    VariablesExtensions::HapticFeedback(HapticPreset::Selection);
}

}  // namespace camp
