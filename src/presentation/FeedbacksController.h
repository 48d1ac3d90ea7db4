// The feedback players of a hit on the survivor: the camera shake and the screen pulse.
#pragma once

#include "platform/Component.h"
#include "platform/Effects.h"
#include "platform/Fields.h"

namespace camp {

class FeedbacksController : public Component {
public:
    static FeedbacksController* instance;
    ~FeedbacksController() override {
        if (instance == this) instance = nullptr;
    }

    Ref<FeedbackPlayer> cameraShakeEffect;
    Ref<FeedbackPlayer> postProcessEffect;

    void PlayCameraShakeEffect() {
        if (cameraShakeEffect) cameraShakeEffect->PlayFeedbacks();
    }
    void PlayPostProcessEffect() {
        if (postProcessEffect) postProcessEffect->PlayFeedbacks();
    }

    static void Describe(Fields<FeedbacksController>& f) {
        f("cameraShakeEffect", &FeedbacksController::cameraShakeEffect)(
            "postProcessEffect", &FeedbacksController::postProcessEffect);
    }

protected:
    void OnCreate() override { instance = this; }
};

}  // namespace camp
