// The heads-up display. For now it holds the panels the game manager switches and the currency text
// refresh it asks for; the drawn display grows around these.
#pragma once

#include <vector>

#include "platform/Component.h"
#include "platform/Fields.h"
#include "platform/ProgressBar.h"
#include "progression/UpgradeButton.h"

namespace camp {

class MainCanvas : public Component {
public:
    static MainCanvas* instance;
    ~MainCanvas() override;

    // Panels
    Ref<GameObject> hudPanel;
    Ref<GameObject> losingPanel;
    Ref<GameObject> controlsTutorialPanel;
    Ref<GameObject> healthPanel;  // floating health bars live here
    // Survivor
    Ref<ProgressBar> playerHealth;  // the health capacity: totalHealth / 100
    // Upgrades
    std::vector<Ref<UpgradeButton>> upgradeButtons;

    void UpdateCurrencyText();

    static void Describe(Fields<MainCanvas>& f) {
        f("hudPanel", &MainCanvas::hudPanel)("losingPanel", &MainCanvas::losingPanel)(
            "controlsTutorialPanel", &MainCanvas::controlsTutorialPanel)(
            "healthPanel", &MainCanvas::healthPanel)("playerHealth", &MainCanvas::playerHealth)(
            "upgradeButtons", &MainCanvas::upgradeButtons);
    }

protected:
    void OnCreate() override;
};

}  // namespace camp
