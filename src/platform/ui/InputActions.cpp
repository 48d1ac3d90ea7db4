/*
 * Gives actions their values and moves them between level data and memory. An action polls its
 * bindings against an Input, either one passed in or the running engine's, and keeps the longest
 * vector. The codec checks each path while loading, and one function registers the UI component
 * types by name.
 */
#include "platform/ui/InputActions.h"

#include <cmath>

#include "platform/scene/Engine.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace camp {

void InputControls::Write(std::string_view path, vec2 value) {
    if (Engine* e = Engine::TryCurrent()) e->input().WriteControl(path, value);
}

vec2 InputControls::Read(std::string_view path) {
    Engine* e = Engine::TryCurrent();
    return e ? e->input().ReadControl(path) : vec2(0, 0);
}

// In "<Gamepad>/leftStick" the ">/" is at 8, so the device name is not empty and the control
// starts at 10, within the length of 19. A second '>' after that is refused.
bool InputControls::IsValidPath(std::string_view path) {
    size_t close = path.find(">/");
    return path.size() > 4 && path.front() == '<' && close != std::string_view::npos && close > 1 &&
           close + 2 < path.size() && path.find('>', close + 1) == std::string_view::npos;
}

namespace {

vec2 KeyboardMove(const Input& in) {
    // Switching the letters off leaves the arrow keys steering.
    const bool letters = in.letterKeysSteer();
    auto axis = [&](const char* plusLetter, const char* plusArrow, const char* minusLetter,
                    const char* minusArrow) {
        float v = 0;
        if ((letters && in.GetKey(plusLetter)) || in.GetKey(plusArrow)) v += 1;
        if ((letters && in.GetKey(minusLetter)) || in.GetKey(minusArrow)) v -= 1;
        return v;
    };
    vec2 v(axis("D", "Right", "A", "Left"), axis("W", "Up", "S", "Down"));
    // Right and up give (1, 1), scaled to about (0.71, 0.71). One axis alone already has length 1,
    // and zero must not reach normalize, which would divide by its length.
    return v.x != 0 && v.y != 0 ? glm::normalize(v) : v;
}

}  // namespace

vec2 InputAction::ReadValue(const Input& input) const {
    vec2 best(0, 0);
    float bestLength = 0;
    for (const std::string& path : bindings) {
        vec2 v = path == KeyboardMovePath ? KeyboardMove(input) : input.ReadControl(path);
        float length = glm::length(v);
        // Strictly greater, so the earlier binding wins a tie and all-resting bindings leave (0,
        // 0).
        if (length > bestLength) {
            best = v;
            bestLength = length;
        }
    }
    return best;
}

vec2 InputAction::ReadValue() const {
    Engine* e = Engine::TryCurrent();
    return e ? ReadValue(e->input()) : vec2(0, 0);
}

void Codec<InputActionList>::Read(InputActionList& v, const Json& j, JsonReadContext&) {
    const char* shape = "expected an object of action names to lists of control paths";
    if (!j.is_object()) throw FieldError(shape);
    // Filled aside and moved into v at the end, so a bad entry throws with v unchanged.
    InputActionList out;
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (!it->is_array()) throw FieldError(shape, it.key());
        InputAction a;
        a.name = it.key();
        for (size_t i = 0; i < it->size(); ++i) {
            const Json& p = (*it)[i];
            // The type is tested first, as get would throw its own error on a non-string. The
            // error names the entry, such as Move[1].
            if (!p.is_string() || !InputControls::IsValidPath(p.get<std::string>()))
                throw FieldError("expected a control path such as \"<Gamepad>/leftStick\"",
                                 it.key() + "[" + std::to_string(i) + "]");
            a.bindings.push_back(p.get<std::string>());
        }
        out.actions.push_back(std::move(a));
    }
    v = std::move(out);
}

Json Codec<InputActionList>::Write(const InputActionList& v, JsonWriteContext&) {
    Json o = Json::object();
    for (const InputAction& a : v.actions) o[a.name] = a.bindings;
    return o;
}

// The first of equal names wins. The pointer leads into the actions vector, so it holds only until
// that vector changes.
InputAction* PlayerInput::FindAction(std::string_view actionName) {
    for (InputAction& a : actions.actions)
        if (a.name == actionName) return &a;
    return nullptr;
}

void RegisterInputComponents() {
    static bool done = false;
    if (done) return;
    // Later calls return early, so each type is registered once.
    done = true;
    RegisterComponent<PlayerInput>("PlayerInput");
    RegisterComponent<RectTransform>("RectTransform");
    RegisterComponent<Canvas>("Canvas");
    RegisterComponent<Image>("Image");
    RegisterComponent<EventSystem>("EventSystem");
}

}  // namespace camp
