// One card of the upgrades panel: shows an upgrade's level, what it does and its price, and buys it when
// pressed. It keeps no state of its own: every refresh works it out again from the save record, the camp
// number the survivor was given and the currency held.
#pragma once

#include "core/VariablesExtensions.h"
#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace camp {

class PlayerController;
struct PlayerUpgradesData;

class UpgradeButton : public Component {
public:
    // Upgrade Variables (all set in the scene)
    UpgradeType upgradeType = UpgradeType::Health;
    Ref<Text> upgradeLevelText;
    Ref<Text> upgradeStatsText;
    Ref<Text> upgradePriceText;
    Ref<Button> upgradeButton;
    Ref<Image> upgradeImage;

    // Brings the card up to date, then saves the game (every refresh saves, changed or not).
    void RefreshButtons();
    // Brings the card up to date from the record, the camp number and the currency, and saves nothing.
    void Show();
    // Bound to the card's button: buy, tell the objective chain, refresh every card.
    void UpgradeButtonFunction();

    // Whether the card sells its upgrade now (in this camp, not at its top, not locked), affordable or not.
    bool IsOnOffer() const;
    // The card's price now; 0 without a record.
    float Price() const;
    // What a purchase would change, as the card draws it ("Range 16 → 18 m"); empty when the card sells
    // nothing now (its stats text then stands as it is).
    std::string ChangeText() const;

    // The buyable limits of an upgrade at camp numbers 2 and 3; the second is also its top level.
    struct Limits {
        int camp2;
        int camp3;
    };
    static Limits LimitsOf(UpgradeType type);

    static void Describe(Fields<UpgradeButton>& f) {
        using U = UpgradeButton;
        f("upgradeType", &U::upgradeType)("upgradeLevelText", &U::upgradeLevelText)(
            "upgradeStatsText", &U::upgradeStatsText)("upgradePriceText", &U::upgradePriceText)(
            "upgradeButton", &U::upgradeButton)("upgradeImage", &U::upgradeImage);
    }
    static void Operations(camp::Operations<UpgradeButton>& o) {
        o("UpgradeButtonFunction", &UpgradeButton::UpgradeButtonFunction);
    }

private:
    // The card's picture: the owned model's colour (the rifle and the drone also take the large size).
    void ShowPicture(const PlayerUpgradesData& u, const PlayerController* player);
};

}  // namespace camp
