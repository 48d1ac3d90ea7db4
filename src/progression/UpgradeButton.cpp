/*
 * Works out what an upgrade card shows and carries out its purchase, driven by one table with a
 * row for each upgrade type. StateOf turns the saved levels and the survivor's camp number into a
 * card state, which Show, IsOnOffer and ChangeText all rely on, so the card and its preview agree.
 * A purchase is handed to the player or the drone, which change the record; the card then reads
 * the new level, reports it to the objective chain and asks the player to refresh the buttons.
 */
#include "progression/UpgradeButton.h"

#include <iterator>
#include <string>

#include "core/GameManager.h"
#include "core/SaveManager.h"
#include "core/Sounds.h"
#include "platform/audio/Sound.h"
#include "platform/io/NumberFormat.h"
#include "platform/io/Trace.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/RectTransform.h"
#include "player/PlayerController.h"
#include "presentation/FeedbacksController.h"
#include "presentation/MainCanvas.h"
#include "progression/DroneController.h"
#include "progression/ObjectivesManager.h"

namespace camp {

namespace {

// What a card shows, worked out from the record and the camp number.
enum class CardState { Offer, CampLimit, Top, Locked, Unchanged };

// What each upgrade is, by `UpgradeType`: where its level and price live in the record, its buyable limits
// at camps 2 and 3 (the second is also its top level), and the objective a purchase of it counts for.
struct UpgradeFacts {
    // Pointers to members: applied to the record with ->* they give the current level or price, so
    // one piece of code serves all the rows.
    int PlayerUpgradesData::*level;
    float PlayerUpgradesData::*price;
    UpgradeButton::Limits limits;
    ObjectivesData::ObjectiveType objective;
};

using P = PlayerUpgradesData;
using O = ObjectivesData::ObjectiveType;
// FactsOf uses the type's number as the index, so the rows must stay in the order of the
// UpgradeType values; a row out of place would show and report another upgrade's level and price.
const UpgradeFacts kUpgrades[] = {
    {&P::totalHealthLevel, &P::totalHealthPrice, {3, 5}, O::UpgradeHealth},
    {&P::pistolLevel, &P::pistolPrice, {2, 2}, O::UpgradePistol},
    {&P::pistolMagazineLevel, &P::pistolMagazinePrice, {3, 5}, O::UpgradePistolMagazine},
    {&P::rifleLevel, &P::riflePrice, {1, 2}, O::UpgradeRifle},
    {&P::rifleMagazineLevel, &P::rifleMagazinePrice, {3, 5}, O::UpgradeRifleMagazine},
    {&P::droneLevel, &P::droneLevelPrice, {2, 4}, O::UpgradeDrone},
    {&P::droneMagazineLevel, &P::droneMagazinePrice, {3, 5}, O::UpgradeDroneMagazine},
};

bool IsKnown(UpgradeType type) {
    // Keeps a type number outside the table from being used as an index; callers test this before
    // FactsOf.
    int t = static_cast<int>(type);
    return t >= 0 && t < static_cast<int>(std::size(kUpgrades));
}

// Only for a known type.
const UpgradeFacts& FactsOf(UpgradeType type) {
    return kUpgrades[static_cast<size_t>(type)];
}

// Money plays no part here: Offer means the level may be sold in this camp, and Show compares the
// price separately. The lock is tested first, so a rifle magazine at rifle level 0 is Locked even
// in camp 3.
CardState StateOf(UpgradeType type, const PlayerUpgradesData& u, int level, int campNumber) {
    // A magazine of something not owned yet cannot be sold in any camp.
    if ((type == UpgradeType::RifleAmmo && u.rifleLevel < 1) ||
        (type == UpgradeType::DroneAmmo && u.droneLevel < 1))
        return CardState::Locked;
    const UpgradeButton::Limits limits = UpgradeButton::LimitsOf(type);
    // The pistol is tested before the camp number, so it is on offer below level 2 wherever the
    // survivor is, including with no camp set.
    if (type == UpgradeType::Pistol) return level < limits.camp3 ? CardState::Offer : CardState::Top;
    if (campNumber == 3) return level < limits.camp3 ? CardState::Offer : CardState::Top;
    if (campNumber == 2) {
        // With health's limits of 3 and 5, camp 2 offers levels 0 to 2, reports CampLimit at 3 and
        // 4, and Top at 5.
        if (level < limits.camp2) return CardState::Offer;
        return level == limits.camp3 ? CardState::Top : CardState::CampLimit;
    }
    // Any other camp number has no rule of its own: nothing is on offer, and Show leaves the
    // card's texts, picture and button as they were.
    return CardState::Unchanged;
}

std::string WeaponStats(const WeaponController* w) {
    if (!w) return "Range: 0M\nFire Rate: 0";
    return "Range: " + FormatGeneral(w->weaponRange) + "M\nFire Rate: " + FormatGeneral(w->weaponFireRate);
}

// Weapon and drone figures come from the live controllers, while health and magazines come from
// the record, so a purchase must have reached the controllers before the card is drawn.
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
            // A drone not yet bought shows zeros, whatever its component or the record already
            // holds.
            if (u.droneLevel == 0 || !d) return "Range: 0M\nDamage: 0";
            return "Range: " + FormatGeneral(d->droneRange) + "M\nDamage: " + FormatGeneral(d->droneDamage);
        }
        case UpgradeType::DroneAmmo:
            return "Magazine: " + std::to_string(u.droneMagazine);
    }
    return {};
}

// "Range 16 → 18 m": a value before and after, with its unit; one value when the purchase leaves it.
std::string Change(const char* what, float before, float after, const char* unit = "") {
    std::string line = std::string(what) + " " + FormatGeneral(before);
    if (after != before) line += " \u2192 " + FormatGeneral(after);
    // The unit is added once, after the last value, whether or not there is an arrow.
    return line + unit;
}

const WeaponController* TemplateWeapon(const std::vector<Ref<GameObject>>& list, int id) {
    // An index past the end, or an empty entry, gives null, which WeaponChange turns into an empty
    // text. With three weapons and the last one (index 2) in use, index 3 is asked for and no
    // change is shown.
    if (id < 0 || id >= static_cast<int>(list.size()) || !list[static_cast<size_t>(id)]) return nullptr;
    return list[static_cast<size_t>(id)]->GetComponent<WeaponController>();
}

std::string WeaponChange(const WeaponController* now, const WeaponController* next) {
    if (!next) return {};
    // With no weapon in hand both figures start from zero, so a first rifle with range 18 reads as
    // a change from 0 to 18.
    const float range = now ? now->weaponRange : 0, rate = now ? now->weaponFireRate : 0;
    return Change("Range", range, next->weaponRange, " m") + "\n" + Change("Rate", rate, next->weaponFireRate);
}

void SetText(const Ref<Text>& label, const std::string& text) {
    if (label) label->text = text;
}

}  // namespace

// True also when the survivor cannot afford the upgrade; only the button's interactable flag takes
// currency into account.
bool UpgradeButton::IsOnOffer() const {
    const PlayerUpgradesData* u = SaveManager::Upgrades();
    if (!u || !IsKnown(upgradeType)) return false;
    const PlayerController* player = PlayerController::instance;
    return StateOf(upgradeType, *u, u->*FactsOf(upgradeType).level, player ? player->campNumber : 0) ==
           CardState::Offer;
}

float UpgradeButton::Price() const {
    const PlayerUpgradesData* u = SaveManager::Upgrades();
    // Zero stands for no record or an unknown type.
    return u && IsKnown(upgradeType) ? u->*FactsOf(upgradeType).price : 0;
}

std::string UpgradeButton::ChangeText() const {
    // Also settles that the record exists and the type is known, which the dereference below and
    // the switch depend on.
    if (!IsOnOffer()) return {};
    const PlayerUpgradesData& u = *SaveManager::Upgrades();
    const PlayerController* player = PlayerController::instance;
    using C = PlayerController;
    using D = DroneController;
    switch (upgradeType) {
        case UpgradeType::Health:
            return Change("Health", static_cast<float>(u.totalHealth),
                          static_cast<float>(u.totalHealth + C::kHealthStep), "%");
        case UpgradeType::PistolAmmo:
            return Change("Magazine", static_cast<float>(u.pistolMagazine),
                          static_cast<float>(u.pistolMagazine + C::kMagazineStep));
        case UpgradeType::RifleAmmo:
            return Change("Magazine", static_cast<float>(u.rifleMagazine),
                          static_cast<float>(u.rifleMagazine + C::kMagazineStep));
        case UpgradeType::DroneAmmo:
            return Change("Magazine", static_cast<float>(u.droneMagazine),
                          static_cast<float>(u.droneMagazine + D::kMagazineStep));
        case UpgradeType::Pistol:
            if (!player) return {};
            // The new figures are read from the next entry of the player's weapon list, not
            // computed by a step as for the magazines.
            return WeaponChange(player->pistolWeaponController.Get(),
                                TemplateWeapon(player->pistolWeapons, u.pistolId + 1));
        case UpgradeType::Rifle:
            if (!player) return {};
            // Until a rifle is owned the controller is passed over, so the change starts from zero
            // even if one is already assigned.
            return WeaponChange(u.rifleLevel > 0 ? player->rifleWeaponController.Get() : nullptr,
                                TemplateWeapon(player->rifleWeapons, u.rifleId + 1));
        case UpgradeType::Drone: {
            const bool owned = u.droneLevel > 0;
            // Only the value before counts as zero when unowned; the value after builds on the
            // stored base, as UpgradeDrone does. With a stored range of 15, the first purchase
            // shows 0 to 20, and the next shows 20 to 25.
            const float range = owned ? u.droneLevelRange : 0, damage = owned ? u.droneLevelDamage : 0;
            return Change("Range", range, u.droneLevelRange + D::kLevelStep, " m") + "\n" +
                   Change("Damage", damage, u.droneLevelDamage + D::kLevelStep);
        }
    }
    return {};
}

UpgradeButton::Limits UpgradeButton::LimitsOf(UpgradeType type) {
    return IsKnown(type) ? FactsOf(type).limits : Limits{3, 5};
}

void UpgradeButton::RefreshButtons() {
    // The currency text, the card and the save are brought up to date together; Show alone redraws
    // the card without saving.
    if (MainCanvas::instance) MainCanvas::instance->UpdateCurrencyText();
    Show();
    if (SaveManager::instance) SaveManager::instance->Save();
}

void UpgradeButton::Show() {
    PlayerController* player = PlayerController::instance;
    if (const PlayerUpgradesData* u = SaveManager::Upgrades(); u && IsKnown(upgradeType)) {
        const int level = u->*FactsOf(upgradeType).level;
        const float price = u->*FactsOf(upgradeType).price;
        const CardState state = StateOf(upgradeType, *u, level, player ? player->campNumber : 0);
        if (state == CardState::Locked) {
            // A locked card shows no price or picture, and its button stays off however much
            // currency is held.
            SetText(upgradeLevelText, "Locked");
            SetText(upgradePriceText, "Locked");
            SetText(upgradeStatsText, "Magazine: Locked");
            if (upgradeButton) upgradeButton->interactable = false;
        } else if (state != CardState::Unchanged) {
            // Top replaces both level and price, while CampLimit replaces only the level. Health
            // at level 3 in camp 2 reads "Camp Max" but still shows its price, with the button
            // off.
            const bool top = state == CardState::Top;
            SetText(upgradeLevelText, top                             ? std::string("Lv Max")
                                      : state == CardState::CampLimit ? std::string("Camp Max")
                                                                      : "Lv" + std::to_string(level));
            SetText(upgradePriceText, top ? std::string("Lv Max") : VariablesExtensions::Rounding(price));
            SetText(upgradeStatsText, StatsOf(upgradeType, *u, player));
            ShowPicture(*u, player);
            const float currency = GameManager::instance ? GameManager::instance->currency : 0;
            // Exactly the price is enough: 100 held buys an upgrade at 100.
            if (upgradeButton) upgradeButton->interactable = state == CardState::Offer && currency >= price;
        }
    }
}

void UpgradeButton::ShowPicture(const PlayerUpgradesData& u, const PlayerController* player) {
    if (!upgradeImage) return;
    // Rifle and drone pictures also get a size of 125 by 125; the pistol's changes colour only and
    // keeps the size it has in the scene.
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
            // Before the first purchase the card keeps the picture it already has.
            if (u.droneLevel >= 1 && DroneController::instance) bigIcon(DroneController::instance->icon);
            break;
        // Health and magazine cards have no picture that follows their level.
        default:
            break;
    }
}

// Neither the card state nor the currency is tested here; that decision is made by Show through
// the button's interactable flag.
void UpgradeButton::UpgradeButtonFunction() {
    PlayerController* player = PlayerController::instance;
    DroneController* drone = DroneController::instance;
    PlayerUpgradesData* u = SaveManager::Upgrades();
    if (u && IsKnown(upgradeType)) {
        // Read before the purchase, which raises the stored price, so that the event reports what
        // was paid.
        const float price = u->*FactsOf(upgradeType).price;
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
        // Read after the purchase, so it is the level just reached. A first drone bought at 100 is
        // traced with price 100 and level 1, although the record's price is by then 200.
        const int level = u->*FactsOf(upgradeType).level;
        Sound::Play(sounds::kPurchase);
        if (FeedbacksController* fx = FeedbacksController::instance) fx->PlayPurchaseFeedback(transform());
        Trace::Event("purchase",
                     {{"upgradeType", static_cast<int>(upgradeType)}, {"price", price}, {"level", level}});
        ObjectivesManager* objectives = ObjectivesManager::instance;
        // The types must match, or a level would be measured against another upgrade's target:
        // pistol level 2 would complete a health objective asking for 2.
        if (objectives && objectives->CurrentObjective()->objectiveType == FactsOf(upgradeType).objective)
            objectives->CheckObjectiveProgress(static_cast<float>(level));
    }
    // One purchase can change other cards: the currency drops, and a first drone unlocks its
    // magazine card. The refresh therefore goes through the player and comes last, when level and
    // objective are settled.
    if (player) player->RefreshUpgradeButtons();
}

}  // namespace camp
