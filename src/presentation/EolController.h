// The end-of-level trigger: the survivor walking into it sets off the confetti, once. The game goes on.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"

namespace camp {

class EolController : public Component {
public:
    static EolController* instance;
    ~EolController() override;

    bool isTriggered = false;        // the celebration has been shown
    Ref<GameObject> confettiHolder;  // hidden until then

    static void Describe(Fields<EolController>& f) {
        f("isTriggered", &EolController::isTriggered)("confettiHolder", &EolController::confettiHolder);
    }

protected:
    void OnCreate() override { instance = this; }
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace camp
