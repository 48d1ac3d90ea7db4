/*
 * Publishes the component through a static pointer and answers finger queries from the current
 * input's touch tracker, which is switched on and off together with the component.
 */
#include "player/InputManager.h"

#include <spdlog/spdlog.h>

#include "platform/ui/EventSystem.h"

namespace camp {

InputManager* InputManager::instance = nullptr;

InputManager::~InputManager() {
    // A newer instance may already hold the pointer, and it must stay registered.
    if (instance == this) instance = nullptr;
}

void InputManager::OnCreate() {
    instance = this;
}
void InputManager::OnEnable() {
    Input::Current().touches().Enable();
}
void InputManager::OnDisable() {
    Input::Current().touches().Disable();
}

int InputManager::GetFingersCount() const {
    return Input::Current().touches().activeFingerCount();
}

TouchPhase InputManager::GetFingerPhase(int fingerIndex, bool isIgnoringUI) const {
    if (!isIgnoringUI) {
        EventSystem* events = EventSystem::current();
        if (events && events->IsPointerOverGameObject()) return TouchPhase::None;
    }
    const auto& touches = Input::Current().touches().activeTouches();
    if (touches.empty()) return TouchPhase::None;
    // With two fingers down, 0 and 1 are valid and 2 logs an error.
    if (fingerIndex < 0 || fingerIndex >= static_cast<int>(touches.size())) {
        spdlog::error("Error: There is no active fingers for you to get the phase");
        return TouchPhase::None;
    }
    return touches[static_cast<size_t>(fingerIndex)].phase;
}

const Touch& InputManager::GetActiveFingerCurrentTouchProperty(int fingerIndex) const {
    // at() throws on a bad index; a negative one turns huge in the cast and throws too.
    return Input::Current().touches().activeTouches().at(static_cast<size_t>(fingerIndex));
}

}  // namespace camp
