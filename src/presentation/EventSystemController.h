// Keeps one UI event system alive in the play scene: any other that arrives is switched off.
#pragma once

#include "platform/Component.h"
#include "platform/EventSystem.h"
#include "platform/Fields.h"
#include "platform/Scene.h"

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
