/*
 * Ties the survivor's coming and going at the spot to the single upgrades panel on the main
 * canvas, which opens on arrival and closes on leaving or through ClosePanel.
 */
#include "progression/UpgradeArea.h"

#include "core/GameManager.h"
#include "platform/io/Trace.h"
#include "platform/scene/GameObject.h"
#include "player/PlayerController.h"
#include "presentation/MainCanvas.h"

namespace camp {

namespace {
void ShowPanel(bool shown) {
    MainCanvas* canvas = MainCanvas::instance;
    if (!canvas || !canvas->upgradesPanel) return;
    // Only a real change is traced, so closing a closed panel logs nothing.
    if (canvas->upgradesPanel->activeSelf() != shown)
        Trace::Event(shown ? "upgradesPanelShown" : "upgradesPanelHidden");
    canvas->upgradesPanel->SetActive(shown);
}
}  // namespace

bool UpgradeArea::Accepts() const {
    // During an invasion the spot does nothing: the survivor is busy holding the camp.
    return GameManager::instance && GameManager::instance->playingState == PlayingState::Exploring;
}

void UpgradeArea::Arrive(PlayerController& player) {
    // The number goes in before the refresh, because the cards' states depend on it.
    player.campNumber = campNumber;
    ShowPanel(true);
    player.RefreshUpgradeButtons();
}

void UpgradeArea::Leave() {
    ShowPanel(false);
}

void UpgradeArea::ClosePanel() {
    ShowPanel(false);
}

}  // namespace camp
