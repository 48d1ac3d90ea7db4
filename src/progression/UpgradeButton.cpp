#include "progression/UpgradeButton.h"

#include <string>

#include "core/GameManager.h"
#include "core/SaveManager.h"
#include "core/Sounds.h"
#include "platform/GameObject.h"
#include "platform/NumberFormat.h"
#include "platform/RectTransform.h"
#include "platform/Sound.h"
#include "platform/Trace.h"
#include "player/PlayerController.h"
#include "presentation/MainCanvas.h"
#include "progression/DroneController.h"
#include "progression/ObjectivesManager.h"

namespace camp {

namespace {

// What a card shows, worked out from the record and the camp number.
enum class CardState { Offer, CampLimit, Top, Locked, Unchanged };

struct UpgradeValues {
    int level = 0;
    float price = 0;
};

UpgradeValues ValuesOf(UpgradeType type, const PlayerUpgradesData& u) {
    switch (type) {
        case UpgradeType::Health:
            return {u.totalHealthLevel, u.totalHealthPrice};
        case UpgradeType::Pistol:
            return {u.pistolLevel, u.pistolPrice};
        case UpgradeType::PistolAmmo:
            return {u.pistolMagazineLevel, u.pistolMagazinePrice};
        case UpgradeType::Rifle:
            return {u.rifleLevel, u.riflePrice};
        case UpgradeType::RifleAmmo:
            return {u.rifleMagazineLevel, u.rifleMagazinePrice};
        case UpgradeType::Drone:
            return {u.droneLevel, u.droneLevelPrice};
        case UpgradeType::DroneAmmo:
            return {u.droneMagazineLevel, u.droneMagazinePrice};
    }
    return {};
}

CardState StateOf(UpgradeType type, const PlayerUpgradesData& u, int level, int campNumber) {
    // A magazine of something not owned yet cannot be sold in any camp.
    if ((type == UpgradeType::RifleAmmo && u.rifleLevel < 1) ||
        (type == UpgradeType::DroneAmmo && u.droneLevel < 1))
        return CardState::Locked;
    const UpgradeButton::Limits limits = UpgradeButton::LimitsOf(type);
    if (type == UpgradeType::Pistol) return level < limits.camp3 ? CardState::Offer : CardState::Top;
    if (campNumber == 3) return level < limits.camp3 ? CardState::Offer : CardState::Top;
    if (campNumber == 2) {
        if (level < limits.camp2) return CardState::Offer;
        return level == limits.camp3 ? CardState::Top : CardState::CampLimit;
    }
    return CardState::Unchanged;
}

std::string WeaponStats(const WeaponController* w) {
    if (!w) return "Range: 0M\nFire Rate: 0";
    return "Range: " + FormatGeneral(w->weaponRange) + "M\nFire Rate: " + FormatGeneral(w->weaponFireRate);
}

std::string StatsOf(UpgradeType type, const PlayerUpgradesData& u, const PlayerController* player) {
    switch (type) {
        case UpgradeType::Health:
            return std::to_string(u.totalHealth) + "%";
        case UpgradeType::Pistol:
            return WeaponStats(player ? player->pistolWeaponController.Get() : nullptr);
        case UpgradeType::PistolAmmo:
            return "Magazine: " + std::to_string(u.pistolMagazine);
        case UpgradeType::Rifle:
            return WeaponStats(player ? player->rifleWeaponController.Get() : nullptr);
        case UpgradeType::RifleAmmo:
            return "Magazine: " + std::to_string(u.rifleMagazine);
        case UpgradeType::Drone: {
            const DroneController* d = DroneController::instance;
            if (u.droneLevel == 0 || !d) return "Range: 0M\nDamage: 0";
            return "Range: " + FormatGeneral(d->droneRange) + "M\nDamage: " + FormatGeneral(d->droneDamage);
        }
        case UpgradeType::DroneAmmo:
            return "Magazine: " + std::to_string(u.droneMagazine);
    }
    return {};
}

// The objective type a purchase of this upgrade counts for.
ObjectivesData::ObjectiveType ObjectiveOf(UpgradeType type) {
    using O = ObjectivesData::ObjectiveType;
    switch (type) {
        case UpgradeType::Health:
            return O::UpgradeHealth;
        case UpgradeType::Pistol:
            return O::UpgradePistol;
        case UpgradeType::PistolAmmo:
            return O::UpgradePistolMagazine;
        case UpgradeType::Rifle:
            return O::UpgradeRifle;
        case UpgradeType::RifleAmmo:
            return O::UpgradeRifleMagazine;
        case UpgradeType::Drone:
            return O::UpgradeDrone;
        case UpgradeType::DroneAmmo:
            return O::UpgradeDroneMagazine;
    }
    return O::None;
}

bool IsKnown(UpgradeType type) {
    int t = static_cast<int>(type);
    return t >= static_cast<int>(UpgradeType::Health) && t <= static_cast<int>(UpgradeType::DroneAmmo);
}

void SetText(const Ref<Text>& label, const std::string& text) {
    if (label) label->text = text;
}

PlayerUpgradesData* Upgrades() {
    if (!SaveManager::instance) return nullptr;
    auto& u = SaveManager::instance->activeSave.playerUpgradesData;
    return u ? &*u : nullptr;
}

}  // namespace

UpgradeButton::Limits UpgradeButton::LimitsOf(UpgradeType type) {
    switch (type) {
        case UpgradeType::Pistol:
            return {2, 2};
        case UpgradeType::Rifle:
            return {1, 2};
        case UpgradeType::Drone:
            return {2, 4};
        default:
            return {3, 5};
    }
}

void UpgradeButton::RefreshButtons() {
    if (MainCanvas::instance) MainCanvas::instance->UpdateCurrencyText();
    PlayerController* player = PlayerController::instance;
    if (const PlayerUpgradesData* u = Upgrades(); u && IsKnown(upgradeType)) {
        const UpgradeValues v = ValuesOf(upgradeType, *u);
        const CardState state = StateOf(upgradeType, *u, v.level, player ? player->campNumber : 0);
        if (state == CardState::Locked) {
            SetText(upgradeLevelText, "Locked");
            SetText(upgradePriceText, "Locked");
            SetText(upgradeStatsText, "Magazine: Locked");
            if (upgradeButton) upgradeButton->interactable = false;
        } else if (state != CardState::Unchanged) {
            const bool top = state == CardState::Top;
            SetText(upgradeLevelText, top                             ? std::string("Lv Max")
                                      : state == CardState::CampLimit ? std::string("Camp Max")
                                                                      : "Lv" + std::to_string(v.level));
            SetText(upgradePriceText, top ? std::string("Lv Max") : VariablesExtensions::Rounding(v.price));
            SetText(upgradeStatsText, StatsOf(upgradeType, *u, player));
            ShowPicture(*u, player);
            const float currency = GameManager::instance ? GameManager::instance->currency : 0;
            if (upgradeButton) upgradeButton->interactable = state == CardState::Offer && currency >= v.price;
        }
    }
    if (SaveManager::instance) SaveManager::instance->Save();
}

void UpgradeButton::ShowPicture(const PlayerUpgradesData& u, const PlayerController* player) {
    if (!upgradeImage) return;
    auto bigIcon = [&](vec4 icon) {
        upgradeImage->color = icon;
        if (RectTransform* rt = upgradeImage->gameObject().GetComponent<RectTransform>())
            rt->SetSizeDelta(vec2(125, 125));
    };
    switch (upgradeType) {
        case UpgradeType::Pistol:
            if (player && player->pistolWeaponController)
                upgradeImage->color = player->pistolWeaponController->icon;
            break;
        case UpgradeType::Rifle:
            if (player && player->rifleWeaponController) bigIcon(player->rifleWeaponController->icon);
            break;
        case UpgradeType::Drone:
            if (u.droneLevel >= 1 && DroneController::instance) bigIcon(DroneController::instance->icon);
            break;
        default:
            break;
    }
}

void UpgradeButton::UpgradeButtonFunction() {
    PlayerController* player = PlayerController::instance;
    DroneController* drone = DroneController::instance;
    PlayerUpgradesData* u = Upgrades();
    if (u && IsKnown(upgradeType)) {
        const float price = ValuesOf(upgradeType, *u).price;
        switch (upgradeType) {
            case UpgradeType::Health:
                if (player) player->UpgradeHealth();
                break;
            case UpgradeType::Pistol:
                if (player) player->UpgradePistol();
                break;
            case UpgradeType::PistolAmmo:
                if (player) player->UpgradePistolAmmo();
                break;
            case UpgradeType::Rifle:
                if (player) player->UpgradeRifle();
                break;
            case UpgradeType::RifleAmmo:
                if (player) player->UpgradeRifleAmmo();
                break;
            case UpgradeType::Drone:
                if (drone) drone->UpgradeDrone();
                break;
            case UpgradeType::DroneAmmo:
                if (drone) drone->UpgradeDroneAmmo();
                break;
        }
        const int level = ValuesOf(upgradeType, *u).level;
        Sound::Play(sounds::kPurchase);
        Trace::Event("purchase",
                     {{"upgradeType", static_cast<int>(upgradeType)}, {"price", price}, {"level", level}});
        ObjectivesManager* objectives = ObjectivesManager::instance;
        if (objectives && objectives->CurrentObjective()->objectiveType == ObjectiveOf(upgradeType))
            objectives->CheckObjectiveProgress(static_cast<float>(level));
    }
    if (player) player->RefreshUpgradeButtons();
}

}  // namespace camp
