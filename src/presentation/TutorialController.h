// The three world-space prompts that guide a new player: leave the camp, go back to it, open a new one.
#pragma once

#include "platform/Component.h"
#include "platform/Fields.h"

namespace camp {

class TutorialController : public Component {
public:
    static TutorialController* instance;
    ~TutorialController() override;

    Ref<GameObject> leaveCampTutorial;
    Ref<GameObject> goBackToCampTutorial;
    Ref<GameObject> unlockNewCampTutorial;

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
