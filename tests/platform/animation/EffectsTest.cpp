// Particle effects and feedback players as the renderer sees them through the frame's draw lists: emission
// and lifetimes, the game clock, the seed, and feedbacks that end exactly where they began.
#include "platform/animation/Effects.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/scene/Engine.h"

namespace camp {
namespace {

class EffectsTest : public ::testing::Test {
protected:
    EffectsTest() { engine.fixedFrameTime = 0.125f; }  // exact in binary, so births and deaths land on frames

    ParticleEffect* AddEffect(const char* name, vec3 at = {0, 0, 0}) {
        GameObject* o = engine.scene().CreateObject(name);
        o->transform.SetPosition(at);
        auto* e = o->AddComponent<ParticleEffect>();
        e->rate = 0;
        e->lifetime = 0.5f;
        return e;
    }
    FeedbackPlayer* AddFeedback(FeedbackKind kind, float duration, float strength) {
        auto* f = engine.scene().CreateObject("feedback")->AddComponent<FeedbackPlayer>();
        f->kind = kind;
        f->duration = duration;
        f->strength = strength;
        return f;
    }
    FrameDrawLists Draw() {
        FrameDrawLists lists;
        BuildEffectsDrawLists(engine.scene(), lists);
        return lists;
    }

    Engine engine{CAMP_FIXTURES_DIR "/levels"};
};

TEST_F(EffectsTest, BurstEmitsItsCountFallsFadesAndDiesAfterItsLifetime) {
    ParticleEffect* e = AddEffect("blood", {1, 2, 3});
    e->burst = 12;
    e->duration = 0.1f;
    e->speed = 4;
    e->gravity = 8;
    e->spread = 0;  // straight up, so the path is known
    e->shrink = true;
    e->destroyWhenDone = true;
    e->color = {1, 0, 0, 0.8f};

    engine.RunFrames(2);  // born at the end of the first frame, an eighth of a second old now
    FrameDrawLists lists = Draw();
    ASSERT_EQ(lists.billboards.size(), 12u);
    for (const Billboard& b : lists.billboards) {
        EXPECT_NEAR(b.position.x, 1, 1e-5f);
        EXPECT_NEAR(b.position.y, 2 + 4 * 0.125f - 0.5f * 8 * 0.125f * 0.125f, 1e-5f);
        EXPECT_NEAR(b.position.z, 3, 1e-5f);
        EXPECT_FLOAT_EQ(b.color.w, 0.8f * 0.75f);
        EXPECT_FLOAT_EQ(b.size, e->size * 0.75f);
    }
    EXPECT_FALSE(e->isPlaying());  // the emission window has passed; the particles live on

    engine.RunFrames(3);  // 0.5 s old: gone, and the one-shot removes its object
    EXPECT_TRUE(Draw().billboards.empty());
    EXPECT_EQ(engine.scene().Find("blood"), nullptr);
}

TEST_F(EffectsTest, ALoopEmitsUntilStoppedWhileAOneShotEndsWithItsDuration) {
    ParticleEffect* looping = AddEffect("heal");
    ParticleEffect* once = AddEffect("muzzle");
    for (ParticleEffect* e : {looping, once}) {
        e->rate = 8;  // one per frame
        e->duration = 0.5f;
    }
    looping->loop = true;

    engine.RunFor(2);
    EXPECT_TRUE(looping->isPlaying());
    EXPECT_EQ(looping->particleCount(), 4);  // a lifetime's worth of one per eighth of a second
    EXPECT_FALSE(once->isPlaying());
    EXPECT_EQ(once->particleCount(), 0);
    EXPECT_NE(engine.scene().Find("muzzle"), nullptr);  // kept: destroyWhenDone is off

    looping->Stop();
    engine.RunFrames(1);
    EXPECT_FALSE(looping->isPlaying());
    EXPECT_EQ(looping->particleCount(), 3);  // no new ones; the old ones finish
    engine.RunFor(0.5);
    EXPECT_EQ(looping->particleCount(), 0);

    // Playing again starts a fresh burst even though the last play has ended.
    once->burst = 5;
    once->rate = 0;
    once->Play();
    engine.RunFrames(1);
    EXPECT_EQ(once->particleCount(), 5);
}

std::vector<vec3> SprayPositions(std::uint64_t seed) {
    Engine engine{CAMP_FIXTURES_DIR "/levels", seed};
    engine.fixedFrameTime = 0.125f;
    auto* e = engine.scene().CreateObject("spray")->AddComponent<ParticleEffect>();
    e->shape = ParticleShape::Sphere;
    e->burst = 6;
    e->rate = 8;
    e->speedVariation = 0.5f;
    engine.RunFrames(3);
    FrameDrawLists lists;
    BuildEffectsDrawLists(engine.scene(), lists);
    std::vector<vec3> out;
    for (const Billboard& b : lists.billboards) out.push_back(b.position);
    return out;
}

TEST(EffectsSeedTest, TheSameSeedGivesTheSameParticles) {
    std::vector<vec3> first = SprayPositions(7);
    ASSERT_EQ(first.size(), 9u);
    EXPECT_EQ(SprayPositions(7), first);
    EXPECT_NE(SprayPositions(8), first);
}

TEST_F(EffectsTest, TimeScaleZeroFreezesParticlesAndFeedbacks) {
    ParticleEffect* e = AddEffect("heal");
    e->loop = true;
    e->rate = 8;
    e->speed = 3;
    e->gravity = 2;
    FeedbackPlayer* shake = AddFeedback(FeedbackKind::CameraShake, 1, 0.3f);
    FeedbackPlayer* pulse = AddFeedback(FeedbackKind::ScreenPulse, 1, 0.5f);
    engine.RunFrames(2);
    shake->PlayFeedbacks();
    pulse->PlayFeedbacks();
    engine.RunFrames(2);

    Time::SetTimeScale(0);
    FrameDrawLists before = Draw();
    engine.RunFrames(10);
    FrameDrawLists after = Draw();
    ASSERT_EQ(after.billboards.size(), before.billboards.size());
    for (size_t i = 0; i < before.billboards.size(); ++i) {
        EXPECT_EQ(after.billboards[i].position, before.billboards[i].position);
        EXPECT_EQ(after.billboards[i].color, before.billboards[i].color);
    }
    EXPECT_EQ(after.cameraShakeOffset, before.cameraShakeOffset);
    EXPECT_NE(after.cameraShakeOffset, vec3(0, 0, 0));
    EXPECT_EQ(after.screenPulse, before.screenPulse);
    EXPECT_TRUE(shake->isActive());
}

TEST_F(EffectsTest, ACameraShakeStaysWithinItsStrengthAndEndsAtExactlyZero) {
    GameObject* camera = engine.scene().CreateObject("camera");
    camera->transform.SetPosition({0, 10, -5});
    camera->transform.SetEulerAngles({40, 30, 0});
    FeedbackPlayer* shake = AddFeedback(FeedbackKind::CameraShake, 0.5f, 0.3f);
    shake->target = camera;
    shake->PlayFeedbacks();

    bool moved = false;
    for (int frame = 0; frame < 3; ++frame) {
        engine.RunFrames(1);
        vec3 offset = Draw().cameraShakeOffset;
        moved = moved || glm::length(offset) > 0.01f;
        EXPECT_LE(glm::length(offset), 0.3f * 1.4143f);  // both axes at full swing at most
        // In the camera's own screen plane, so it never pushes the view forward or back.
        EXPECT_NEAR(glm::dot(offset, camera->transform.forward()), 0, 1e-5f);
    }
    EXPECT_TRUE(moved);

    engine.RunFrames(1);  // 0.5 s: the end
    EXPECT_EQ(Draw().cameraShakeOffset, vec3(0, 0, 0));
    EXPECT_FALSE(shake->isActive());
    EXPECT_EQ(camera->transform.position(), vec3(0, 10, -5));  // game logic never sees a moved camera
}

TEST_F(EffectsTest, APulseRisesToItsStrengthFallsToZeroAndTheStrongestWins) {
    FeedbackPlayer* red = AddFeedback(FeedbackKind::ScreenPulse, 1, 0.6f);
    FeedbackPlayer* faint = AddFeedback(FeedbackKind::ScreenPulse, 1, 0.2f);
    faint->color = {0, 0, 1, 1};
    red->PlayFeedbacks();
    faint->PlayFeedbacks();

    std::vector<float> alphas;
    for (int frame = 0; frame < 8; ++frame) {
        engine.RunFrames(1);
        vec4 pulse = Draw().screenPulse;
        if (pulse.w > 0) {
            EXPECT_EQ(vec3(pulse), vec3(1, 0, 0));
        }
        alphas.push_back(pulse.w);
    }
    EXPECT_NEAR(alphas[3], 0.6f, 1e-5f);  // halfway
    for (int i = 0; i < 3; ++i) EXPECT_LT(alphas[i], alphas[i + 1]);
    for (int i = 3; i < 6; ++i) EXPECT_GT(alphas[i], alphas[i + 1]);
    EXPECT_EQ(alphas[7], 0);  // 1 s: over
}

TEST_F(EffectsTest, AHitFlashShowsOnTheModelAndItsPartsFadesAndCountsPlays) {
    GameObject* zombie = engine.scene().CreateObject("zombie");
    GameObject* body = engine.scene().CreateObject("body", &zombie->transform);
    GameObject* other = engine.scene().CreateObject("other");
    FeedbackPlayer* flash = AddFeedback(FeedbackKind::HitFlash, 0.5f, 0.8f);
    flash->target = zombie;
    flash->color = {1, 1, 1, 1};

    EXPECT_EQ(FeedbackPlayer::FlashOf(*body).w, 0);
    for (int i = 0; i < 3; ++i) flash->PlayFeedbacks();
    EXPECT_EQ(flash->timesPlayed(), 3);
    EXPECT_EQ(FeedbackPlayer::FlashOf(*body), vec4(1, 1, 1, 0.8f));
    EXPECT_EQ(FeedbackPlayer::FlashOf(*other).w, 0);

    engine.RunFrames(2);
    EXPECT_FLOAT_EQ(FeedbackPlayer::FlashOf(*zombie).w, 0.4f);
    engine.RunFrames(2);
    EXPECT_EQ(FeedbackPlayer::FlashOf(*zombie).w, 0);

    // A flashing player that goes away takes its flash with it.
    flash->PlayFeedbacks();
    engine.scene().Destroy(&flash->gameObject());
    engine.RunFrames(1);
    EXPECT_EQ(FeedbackPlayer::FlashOf(*body).w, 0);
}

}  // namespace
}  // namespace camp
