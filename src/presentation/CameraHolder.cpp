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

float CameraHolder::LyingFieldOfView(float fieldOfView, int width, int height) {
    if (width <= height || width <= 0 || height <= 0) return fieldOfView;
    // The framings are made for a phone held upright. Held sideways, the screen's height spans what the
    // upright screen showed across, so the survivor keeps its size and the view grows sideways.
    float half = glm::radians(fieldOfView) * 0.5f;
    return glm::degrees(2 *
                        std::atan(std::tan(half) * static_cast<float>(height) / static_cast<float>(width)));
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
    cam.SetLocalPosition(cam.localPosition() + (state->positionSteps[k] - cam.localPosition()) * s);
    vec3 e = cam.localEulerAngles();
    vec3 target = state->rotationSteps[k];
    for (int i = 0; i < 3; ++i) e[i] += math::DeltaAngle(e[i], target[i]) * s;
    cam.SetLocalEulerAngles(e);
    float fov = LyingFieldOfView(state->fieldOfViewSteps[k], Screen::width(), Screen::height());
    mainCamera->fieldOfView += (fov - mainCamera->fieldOfView) * s;
}

}  // namespace camp
