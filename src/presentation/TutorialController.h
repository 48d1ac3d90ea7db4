// The three world-space prompts that guide a new player: leave the camp, go back to it, open a new one.
// Whoever shows or hides a prompt goes through SetPromptShown, so the trace hears of every change once.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"

namespace camp {

class TutorialController : public Component {
public:
    static TutorialController* instance;
    ~TutorialController() override;

    Ref<GameObject> leaveCampTutorial;
    Ref<GameObject> goBackToCampTutorial;
    Ref<GameObject> unlockNewCampTutorial;

    enum class Prompt { LeaveCamp, GoBackToCamp, UnlockNewCamp };
    // Shows or hides one prompt of the live controller (nothing without one); the events promptShown and
    // promptHidden are written only when its visibility changes. Returns the prompt's object, or null.
    static GameObject* SetPromptShown(Prompt prompt, bool shown);

    static void Describe(Fields<TutorialController>& f) {
        f("leaveCampTutorial", &TutorialController::leaveCampTutorial)(
            "goBackToCampTutorial", &TutorialController::goBackToCampTutorial)(
            "unlockNewCampTutorial", &TutorialController::unlockNewCampTutorial);
    }

protected:
    void OnCreate() override { instance = this; }
    void OnStart() override { StartRoutine(LoadTutorial()); }

private:
    Routine LoadTutorial();
};

}  // namespace camp
