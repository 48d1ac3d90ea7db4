// Named 2D input actions bound to control paths, the player-input component that holds them in level
// data, and the base of on-screen controls that write a control. The movement code reads "Move" and never
// sees touches or keys.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/input/Input.h"
#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"
#include "platform/ui/EventSystem.h"

namespace camp {

// Control values of the running engine's input (nothing and (0, 0) without an engine).
struct InputControls {
    static void Write(std::string_view path, vec2 value);
    static vec2 Read(std::string_view path);
    // Paths read "<Device>/control", e.g. "<Gamepad>/leftStick".
    static bool IsValidPath(std::string_view path);
};

// WASD and the arrow keys as one binding: each axis is +1, -1 or 0 (both keys of an axis cancel), and a
// diagonal is scaled to length 1 so that walking diagonally is no faster.
constexpr std::string_view KeyboardMovePath = "<Keyboard>/wasd";

class InputAction {
public:
    std::string name;
    std::vector<std::string> bindings;  // control paths, KeyboardMovePath among them if wanted

    // The value of the binding pushed furthest (the first of equals), so a resting stick does not hide
    // the keys and a held key does not hide a stick pushed all the way.
    vec2 ReadValue() const;
    vec2 ReadValue(const Input& input) const;
};

// The actions of one player. In level files: "actions": {"Move": ["<Gamepad>/leftStick", "<Keyboard>/wasd"]}.
struct InputActionList {
    std::vector<InputAction> actions;  // in file order
};

template <>
struct Codec<InputActionList> : CodecNoRefs<InputActionList> {
    static void Read(InputActionList& v, const Json& j, JsonReadContext& ctx);
    static Json Write(const InputActionList& v, JsonWriteContext& ctx);
};

class PlayerInput : public Component {
public:
    InputActionList actions;

    // Null when no action has this name.
    InputAction* FindAction(std::string_view actionName);

    static void Describe(Fields<PlayerInput>& f) { f("actions", &PlayerInput::actions); }
};

// A UI control that writes a 2D value to the control its path names.
class OnScreenControl : public Component, public PointerHandler {
public:
    virtual std::string controlPath() const = 0;
    virtual void SetControlPath(std::string path) = 0;

protected:
    void SendValueToControl(vec2 value) { InputControls::Write(controlPath(), value); }
};

}  // namespace camp
