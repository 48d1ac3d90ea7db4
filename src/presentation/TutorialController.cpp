#include "presentation/TutorialController.h"

#include "core/GameManager.h"
#include "core/SaveManager.h"

namespace camp {

TutorialController* TutorialController::instance = nullptr;

TutorialController::~TutorialController() {
    if (instance == this) instance = nullptr;
}

Routine TutorialController::LoadTutorial() {
    // The first prompt waits for the save and for the player's first steer.
    co_await Wait::Until([] {
        return SaveManager::instance && SaveManager::instance->hasLoaded && GameManager::instance &&
               GameManager::instance->HasStarted();
    });
    auto& save = SaveManager::instance->activeSave;
    bool finished = save.playerSaveData && save.playerSaveData->isStartingTutorialFinished;
    if (!finished && leaveCampTutorial) leaveCampTutorial->SetActive(true);
}

}  // namespace camp
