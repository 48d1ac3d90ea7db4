#include "core/GameComponents.h"

#include "camps/LevelManager.h"
#include "core/GameManager.h"
#include "core/SaveManager.h"
#include "core/SceneLoader.h"
#include "platform/Slider.h"
#include "player/PlayerController.h"
#include "presentation/MainCanvas.h"

namespace camp {

void RegisterPlatformComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterComponent<Slider>("Slider");
}

void RegisterGameComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterPlatformComponents();
    // Game state and persistence
    RegisterComponent<GameManager>("GameManager");
    RegisterComponent<SaveManager>("SaveManager");
    RegisterComponent<SceneLoader>("SceneLoader");
    // Player
    RegisterComponent<PlayerController>("PlayerController");
    // Camps
    RegisterComponent<LevelManager>("LevelManager");
    // Presentation
    RegisterComponent<MainCanvas>("MainCanvas");
}

}  // namespace camp
