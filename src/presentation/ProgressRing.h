// A ring of segments on the ground around the survivor while a zone holds them: it fills as the heal
// brings health up, or as the reload runs its course, so the player sees how long is left.
#pragma once

#include <vector>

#include "platform/animation/Animator.h"
#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"

namespace camp {

class PlayerController;

class ProgressRing : public Component {
public:
    int segments = 24;
    float radius = 1.3f;
    vec4 healColor{0.72f, 1, 0.78f, 1};  // pale, to stand out on the green heal zone
    vec4 reloadColor{0.949f, 0.604f, 0.188f, 1};
    vec4 emptyColor{0.12f, 0.16f, 0.14f, 1};  // the part still to come
    float reloadSeconds = 3;                  // how long a reload holds the survivor

    static void Describe(Fields<ProgressRing>& f) {
        f("segments", &ProgressRing::segments)("radius", &ProgressRing::radius)("healColor",
                                                                                &ProgressRing::healColor);
        f("reloadColor", &ProgressRing::reloadColor)("emptyColor", &ProgressRing::emptyColor)(
            "reloadSeconds", &ProgressRing::reloadSeconds);
    }

    // 0..1 while shown; negative while hidden.
    float progress() const { return shown_ ? progress_ : -1; }

protected:
    void OnCreate() override;
    void OnLateFrame() override;

private:
    void Show(float progress, vec4 color);
    void Hide();

    std::vector<Ref<GameObject>> parts_;
    Ref<Animator> animator_;
    int heals_ = 0, reloads_ = 0;
    bool healing_ = false;
    float reloadTime_ = -1;
    bool shown_ = false;
    float progress_ = 0;
};

}  // namespace camp
