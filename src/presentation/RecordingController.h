// A tool for recording footage: keys hide and show chosen objects, move the camera to a prepared shot,
// play particle effects and an end card, and a hand picture can follow the finger. It changes nothing in
// the game; it is a developer aid, so it listens only while the scene is being tested.
#pragma once

#include <string>
#include <vector>

#include "platform/animation/Effects.h"
#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"
#include "platform/ui/Image.h"

namespace camp {

class InputManager;

class RecordingController : public Component {
public:
    enum class HandTutorial { AlwaysVisible = 0, OnClick = 1, NotVisible = 2 };

    // Hiding
    std::vector<Ref<GameObject>> gameobjectsToHide;
    float hideTimer = 0;  // game seconds before objects shown by the show key hide again
    std::string hidingButton;
    std::string showHidingButton;
    // Camera shot
    Ref<GameObject> cameraTransform;  // empty: the main camera's
    vec3 cameraPositionTarget{0, 0, 0};
    vec3 cameraRotationTarget{0, 0, 0};
    float cameraTransitionTimer = 0;
    std::string cameraTransitionButton;
    // Hand
    bool isHandUsed = false;
    HandTutorial getHandTutorial = HandTutorial::AlwaysVisible;
    Ref<Image> handImage;
    float handScaling = 1;
    // End card
    Ref<Image> endImage;
    float endTimer = 0;  // each half of the card's grow-and-shrink
    std::string endButton;
    // Particles
    std::string particleSystemButton1, particleSystemButton2, particleSystemButton3;
    Ref<ParticleEffect> particleSystem1, particleSystem2, particleSystem3;

    Ref<InputManager> Im;  // found on creation

    void HideHiddenItems();
    void ShowHiddenItems();

    static void Describe(Fields<RecordingController>& f);

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;

private:
    void MoveHand();
};

}  // namespace camp
