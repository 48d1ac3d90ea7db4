// The play view's rig: the holder follows the survivor within bounds, and the camera under it eases
// toward the framing of the current state (in camp, outside, invaded).
#pragma once

#include <vector>

#include "platform/scene/Camera.h"
#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"

namespace camp {

// Camera framings by step; `stepCount` is the index of the active step, not a count.
struct CameraTransformStates {
    int stepCount = 0;
    std::vector<vec3> positionSteps;
    std::vector<vec3> rotationSteps;  // Euler degrees
    std::vector<float> fieldOfViewSteps;
    std::vector<float> smoothTimes;  // easing rate per step, per second

    static void Describe(Fields<CameraTransformStates>& f) {
        f("stepCount", &CameraTransformStates::stepCount)("positionSteps",
                                                          &CameraTransformStates::positionSteps)(
            "rotationSteps", &CameraTransformStates::rotationSteps)("fieldOfViewSteps",
                                                                    &CameraTransformStates::fieldOfViewSteps)(
            "smoothTimes", &CameraTransformStates::smoothTimes);
    }
};

class CameraHolder : public Component {
public:
    static CameraHolder* instance;
    ~CameraHolder() override;

    Ref<Camera> mainCamera;
    bool isFollowing = false;
    vec2 xClampPosition{0, 0};  // min, max
    vec2 zClampPosition{0, 0};
    float followingSmoothTime = 0;
    CameraTransformStates exploringTransformState;  // step 0 inside a camp, step 1 outside
    CameraTransformStates invadedTransformState;  // step n with n + 1 camps open: their doors in view

    // The invaded framing for `openCamps` open camps (the last step serves any more), drawn in as far as
    // still shows the doors `doorsHalfWidth` metres to either side of the survivor, never closer than the
    // exploring framing.
    void FrameInvasion(int openCamps, float doorsHalfWidth);
    // The share of an invaded step's offset that shows the doors on a `width` × `height` screen.
    float InvadedScale(int width, int height) const;

    void CameraMovement();

    static void Describe(Fields<CameraHolder>& f) {
        f("mainCamera", &CameraHolder::mainCamera)("isFollowing", &CameraHolder::isFollowing)(
            "xClampPosition", &CameraHolder::xClampPosition)("zClampPosition", &CameraHolder::zClampPosition)(
            "followingSmoothTime", &CameraHolder::followingSmoothTime)(
            "exploringTransformState", &CameraHolder::exploringTransformState)(
            "invadedTransformState", &CameraHolder::invadedTransformState);
    }

protected:
    void OnCreate() override;

private:
    float doorsHalfWidth_ = 0;  // 0: no doors to fit, the step as it stands

protected:
    void OnPhysicsStep() override { CameraMovement(); }
};

}  // namespace camp
