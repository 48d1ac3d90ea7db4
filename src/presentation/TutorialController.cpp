/*
 * Switches the tutorial prompts through one static entry point that acts on the registered
 * controller and traces real changes. A routine begun at start waits for the save and the game's
 * start, then shows the first prompt to players who have not finished the tutorial.
 */
#include "presentation/TutorialController.h"

#include "core/GameManager.h"
#include "core/SaveManager.h"
#include "platform/io/Trace.h"

namespace camp {

TutorialController* TutorialController::instance = nullptr;

TutorialController::~TutorialController() {
    // A newer controller may have registered itself already; its pointer must survive this one's
    // end.
    if (instance == this) instance = nullptr;
}

GameObject* TutorialController::SetPromptShown(Prompt prompt, bool shown) {
    TutorialController* tut = instance;
    if (!tut) return nullptr;
    // LeaveCamp is the default that the branches below replace.
    const Ref<GameObject>* ref = &tut->leaveCampTutorial;
    const char* name = "leaveCamp";
    if (prompt == Prompt::GoBackToCamp) {
        ref = &tut->goBackToCampTutorial;
        name = "goBackToCamp";
    } else if (prompt == Prompt::UnlockNewCamp) {
        ref = &tut->unlockNewCampTutorial;
        name = "unlockNewCamp";
    }
    GameObject* object = ref->Get();
    if (!object) return nullptr;
    if (object->activeSelf() != shown) {
        object->SetActive(shown);
        Trace::Event(shown ? "promptShown" : "promptHidden", {{"prompt", name}});
    }
    return object;
}

Routine TutorialController::LoadTutorial() {
    // The first prompt waits for the save and for the player's first steer.
    co_await Wait::Until([] {
        return SaveManager::instance && SaveManager::instance->hasLoaded && GameManager::instance &&
               GameManager::instance->HasStarted();
    });
    auto& save = SaveManager::instance->activeSave;
    // A save without player data counts as unfinished, so a new player gets the prompt.
    bool finished = save.playerSaveData && save.playerSaveData->isStartingTutorialFinished;
    if (!finished) SetPromptShown(Prompt::LeaveCamp, true);
}

}  // namespace camp
