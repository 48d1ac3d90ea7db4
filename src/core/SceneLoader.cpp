#include "core/SceneLoader.h"

#include <algorithm>

#include "platform/scene/Engine.h"

namespace camp {

void SceneLoader::OnStart() {
    StartRoutine(LoadLevel(sceneNameToLoad));
}

Routine SceneLoader::LoadLevel(std::string sceneName) {
    // The play scene gets a moment on screen for the loading art; any other scene loads at once. Its
    // file is read and staged meanwhile, unseen, so the load after the moment is short.
    if (sceneNameToLoad == "Battle Scene") {
        Engine::Current().PrepareScene(sceneName);
        co_await Wait::Seconds(1);
    }
    auto load = Engine::Current().LoadSceneAsync(sceneName);
    while (!load->isDone) {
        // A scene that cannot load leaves the loading screen up; the engine has logged why.
        if (!load->error.empty()) co_return;
        // 0.9 is where loading ends and the swap begins, so it already shows a full bar.
        if (loadingSlider) loadingSlider->SetValue(std::clamp(load->progress / 0.9f, 0.0f, 1.0f));
        co_await Wait::NextFrame();
    }
}

}  // namespace camp
