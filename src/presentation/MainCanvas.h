// The heads-up display: its panels and labels, and the refreshes other controllers ask of it.
#pragma once

#include <vector>

#include "platform/animation/Animator.h"
#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/Text.h"
#include "progression/UpgradeButton.h"

namespace camp {

class MainCanvas : public Component {
public:
    static MainCanvas* instance;
    ~MainCanvas() override;

    // Panels
    Ref<GameObject> controlsTutorialPanel;
    Ref<GameObject> hudPanel;
    Ref<GameObject> upgradesPanel;
    Ref<GameObject> losingPanel;
    // Currency
    Ref<GameObject> currencyPanel;
    Ref<Text> currencyText;                      // found in currencyPanel at start-up
    Ref<AnimationClipPlayer> currencyAnimation;  // found in currencyPanel at start-up
    // Health
    Ref<GameObject> healthPanel;  // floating health bars live here
    Ref<ProgressBar> playerHealth;
    Ref<AnimationClipPlayer> healthOutlineAnimation;
    std::vector<Ref<GameObject>> playerHealthLocks;
    // Popups
    Ref<GameObject> popupPanel;
    // Invasion
    Ref<GameObject> transitionPanel;
    Ref<GameObject> invasionTimerPanel;
    Ref<Text> invasionTimer;
    Ref<GameObject> invasionAmountPanel;
    Ref<Text> invasionAmount;
    Ref<GameObject> invasionStartedPanel;
    Ref<GameObject> invasionEndedPanel;
    // Upgrades
    std::vector<Ref<UpgradeButton>> upgradeButtons;
    // Objectives
    Ref<GameObject> objectiveExploringPanel;
    Ref<GameObject> objectiveInvasionPanel;
    // Developer aids (the "+1000" button): shown only while testing
    std::vector<Ref<GameObject>> testingControls;

    void UpdateCurrencyText();
    void UpdatePlayerHealthLocks();
    void LoadCanvas();
    void CheckInvasionUi(bool isInvaded, int getInvasionAmount);
    void ChangePlayerHealth(float amount);
    void SetPlayerHealth(float amount);
    // Bound to buttons.
    void RestartLevel();
    void SwitchWeaponButton();
    void IncreaseCurrency();

    // Plays a named clip (or the default one, for an empty name) on the clip player of a panel.
    static void PlayPanelClip(const Ref<GameObject>& panel, const std::string& clip = {});

    static void Describe(Fields<MainCanvas>& f);
    static void Operations(camp::Operations<MainCanvas>& o) {
        o("RestartLevel", &MainCanvas::RestartLevel)("SwitchWeaponButton", &MainCanvas::SwitchWeaponButton)(
            "IncreaseCurrency", &MainCanvas::IncreaseCurrency);
    }

protected:
    void OnCreate() override;
    void OnStart() override { StartRoutine(SetStartingCanvas()); }

private:
    Routine SetStartingCanvas();
};

}  // namespace camp
