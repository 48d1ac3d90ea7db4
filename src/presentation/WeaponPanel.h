// The weapon and ammunition widgets of the heads-up display. It only registers itself; the weapons,
// the health code and the drone write into its widgets.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace camp {

class WeaponPanel : public Component {
public:
    static WeaponPanel* instance;
    ~WeaponPanel() override {
        if (instance == this) instance = nullptr;
    }

    Ref<GameObject> riflePanel;
    Ref<GameObject> dronePanel;
    Ref<Image> pistolIcon;
    Ref<Image> rifleIcon;
    Ref<Text> pistolBulletsAmount;
    Ref<Text> rifleBulletsAmount;
    Ref<Text> droneBulletsAmount;
    Ref<GameObject> pistolSelection;
    Ref<GameObject> rifleSelection;

    static void Describe(Fields<WeaponPanel>& f) {
        using W = WeaponPanel;
        f("riflePanel", &W::riflePanel)("dronePanel", &W::dronePanel)("pistolIcon", &W::pistolIcon)(
            "rifleIcon", &W::rifleIcon)("pistolBulletsAmount", &W::pistolBulletsAmount)(
            "rifleBulletsAmount", &W::rifleBulletsAmount)("droneBulletsAmount", &W::droneBulletsAmount)(
            "pistolSelection", &W::pistolSelection)("rifleSelection", &W::rifleSelection);
    }

protected:
    void OnCreate() override { instance = this; }
};

}  // namespace camp
