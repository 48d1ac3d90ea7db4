/*
 * Keeps the overlay, isPaused and the game manager's pause in step. Both entry points test
 * isPaused first, so a repeated press changes nothing.
 */
#include "presentation/PauseController.h"

#include "core/GameManager.h"
#include "platform/input/Input.h"

namespace camp {

void PauseController::OnCreate() {
    // Matches the initial isPaused, even if the level left the overlay active.
    if (pausePanel) pausePanel->SetActive(false);
}

void PauseController::Pause() {
    GameManager* gm = GameManager::instance;
    if (isPaused || !gm || gm->HasLost()) return;
    gm->PauseFunction();
    if (pausePanel) pausePanel->SetActive(true);
    isPaused = true;
}

void PauseController::Resume() {
    if (!isPaused) return;
    isPaused = false;
    if (pausePanel) pausePanel->SetActive(false);
    if (GameManager::instance) GameManager::instance->ResumeFunction();
}

void PauseController::OnFrame() {
    // An empty pauseKey disables the key alone.
    if (pauseKey.empty() || !Input::Current().GetKeyDown(pauseKey)) return;
    if (isPaused)
        Resume();
    else
        Pause();
}

}  // namespace camp
