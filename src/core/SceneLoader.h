// The loading screen: loads the play scene in the background and moves a progress slider meanwhile.
#pragma once

#include <string>

#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"
#include "platform/ui/Slider.h"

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
