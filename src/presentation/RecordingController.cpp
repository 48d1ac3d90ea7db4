/*
 * Turns key presses into staging actions: hiding and showing listed objects, tweening the camera,
 * scaling an end card in and out and playing particle effects. OnCreate and OnStart look up the
 * input manager and a default camera, then OnFrame polls the keys and, if the hand is in use, lets
 * MoveHand place the hand picture. The tweens and the delayed hiding run on by themselves after
 * the key press that started them.
 */
#include "presentation/RecordingController.h"

#include "core/GameManager.h"
#include "platform/animation/Tween.h"
#include "platform/input/Input.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Scene.h"
#include "platform/ui/RectTransform.h"
#include "player/InputManager.h"

namespace camp {

void RecordingController::Describe(Fields<RecordingController>& f) {
    using R = RecordingController;
    f("gameobjectsToHide", &R::gameobjectsToHide)("hideTimer", &R::hideTimer)(
        "hidingButton", &R::hidingButton)("showHidingButton", &R::showHidingButton);
    f("cameraTransform", &R::cameraTransform)("cameraPositionTarget", &R::cameraPositionTarget)(
        "cameraRotationTarget", &R::cameraRotationTarget)("cameraTransitionTimer", &R::cameraTransitionTimer)(
        "cameraTransitionButton", &R::cameraTransitionButton);
    f("isHandUsed", &R::isHandUsed)("getHandTutorial", &R::getHandTutorial)("handImage", &R::handImage)(
        "handScaling", &R::handScaling);
    f("endImage", &R::endImage)("endTimer", &R::endTimer)("endButton", &R::endButton);
    f("particleSystemButton1", &R::particleSystemButton1)("particleSystemButton2", &R::particleSystemButton2)(
        "particleSystemButton3", &R::particleSystemButton3);
    f("particleSystem1", &R::particleSystem1)("particleSystem2", &R::particleSystem2)("particleSystem3",
                                                                                      &R::particleSystem3);
}

void RecordingController::OnCreate() {
    // May find nothing; MoveHand then sees no finger phase at all.
    Im = gameObject().scene().FindObjectOfType<InputManager>();
}

void RecordingController::OnStart() {
    // An object set in the scene wins. The main camera is looked up just this once, so a later
    // change of main camera is not followed.
    if (!cameraTransform)
        if (Camera* main = Camera::main()) cameraTransform = &main->gameObject();
}

namespace {
// The footage must show the game as it plays: a part of the interface is only left out of the picture
// (switched off, the HUD would take the stick with it and the survivor could not be steered), while a
// world object is switched off and on.
void SetShown(GameObject& o, bool shown) {
    if (RectTransform* rt = o.GetComponent<RectTransform>())
        rt->drawn = shown;
    else
        o.SetActive(shown);
}
}  // namespace

void RecordingController::HideHiddenItems() {
    for (auto& o : gameobjectsToHide)
        if (o) SetShown(*o, false);
}

void RecordingController::ShowHiddenItems() {
    for (auto& o : gameobjectsToHide)
        if (o) SetShown(*o, true);
    // Showing is temporary: the same list is hidden again after hideTimer, with no second key
    // press.
    Invoke(&RecordingController::HideHiddenItems, hideTimer);
}

void RecordingController::OnFrame() {
    // This gate covers the hand as well as the keys, so outside testing the hand picture stays as
    // the scene left it.
    if (!GameManager::instance || !GameManager::instance->isTesting) return;
    const Input& in = Input::Current();
    // A button left without a key name counts as never pressed, and the input is not asked about
    // an empty name.
    auto pressed = [&](const std::string& key) { return !key.empty() && in.GetKeyDown(key); };
    if (pressed(hidingButton)) HideHiddenItems();
    if (pressed(showHidingButton)) ShowHiddenItems();
    if (pressed(endButton) && endImage) {
        Transform& card = endImage->transform();
        // The two scalings run one after the other, so an endTimer of 2 grows the card for 2
        // seconds and shrinks it for 2 more. It ends at scale 0, ready for the next press.
        Tweens::NewSequence()
            .Append(Tweens::Scale(card, 1, endTimer))
            .Append(Tweens::Scale(card, 0, endTimer));
    }
    if (pressed(cameraTransitionButton) && cameraTransform) {
        Transform& cam = cameraTransform->transform;
        // Both targets are local to the camera's parent, not world values; the move and the turn
        // share one duration and run together.
        Tweens::LocalMove(cam, cameraPositionTarget, cameraTransitionTimer);
        Tweens::LocalRotate(cam, cameraRotationTarget, cameraTransitionTimer);
    }
    const std::string* keys[] = {&particleSystemButton1, &particleSystemButton2, &particleSystemButton3};
    // Keys and effects are paired by index, so both lists must keep the same order.
    Ref<ParticleEffect>* effects[] = {&particleSystem1, &particleSystem2, &particleSystem3};
    for (int i = 0; i < 3; ++i)
        if (pressed(*keys[i]) && *effects[i]) (*effects[i])->Play();
    if (isHandUsed) MoveHand();
}

void RecordingController::MoveHand() {
    if (!handImage) return;
    GameObject& hand = handImage->gameObject();
    RectTransform* rect = hand.GetComponent<RectTransform>();
    switch (getHandTutorial) {
        case HandTutorial::AlwaysVisible: {
            // Without an input manager the phase is None: the hand still follows the pointer but
            // does not change size.
            TouchPhase phase = Im ? Im->GetFingerPhase(0, false) : TouchPhase::None;
            if (phase == TouchPhase::Began)
                Tweens::Scale(hand.transform, handScaling, 0.1f);
            else if (phase == TouchPhase::Ended)
                Tweens::Scale(hand.transform, 1, 0.1f);
            // Runs in each phase, so the hand tracks the pointer even when nothing is pressed.
            if (rect) rect->SetPosition(vec3(Input::Current().pointerPosition(), 0));
            break;
        }
        case HandTutorial::OnClick: {
            TouchPhase phase = Im ? Im->GetFingerPhase(0, false) : TouchPhase::None;
            // Uses Im unchecked: call it only in a phase other than None, which can come only from
            // an existing input manager.
            auto place = [&] {
                if (rect)
                    rect->SetPosition(vec3(Im->GetActiveFingerCurrentTouchProperty(0).screenPosition, 0));
            };
            if (phase == TouchPhase::Began) {
                // Placed before it is switched on, so the hand does not appear where the last
                // touch ended.
                place();
                hand.SetActive(true);
            } else if (phase == TouchPhase::Moved || phase == TouchPhase::Stationary) {
                place();
            } else if (phase == TouchPhase::Ended) {
                hand.SetActive(false);
            }
            break;
        }
        case HandTutorial::NotVisible:
            hand.SetActive(false);
            break;
    }
}

}  // namespace camp
