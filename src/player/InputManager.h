// Answers touch questions from the touch tracker: how many fingers are down, a finger's phase (optionally
// treating touches on the UI as no touch), and a finger's current touch.
#pragma once

#include "platform/input/Input.h"
#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"

namespace camp {

class InputManager : public Component {
public:
    static InputManager* instance;
    ~InputManager() override;

    int GetFingersCount() const;
    TouchPhase GetFingerPhase(int fingerIndex, bool isIgnoringUI) const;
    // The caller passes an index below GetFingersCount().
    const Touch& GetActiveFingerCurrentTouchProperty(int fingerIndex) const;

    static void Describe(Fields<InputManager>&) {}

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace camp
