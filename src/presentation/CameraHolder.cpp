#include "presentation/CameraHolder.h"

#include <algorithm>
#include <cmath>

#include "core/GameManager.h"
#include "platform/scene/Screen.h"
#include "platform/scene/Time.h"
#include "player/PlayerController.h"

namespace camp {

CameraHolder* CameraHolder::instance = nullptr;

CameraHolder::~CameraHolder() {
    if (instance == this) instance = nullptr;
}

void CameraHolder::OnCreate() {
    instance = this;
    if (!mainCamera) mainCamera = Camera::main();
}

void CameraHolder::FrameInvasion(int openCamps, float doorsHalfWidth) {
    int last = static_cast<int>(invadedTransformState.positionSteps.size()) - 1;
    invadedTransformState.stepCount = std::clamp(openCamps - 1, 0, std::max(last, 0));
    doorsHalfWidth_ = std::max(doorsHalfWidth, 0.0f);
}

float CameraHolder::InvadedScale(int width, int height) const {
    const CameraTransformStates& s = invadedTransformState;
    auto k = static_cast<size_t>(s.stepCount);
    if (doorsHalfWidth_ <= 0 || width <= 0 || height <= 0 || k >= s.positionSteps.size() ||
        k >= s.fieldOfViewSteps.size())
        return 1;
    float far = glm::length(s.positionSteps[k]);
    if (far <= 0) return 1;
    // The distance at which the view's half-width reaches past the doors by a margin.
    float aspect = static_cast<float>(width) / static_cast<float>(height);
    float halfTan = std::tan(glm::radians(s.fieldOfViewSteps[k]) * 0.5f) * aspect;
    float needed = halfTan > 0 ? doorsHalfWidth_ * 1.15f / halfTan : far;
    float nearest = far;
    for (const vec3& p : exploringTransformState.positionSteps) nearest = std::min(nearest, glm::length(p));
    return std::clamp(needed, nearest, far) / far;
}

void CameraHolder::CameraMovement() {
    if (isFollowing && PlayerController::instance) {
        // Clamp first, then move: the holder can rest past a bound by the share it moves each step.
        vec3 p = transform().position();
        p.x = std::clamp(p.x, xClampPosition.x, xClampPosition.y);
        p.z = std::clamp(p.z, zClampPosition.x, zClampPosition.y);
        float t = std::clamp(followingSmoothTime, 0.0f, 1.0f);
        transform().SetPosition(p + (PlayerController::instance->transform().position() - p) * t);
    }
    if (!GameManager::instance) return;
    const CameraTransformStates* state = nullptr;
    if (GameManager::instance->playingState == PlayingState::Invaded) state = &invadedTransformState;
    if (GameManager::instance->playingState == PlayingState::Exploring) state = &exploringTransformState;
    if (!state || !mainCamera) return;
    auto k = static_cast<size_t>(state->stepCount);
    if (k >= state->positionSteps.size() || k >= state->rotationSteps.size() ||
        k >= state->fieldOfViewSteps.size() || k >= state->smoothTimes.size())
        return;
    float s = std::clamp(state->smoothTimes[k] * Time::fixedDeltaTime(), 0.0f, 1.0f);
    Transform& cam = mainCamera->transform();
    vec3 target = state->positionSteps[k];
    if (state == &invadedTransformState) target *= InvadedScale(Screen::width(), Screen::height());
    cam.SetLocalPosition(cam.localPosition() + (target - cam.localPosition()) * s);
    vec3 e = cam.localEulerAngles();
    vec3 turn = state->rotationSteps[k];
    for (int i = 0; i < 3; ++i) e[i] += math::DeltaAngle(e[i], turn[i]) * s;
    cam.SetLocalEulerAngles(e);
    // The field of view spans the screen's height in either orientation, so the survivor is the same
    // share of the height upright and sideways; a screen held sideways shows more to the sides.
    mainCamera->fieldOfView += (state->fieldOfViewSteps[k] - mainCamera->fieldOfView) * s;
}

}  // namespace camp
