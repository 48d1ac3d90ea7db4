#include "player/OnScreenStickCustom.h"

#include "player/InputManager.h"

namespace camp {

void OnScreenStickCustom::OnStart() {
    gameObject().SetActive(true);
    _rectTransform = gameObject().GetComponent<RectTransform>();
    if (handle) _handleStartPos = vec3(handle->anchoredPosition(), 0);
    transform().SetLocalScale(vec3(1));
}

void OnScreenStickCustom::Drag(const PointerEvent* event) {
    if (!event) {
        Reset();
        return;
    }
    InputManager* input = InputManager::instance;
    if (input && input->GetFingersCount() == 1) {
        if (joystickBackgroundRect) joystickBackgroundRect->transform().SetLocalScale(vec3(1));
        // A finger over a button still steers, so the UI is not ignored here.
        if (input->GetFingerPhase(0, true) == TouchPhase::Began ||
            input->GetFingerPhase(0, true) == TouchPhase::Moved) {
            vec3 start(input->GetActiveFingerCurrentTouchProperty(0).startScreenPosition, 0);
            // The stick first: the ring is its child, and placed before its parent moves it would be
            // carried along by the parent's move and show mirrored about the rest point.
            if (_rectTransform) _rectTransform->SetPosition(start);
            if (joystickBackgroundRect) joystickBackgroundRect->SetPosition(start);
        }
    }
    if (!_rectTransform || !handle || movementRange <= 0) return;
    vec2 p{0, 0};
    ScreenPointToLocalPointInRectangle(*_rectTransform, event->position, event->pressEventCamera, p);
    vec2 offset = p - vec2(_handleStartPos);
    float len = glm::length(offset);
    if (len > movementRange) offset *= movementRange / len;
    handle->SetAnchoredPosition(vec2(_handleStartPos) + offset);
    SendValueToControl(offset / movementRange);
}

void OnScreenStickCustom::Reset() {
    if (_rectTransform) _rectTransform->SetAnchoredPosition({0, 256});
    if (handle) handle->SetAnchoredPosition(vec2(_handleStartPos));
    SendValueToControl({0, 0});
    if (joystickBackgroundRect) joystickBackgroundRect->transform().SetLocalScale(vec3(0));
}

}  // namespace camp
