// The loading screen: loads the play scene in the background and moves a progress slider meanwhile.
#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/Fields.h"
#include "platform/Slider.h"

namespace camp {

class SceneLoader : public Component {
public:
    std::string sceneNameToLoad;
    Ref<Slider> loadingSlider;  // may be left empty

    static void Describe(Fields<SceneLoader>& f) {
        f("sceneNameToLoad", &SceneLoader::sceneNameToLoad)("loadingSlider", &SceneLoader::loadingSlider);
    }

protected:
    void OnStart() override;

private:
    Routine LoadLevel(std::string sceneName);
};

}  // namespace camp
