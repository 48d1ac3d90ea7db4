// The survivor's side of entering and leaving a camp.
#include "camps/LevelManager.h"
#include "core/SaveManager.h"
#include "platform/io/Trace.h"
#include "player/PlayerController.h"
#include "presentation/CameraHolder.h"
#include "presentation/TutorialController.h"

namespace camp {

void PlayerController::EnterCamp() {
    // During an invasion the flag keeps the value it had when the invasion started.
    if (isInsideCamp || isInvaded) return;
    isInsideCamp = true;
    if (CameraHolder::instance) CameraHolder::instance->exploringTransformState.stepCount = 0;
    if (LevelManager::instance) LevelManager::instance->StartResetZombieAreas();
    if (SaveManager::instance) SaveManager::instance->Save();
    TutorialController::SetPromptShown(TutorialController::Prompt::GoBackToCamp, false);
    Trace::Event("campEntered");
}

void PlayerController::ExitCamp() {
    if (!isInsideCamp || isInvaded) return;
    isInsideCamp = false;
    if (CameraHolder::instance) CameraHolder::instance->exploringTransformState.stepCount = 1;
    SaveData& save = SaveManager::instance->activeSave;
    bool finished = save.playerSaveData && save.playerSaveData->isStartingTutorialFinished;
    if (!finished) TutorialController::SetPromptShown(TutorialController::Prompt::LeaveCamp, false);
    Trace::Event("campLeft");
}

}  // namespace camp
