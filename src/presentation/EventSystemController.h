// Keeps one UI event system alive in the play scene: any other that arrives is switched off.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"
#include "platform/scene/Scene.h"
#include "platform/ui/EventSystem.h"

namespace camp {

class EventSystemController : public Component {
public:
    Ref<EventSystem> mainEventSystem;

    static void Describe(Fields<EventSystemController>& f) {
        f("mainEventSystem", &EventSystemController::mainEventSystem);
    }

protected:
    void OnStart() override {
        for (EventSystem* e : gameObject().scene().FindObjectsOfType<EventSystem>())
            if (e != mainEventSystem.Get()) e->gameObject().SetActive(false);
    }
};

}  // namespace camp
