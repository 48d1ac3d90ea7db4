// The camera rig, the map camera and idle object animation.
#include "core/GameFixture.h"
#include "player/PlayerController.h"
#include "presentation/CameraHolder.h"
#include "presentation/MapController.h"
#include "presentation/ObjectAnimation.h"
#include "platform/scene/Screen.h"

namespace camp::test {
namespace {

class CameraTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        engine->fixedFrameTime = 0.02f;
        engine->LoadSceneNow("Movement");
        engine->RunFrames(2);
        rig = CameraHolder::instance;
        cam = &rig->mainCamera->transform();
    }
    void PlacePlayer(vec3 p) {
        PlayerController::instance->Body()->useGravity = false;
        PlayerController::instance->transform().SetPosition(p);
    }
    CameraHolder* rig = nullptr;
    Transform* cam = nullptr;
};

TEST_F(CameraTest, TheHolderClampsItsOwnPositionBeforeEachMove) {
    PlacePlayer({15, 0.02f, 0});  // 10 beyond the x bound of 5
    engine->RunFrames(300);
    EXPECT_NEAR(rig->transform().position().x, 6, 1e-3);  // rests t × 10 = 1 past the bound
    rig->followingSmoothTime = 1;
    engine->RunFrames(1);
    EXPECT_NEAR(rig->transform().position().x, 15, 1e-3);  // a full step ignores the bounds
    rig->isFollowing = false;
    PlacePlayer({-3, 0.02f, 0});
    engine->RunFrames(5);
    EXPECT_NEAR(rig->transform().position().x, 15, 1e-3);
}

TEST_F(CameraTest, TheCameraEasesTheShortWayTowardItsStep) {
    CameraTransformStates& s = rig->exploringTransformState;
    cam->SetLocalEulerAngles({0, 350, 0});
    s.rotationSteps[0] = {0, 10, 0};
    s.positionSteps[0] = cam->localPosition() + vec3(10, 0, 0);
    float fov = rig->mainCamera->fieldOfView;
    s.fieldOfViewSteps[0] = fov + 10;
    vec3 before = cam->localPosition();
    engine->RunFrames(1);  // rate 5 at 0.02 s: a tenth of the way
    EXPECT_NEAR(cam->localEulerAngles().y, 352, 1e-2);
    EXPECT_NEAR(cam->localPosition().x - before.x, 1, 1e-4);
    EXPECT_NEAR(rig->mainCamera->fieldOfView, fov + 1, 1e-4);
    // The invaded state's rate of 50 jumps straight onto its step.
    GameManager::instance->playingState = PlayingState::Invaded;
    engine->RunFrames(1);
    EXPECT_NEAR(cam->localPosition().y, 20, 1e-4);
    EXPECT_NEAR(rig->mainCamera->fieldOfView, 70, 1e-4);
}

TEST_F(CameraTest, TheInvadedFramingWidensWithTheOpenCampsAndComesInAsFarAsTheDoorsAllow) {
    CameraTransformStates& s = rig->invadedTransformState;
    s.positionSteps = {{0, 20, 0}, {0, 30, 0}};
    s.rotationSteps = {{50, 0, 0}, {50, 0, 0}};
    s.fieldOfViewSteps = {45, 45};
    s.smoothTimes = {50, 50};
    struct Case {
        int openCamps, step;
    };
    for (Case c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{5, 1}}) {
        rig->FrameInvasion(c.openCamps, 0);
        EXPECT_EQ(s.stepCount, c.step) << c.openCamps << " open";
        EXPECT_EQ(rig->InvadedScale(1560, 720), 1);  // no doors to fit: the step as it stands
    }
    // Upright the doors need all of the step; sideways the camera comes in until they just fit, but
    // never nearer than the exploring framing.
    rig->FrameInvasion(2, 15);
    EXPECT_EQ(rig->InvadedScale(720, 1560), 1);
    float sideways = rig->InvadedScale(1560, 720);
    EXPECT_NEAR(30 * sideways * std::tan(glm::radians(22.5f)) * 1560 / 720, 15 * 1.15f, 1e-3);
    rig->FrameInvasion(2, 1);
    float nearest = 30;
    for (const vec3& p : rig->exploringTransformState.positionSteps) nearest = std::min(nearest, glm::length(p));
    EXPECT_NEAR(rig->InvadedScale(1560, 720), nearest / 30, 1e-5);
    // Sideways the field of view is the step's own: the survivor keeps its share of the screen's height.
    rig->FrameInvasion(2, 0);
    Screen::SetSize(1560, 720);
    GameManager::instance->playingState = PlayingState::Invaded;
    engine->RunFrames(1);
    EXPECT_NEAR(cam->localPosition().y, 30, 1e-4);
    EXPECT_NEAR(rig->mainCamera->fieldOfView, 45, 1e-4);
}

TEST_F(CameraTest, TheMapCameraFollowsWithinItsBounds) {
    GameObject* map = engine->scene().Find("Map Camera");
    PlacePlayer({3, 2, -4});
    engine->RunFrames(1);
    vec3 p = map->transform.position();
    EXPECT_NEAR(p.x, 3, 1e-4);
    EXPECT_NEAR(p.y, PlayerController::instance->transform().position().y + 50, 1e-4);
    EXPECT_NEAR(p.z, -4, 1e-4);
    PlacePlayer({50, 7, -50});
    engine->RunFrames(1);
    p = map->transform.position();
    EXPECT_NEAR(p.x, 10, 1e-4);                                                         // held at the bounds
    EXPECT_NEAR(p.y, PlayerController::instance->transform().position().y + 50, 1e-4);  // y is never bound
    EXPECT_NEAR(p.z, -10, 1e-4);
}

TEST(ObjectAnimationTest, BobsInATriangleWaveAndSpinsInGameTime) {
    Engine engine(CAMP_FIXTURES_DIR "/game");
    engine.fixedFrameTime = 0.05f;
    GameObject* o = engine.scene().CreateObject("Crate");
    o->SetActive(false);
    auto* a = o->AddComponent<ObjectAnimation>();
    a->isMoving = true;
    a->isMovingY = true;
    a->movingSpeed = 1;
    a->movingLengthY = 0.5f;
    a->isRotating = true;
    a->roatatingSpeed = 90;
    a->rotatingDirection = {0, 1, 0};
    o->SetActive(true);
    auto yAt = [&](double t) {
        while (engine.time().timeSinceLevelLoad < t - 1e-6) engine.RunFrames(1);
        return o->transform.localPosition().y;
    };
    EXPECT_NEAR(yAt(0.5), 0, 1e-4);
    EXPECT_NEAR(yAt(1.0), 0.5f, 1e-4);
    EXPECT_NEAR(yAt(1.5), 0, 1e-4);
    EXPECT_NEAR(yAt(2.0), -0.5f, 1e-4);
    EXPECT_NEAR(o->transform.localEulerAngles().y, 180, 0.01);  // 2 s at 90 degrees a second
    // Game time stopped: neither bob nor spin.
    Time::SetTimeScale(0);
    vec3 pos = o->transform.localPosition();
    quat rot = o->transform.localRotation();
    engine.RunFrames(10);
    EXPECT_EQ(o->transform.localPosition(), pos);
    EXPECT_TRUE(math::NearlyEqual(o->transform.localRotation(), rot, 1e-7f));
    Time::SetTimeScale(1);
}

}  // namespace
}  // namespace camp::test
