// A button: a touch that goes down and comes up on it calls the operations bound to it in level data,
// e.g. {"target": "game_manager", "component": "GameManager", "operation": "RestartFunction"}.
#pragma once

#include <string>
#include <vector>

#include "platform/scene/Fields.h"
#include "platform/ui/EventSystem.h"

namespace camp {

struct ButtonBinding {
    Ref<GameObject> target;
    std::string component;  // the registered component type name on the target
    std::string operation;  // a name from that type's Operations list

    static void Describe(Fields<ButtonBinding>& f) {
        f("target", &ButtonBinding::target)("component", &ButtonBinding::component)(
            "operation", &ButtonBinding::operation);
    }
};

class Button : public Component, public PointerHandler {
public:
    bool interactable = true;
    std::vector<ButtonBinding> onClick;
    // Looks, read by the renderer: the target graphic takes these tints.
    vec4 normalColor{1, 1, 1, 1};
    vec4 pressedColor{0.78f, 0.78f, 0.78f, 1};
    vec4 disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    bool isPressed() const { return pressed_; }
    // Calls every binding in order; a binding whose target, component or operation is missing is skipped
    // with a warning naming it, except that a type with one live instance takes the calls bound to a
    // removed copy of it.
    void Click();

    static void Describe(Fields<Button>& f) {
        f("interactable", &Button::interactable)("onClick", &Button::onClick)(
            "normalColor", &Button::normalColor)("pressedColor", &Button::pressedColor)(
            "disabledColor", &Button::disabledColor);
    }

protected:
    void OnPointerDown(const PointerEvent&) override { pressed_ = interactable; }
    void OnPointerUp(const PointerEvent&) override { pressed_ = false; }
    void OnPointerClick(const PointerEvent&) override {
        if (interactable) Click();
    }
    void OnDisable() override { pressed_ = false; }

private:
    bool pressed_ = false;
};

}  // namespace camp
