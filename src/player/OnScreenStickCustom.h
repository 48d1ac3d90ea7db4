// The floating stick: it lands where the finger first touches, its knob follows the finger within a fixed
// radius, and the knob's offset, scaled to at most 1, is written to the control the "Move" action reads.
#pragma once

#include <string>

#include "platform/scene/Fields.h"
#include "platform/ui/InputActions.h"
#include "platform/ui/RectTransform.h"

namespace camp {

class OnScreenStickCustom : public OnScreenControl {
public:
    std::string stickControlPath;
    Ref<RectTransform> handle;  // the knob
    float movementRange = 200;  // in the stick's local UI units
    Ref<RectTransform> joystickBackgroundRect;

    std::string controlPath() const override { return stickControlPath; }
    void SetControlPath(std::string path) override { stickControlPath = std::move(path); }

    // Back to rest: the stick parked, the knob centred, the control at (0, 0), the ring hidden.
    void Reset();
    // The drag steps; a missing event releases the stick.
    void Drag(const PointerEvent* event);

    static void Describe(Fields<OnScreenStickCustom>& f) {
        f("stickControlPath", &OnScreenStickCustom::stickControlPath)("handle", &OnScreenStickCustom::handle)(
            "movementRange", &OnScreenStickCustom::movementRange)(
            "joystickBackgroundRect", &OnScreenStickCustom::joystickBackgroundRect);
    }

protected:
    void OnStart() override;
    void OnPointerDown(const PointerEvent& e) override { Drag(&e); }
    void OnDrag(const PointerEvent& e) override { Drag(&e); }
    void OnPointerUp(const PointerEvent&) override { Reset(); }

private:
    Ref<RectTransform> _rectTransform;
    vec3 _handleStartPos{0, 0, 0};
};

}  // namespace camp
