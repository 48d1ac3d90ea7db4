// The pause state as the player sees it: the game stops under a dimmed overlay that says "Paused" and
// offers a resume control. The pause button, the overlay's resume button and the pause key all come here,
// so the window and the sim pause the same way.
#pragma once

#include <string>

#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"

namespace camp {

class PauseController : public Component {
public:
    Ref<GameObject> pausePanel;       // the dimmed overlay; shown only while paused
    std::string pauseKey = "Escape";  // pauses, and resumes when paused
    bool isPaused = false;

    // Stops game time under the overlay. Not while the losing panel is up: resuming would hand the
    // controls back to a survivor who has died.
    void Pause();
    void Resume();

    static void Describe(Fields<PauseController>& f) {
        f("pausePanel", &PauseController::pausePanel)("pauseKey", &PauseController::pauseKey);
    }
    static void Operations(camp::Operations<PauseController>& o) {
        o("Pause", &PauseController::Pause)("Resume", &PauseController::Resume);
    }

protected:
    void OnCreate() override;
    void OnFrame() override;  // runs at time scale 0 too, so the key can resume
};

}  // namespace camp
