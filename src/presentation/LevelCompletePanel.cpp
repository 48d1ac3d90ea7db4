/*
 * Adds game time to the running figures each frame, watches for the end of the level, and once
 * showDelay has passed with nothing else claiming the screen, shows the summary a single time. The
 * panel then switches between the summary and the new-game question. Its button handlers act only
 * while it is shown, and a refused new game leads back to the summary. The live figures go on
 * counting behind it, but the panel reads a copy taken when the end was reached.
 */
#include "presentation/LevelCompletePanel.h"

#include <cmath>
#include <string>

#include "core/GameManager.h"
#include "core/SaveManager.h"
#include "core/VariablesExtensions.h"
#include "platform/io/Trace.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Time.h"
#include "presentation/EolController.h"
#include "presentation/MainCanvas.h"

namespace camp {

LevelCompletePanel* LevelCompletePanel::instance = nullptr;

LevelCompletePanel::~LevelCompletePanel() {
    // Another panel may have registered since, so only the one still registered clears the
    // pointer.
    if (instance == this) instance = nullptr;
}

namespace {

// Rounds to whole seconds before splitting, so 119.6 becomes 120 and reads 2:00 rather than 1:60.
// A negative time reads 0:00.
std::string Clock(double seconds) {
    const long total = std::lround(std::max(seconds, 0.0));
    const long minutes = total / 60, rest = total % 60;
    return std::to_string(minutes) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
}

}  // namespace

void LevelCompletePanel::CountKill(float reward) {
    ++Figures().kills;
    Figures().coinsEarned += reward;
}

void LevelCompletePanel::OnFrame() {
    // Game time: a pause stops the clock, and so does the losing panel.
    const GameManager* gm = GameManager::instance;
    const bool lost = gm && gm->HasLost();
    if (!lost) {
        played_ += Time::deltaTime();
        Figures().timePlayed += Time::deltaTime();
    }
    // An invasion or the upgrade sheet wants the middle of the screen: the panel steps aside for good,
    // as if the player had chosen to keep playing.
    const MainCanvas* canvas = MainCanvas::instance;
    const bool busy = (gm && gm->playingState == PlayingState::Invaded) ||
                      (canvas && canvas->upgradesPanel && canvas->upgradesPanel->activeInHierarchy());
    if (isShown() && busy) {
        panel->SetActive(false);
        Trace::Event("levelCompleteClosed");
    }
    // Only Show sets this flag: a busy screen before the first showing just postpones it, while
    // one that closes the panel afterwards closes it for good.
    if (shownOnce_) return;
    const EolController* end = EolController::instance;
    if (!end || !end->isTriggered) return;
    // The copy is taken on the first frame that sees the trigger, so kills made during the delay
    // do not change the reported figures.
    if (endedAt_ < 0) {
        endedAt_ = played_;
        endedFigures_ = Figures();
    }
    if (played_ - endedAt_ >= showDelay && !lost && !busy) Show();
}

void LevelCompletePanel::Show() {
    shownOnce_ = true;
    const GameManager::PlayFigures& f = endedFigures_;
    if (timeText) timeText->text = Clock(f.timePlayed);
    if (killsText) killsText->text = std::to_string(f.kills);
    if (coinsText) coinsText->text = VariablesExtensions::Rounding(f.coinsEarned);
    Choose(false);
    if (panel) panel->SetActive(true);
    Trace::Event("levelCompleteShown",
                 {{"timePlayed", f.timePlayed}, {"kills", f.kills}, {"coinsEarned", f.coinsEarned}});
}

void LevelCompletePanel::Choose(bool asking) {
    if (summary) summary->SetActive(!asking);
    if (confirm) confirm->SetActive(asking);
}

void LevelCompletePanel::KeepPlaying() {
    if (!isShown()) return;
    panel->SetActive(false);
    Trace::Event("keepPlaying");
}

void LevelCompletePanel::AskNewGame() {
    if (!isShown()) return;
    Choose(true);
    Trace::Event("newGameAsked");
}

void LevelCompletePanel::CancelNewGame() {
    if (!isShown()) return;
    Choose(false);
    Trace::Event("newGameCancelled");
}

void LevelCompletePanel::ConfirmNewGame() {
    // Only the question's own answer, on screen, starts over.
    if (!isShown() || !confirm || !confirm->activeSelf()) return;
    SaveManager* saves = SaveManager::instance;
    if (!saves || !saves->StartNewGame()) {
        Choose(false);  // refused: the progress stays, and so does the panel
        return;
    }
    panel->SetActive(false);
    // A restart keeps these figures, so they are cleared by hand, and only after StartNewGame has
    // accepted.
    Figures() = {};
    if (GameManager::instance) GameManager::instance->RestartFunction();
}

}  // namespace camp
