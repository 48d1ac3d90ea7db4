/*
 * Refreshes the HUD's labels, health locks and invasion panels from the game and save state when
 * other code asks, and hands button presses on to the game manager and the player. Start-up runs
 * as a routine: it finds the currency label and its clip, then waits for the save before the first
 * full refresh. The panels and labels are checked before use, so a level may leave some of them
 * unset.
 */
#include "presentation/MainCanvas.h"

#include "core/GameManager.h"
#include "core/SaveManager.h"
#include "player/PlayerController.h"
#include "progression/ObjectivesManager.h"

namespace camp {

MainCanvas* MainCanvas::instance = nullptr;

MainCanvas::~MainCanvas() {
    // Leaves the pointer alone if another canvas has already taken over as the instance.
    if (instance == this) instance = nullptr;
}

// currencyText and currencyAnimation are left out on purpose: SetStartingCanvas looks them up
// inside currencyPanel, so they have no value to describe.
void MainCanvas::Describe(Fields<MainCanvas>& f) {
    using M = MainCanvas;
    f("controlsTutorialPanel", &M::controlsTutorialPanel)("hudPanel", &M::hudPanel)(
        "upgradesPanel", &M::upgradesPanel)("losingPanel", &M::losingPanel)(
        "currencyPanel", &M::currencyPanel)("healthPanel", &M::healthPanel)("playerHealth", &M::playerHealth)(
        "healthOutlineAnimation", &M::healthOutlineAnimation)("playerHealthLocks", &M::playerHealthLocks)(
        "popupPanel", &M::popupPanel)("transitionPanel", &M::transitionPanel)(
        "invasionTimerPanel", &M::invasionTimerPanel)("invasionTimer", &M::invasionTimer)(
        "invasionAmountPanel", &M::invasionAmountPanel)("invasionAmount", &M::invasionAmount)(
        "invasionStartedPanel", &M::invasionStartedPanel)("invasionEndedPanel", &M::invasionEndedPanel)(
        "upgradeButtons", &M::upgradeButtons)("objectiveExploringPanel", &M::objectiveExploringPanel)(
        "objectiveInvasionPanel", &M::objectiveInvasionPanel)("testingControls", &M::testingControls);
}

void MainCanvas::OnCreate() {
    instance = this;
}

Routine MainCanvas::SetStartingCanvas() {
    // A player never sees a control that does nothing for them.
    const bool testing = GameManager::instance && GameManager::instance->isTesting;
    for (const Ref<GameObject>& control : testingControls)
        if (control) control->SetActive(testing);
    if (currencyPanel) {
        currencyText = currencyPanel->GetComponentInChildren<Text>(true);
        currencyAnimation = currencyPanel->GetComponentInChildren<AnimationClipPlayer>(true);
    }
    // The health locks are read from activeSave, so the first refresh waits until a save manager
    // exists and reports its data loaded.
    co_await Wait::Until([] { return SaveManager::instance && SaveManager::instance->hasLoaded; });
    LoadCanvas();
}

// Call this after each change to the currency. Besides the label, the scrap objective and the
// upgrade cards learn of a new balance here, and nothing in this class polls for it.
void MainCanvas::UpdateCurrencyText() {
    if (currencyAnimation) currencyAnimation->Play();
    float currency = GameManager::instance ? GameManager::instance->currency : 0;
    if (currencyText) currencyText->text = VariablesExtensions::Rounding(currency);
    ObjectivesManager* objectives = ObjectivesManager::instance;
    // The objective is given the whole balance, not the amount just gained, so spending lowers the
    // number it sees. Other kinds of objective are not told about currency.
    if (objectives && objectives->CurrentObjective() &&
        objectives->CurrentObjective()->objectiveType == ObjectivesData::ObjectiveType::ScrapCollection)
        objectives->CheckObjectiveProgress(currency);
    // The open panel follows the currency: coins that come while the survivor stands in the upgrade zone
    // (the drone's kills, a popup) make a card affordable at once.
    if (upgradesPanel && upgradesPanel->activeInHierarchy())
        for (auto& card : upgradeButtons)
            if (card) card->Show();
}

// Deactivates the first totalHealthLevel locks: at level 2 with five locks, entries 0 and 1 are
// hidden and the other three stay as they are. It never turns a lock back on, so a lower level
// would not bring one back.
void MainCanvas::UpdatePlayerHealthLocks() {
    if (!SaveManager::instance || !SaveManager::instance->activeSave.playerUpgradesData) return;
    int level = SaveManager::instance->activeSave.playerUpgradesData->totalHealthLevel;
    // Locks beyond the list (a level only the test key reaches) have nothing left to hide.
    for (int i = 0; i < level && i < static_cast<int>(playerHealthLocks.size()); ++i)
        if (playerHealthLocks[static_cast<size_t>(i)])
            playerHealthLocks[static_cast<size_t>(i)]->SetActive(false);
}

void MainCanvas::LoadCanvas() {
    UpdateCurrencyText();
    UpdatePlayerHealthLocks();
}

void MainCanvas::PlayPanelClip(const Ref<GameObject>& panel, const std::string& clip) {
    // A missing panel, or one without a clip player, is skipped quietly, so callers need no checks
    // of their own.
    if (!panel) return;
    AnimationClipPlayer* player = panel->GetComponent<AnimationClipPlayer>();
    if (!player) return;
    if (clip.empty())
        player->Play();
    else
        player->Play(clip);
}

// Swaps the HUD between exploring, with the countdown and the objective, and an invasion, with the
// counter. The number is written on each invaded call, so calling again with a new amount is how
// the counter is updated.
void MainCanvas::CheckInvasionUi(bool isInvaded, int getInvasionAmount) {
    if (!isInvaded) {
        PlayPanelClip(objectiveExploringPanel, "Objective New Animation");
        if (invasionTimerPanel) invasionTimerPanel->SetActive(true);
        if (invasionAmountPanel) invasionAmountPanel->SetActive(false);
        return;
    }
    // Scaled to nothing rather than deactivated, so the object stays active for the clip that the
    // exploring branch plays on it.
    if (objectiveExploringPanel) objectiveExploringPanel->transform.SetLocalScale(vec3(0));
    if (invasionTimerPanel) invasionTimerPanel->SetActive(false);
    if (invasionAmountPanel) invasionAmountPanel->SetActive(true);
    if (invasionAmount) invasionAmount->text = std::to_string(getInvasionAmount);
}

void MainCanvas::ChangePlayerHealth(float amount) {
    if (playerHealth) playerHealth->ChangeFill(amount);
}

void MainCanvas::SetPlayerHealth(float amount) {
    if (playerHealth) playerHealth->SetFill(amount);
}

void MainCanvas::RestartLevel() {
    if (GameManager::instance) GameManager::instance->RestartFunction();
}

void MainCanvas::SwitchWeaponButton() {
    if (PlayerController::instance) PlayerController::instance->SwitchWeapon();
}

void MainCanvas::IncreaseCurrency() {
    // The test is repeated here although the button is hidden outside testing, so a call that
    // arrives another way adds nothing either.
    if (!GameManager::instance || !GameManager::instance->isTesting) return;
    GameManager::instance->currency += 1000;
    UpdateCurrencyText();
}

}  // namespace camp
