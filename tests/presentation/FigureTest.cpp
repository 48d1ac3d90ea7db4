// Procedural figures: the parts they are built of and the box that holds them, the reach of an arm, steps
// that keep pace with the ground at any frame rate, the attack's wind-up and strike, and a fall that stays
// down until the owner is switched off.
#include "presentation/Figure.h"
#include "presentation/ShotEffects.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/GameComponents.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Engine.h"
#include "zombies/ZombieController.h"

namespace camp {
namespace {

class FigureTest : public ::testing::Test {
protected:
    FigureTest() {
        RegisterGameComponents();
        owner = engine.scene().CreateObject("Zombie");
        model = engine.scene().CreateObject("Model", &owner->transform);
        animator = model->AddComponent<Animator>();
        figure = model->AddComponent<Figure>();
    }
    // The rig's up axis in the world: (0, 1, 0) standing, flat when lying.
    vec3 RigUp() const { return glm::normalize(vec3(figure->JointToWorld(0)[1])); }

    Engine engine{CAMP_FIXTURES_DIR "/levels"};
    GameObject* owner = nullptr;
    GameObject* model = nullptr;
    Animator* animator = nullptr;
    Figure* figure = nullptr;
};

TEST_F(FigureTest, IsOneDrawnEntryOfJointedPartsThatACopyLaysOutAgain) {
    const size_t objects = engine.scene().objects().size(), shown = engine.scene().meshes().shown();
    const size_t parts = figure->parts().size();
    EXPECT_GE(parts, 14u);  // pelvis, torso, head, two arms of three parts, two legs of three parts
    for (const MeshGroup::Part& p : figure->parts()) EXPECT_LT(p.frame, Figure::kJoints);
    EXPECT_EQ(model->transform.childCount(), 0);

    GameObject* copy = engine.scene().Instantiate(*model);
    EXPECT_EQ(copy->GetComponent<Figure>()->parts().size(), parts);
    EXPECT_EQ(engine.scene().objects().size(), objects + 1);  // the copy alone: no part objects
    EXPECT_EQ(engine.scene().meshes().shown(), shown + 1);
}

// Every corner of every part, in poses that reach furthest (arms overhead, a throw along the ground),
// stays inside the box the mesh index culls the figure by.
TEST_F(FigureTest, EveryPoseStaysInsideTheFiguresBox) {
    figure->deathThrow = 2;
    figure->reach = 80;
    GameObject* built = engine.scene().Instantiate(*model, &owner->transform);  // laid out with the throw
    Figure* f = built->GetComponent<Figure>();
    Animator* a = built->GetComponent<Animator>();
    int checked = 0;
    auto check = [&](const char* when) {
        glm::mat4 frames[Figure::kJoints];
        f->WorldFrames(glm::mat4(1), frames);  // in the figure's own space
        const vec3 lo = f->boundsCenter() - f->boundsHalf(), hi = f->boundsCenter() + f->boundsHalf();
        for (const MeshGroup::Part& p : f->parts())
            for (int corner = 0; corner < 8; ++corner) {
                vec3 c = p.center +
                         p.size * 0.5f * vec3(corner & 1 ? 1 : -1, corner & 2 ? 1 : -1, corner & 4 ? 1 : -1);
                vec3 at = vec3(frames[p.frame] * vec4(c, 1));
                EXPECT_TRUE(glm::all(glm::greaterThanEqual(at, lo)) && glm::all(glm::lessThanEqual(at, hi)))
                    << when << ": " << at.x << " " << at.y << " " << at.z;
                ++checked;
            }
    };
    engine.RunFrames(1);
    check("standing");
    a->SetTrigger("attack");
    engine.RunFor(FigureClips::windUp - 0.02f);
    check("arms raised");
    for (int i = 0; i < 30; ++i) {
        owner->transform.SetPosition(owner->transform.position() + vec3(0, 0, 0.05f));
        engine.RunFrames(1);
    }
    check("walking");
    f->KnockBack({1, 0, 1});
    a->SetTrigger("die");
    engine.RunFor(3);
    ASSERT_TRUE(f->isDown());
    check("thrown and lying");
    EXPECT_GT(checked, 0);
}

TEST(FigureReach, TheHandLandsOnEveryTargetWithinReachAndPointsAtOneBeyondIt) {
    const float upper = 0.3f, lower = 0.3f;
    struct Case {
        vec3 target;
        bool reachable;
    } cases[] = {
        {{0.03f, -0.25f, 0.4f}, true}, {{0, -0.55f, 0.1f}, true}, {{-0.2f, 0.1f, 0.3f}, true},
        {{0.1f, 0.05f, 0.08f}, true},  {{0, 0, 1.5f}, false},
    };
    for (const Case& c : cases) {
        quat shoulder, elbow;
        ReachArm(c.target, vec3(0.7f, -1, -0.3f), upper, lower, shoulder, elbow);
        vec3 elbowAt = shoulder * vec3(0, -upper, 0);
        vec3 hand = elbowAt + shoulder * (elbow * vec3(0, -lower, 0));
        if (c.reachable)
            EXPECT_LT(glm::length(hand - c.target), 0.01f)
                << c.target.x << " " << c.target.y << " " << c.target.z;
        else
            EXPECT_GT(glm::dot(glm::normalize(hand), glm::normalize(c.target)), 0.999f);
    }
}

TEST_F(FigureTest, StepsFollowTheGroundCoveredAtAnyFrameRate) {
    float phases[3];
    const float rates[3] = {30, 60, 144};
    for (int i = 0; i < 3; ++i) {
        Engine e{CAMP_FIXTURES_DIR "/levels"};
        e.fixedFrameTime = 1 / rates[i];
        GameObject* walker = e.scene().CreateObject("Walker");
        walker->AddComponent<Animator>();
        Figure* f = walker->AddComponent<Figure>();
        f->stride = 1.6f;
        e.RunFrames(1);
        // 2.4 m at 1.2 m/s: one and a half walk cycles.
        int frames = static_cast<int>(std::lround(2.0 * rates[i]));
        for (int k = 0; k < frames; ++k) {
            walker->transform.SetPosition(walker->transform.position() + vec3(0, 0, 1.2f / rates[i]));
            e.RunFrames(1);
        }
        phases[i] = f->state().gaitPhase;
        EXPECT_NEAR(f->state().speed, 1.2f, 0.05f) << rates[i] << " fps";
        EXPECT_NEAR(f->state().direction.y, 1, 0.01f);
    }
    EXPECT_NEAR(phases[0], 3.14159f, 0.05f);  // 1.5 cycles: half-way through the second
    EXPECT_NEAR(phases[1], phases[0], 0.05f);
    EXPECT_NEAR(phases[2], phases[0], 0.05f);
}

TEST_F(FigureTest, AnAttackRaisesTheArmsThroughTheWindUpAndBringsThemDownOnTheStrike) {
    engine.RunFrames(1);
    animator->SetTrigger("attack");
    auto handHeight = [&] {
        // The lowest point of the right arm, the hand, in the model's frame.
        return model->transform.InverseTransformPoint(vec3(figure->JointToWorld(6) * vec4(0, -0.3f, 0, 1))).y;
    };
    const float rest = handHeight();
    engine.RunFor(FigureClips::windUp - 0.02f);
    const float raised = handHeight();
    engine.RunFor(FigureClips::strike);
    const float struck = handHeight();
    engine.RunFor(2);
    EXPECT_GT(raised, 1.8f);  // overhead
    EXPECT_LT(struck, raised - 0.5f);
    EXPECT_NEAR(handHeight(), rest, 0.05f);  // back to the walk once the clip is over
}

TEST_F(FigureTest, AFallStaysDownWhileOnlyTheModelIsHiddenAndEndsWhenTheOwnerIsSwitchedOff) {
    engine.RunFrames(1);
    EXPECT_GT(RigUp().y, 0.99f);
    animator->SetTrigger("die");
    engine.RunFor(FigureClips::fall / 2);
    EXPECT_GT(RigUp().y, 0.3f);  // still falling
    engine.RunFor(3);
    EXPECT_LT(std::abs(RigUp().y), 0.01f);
    EXPECT_TRUE(figure->isDown());

    // Out of sight and back: still lying there.
    model->SetActive(false);
    engine.RunFrames(2);
    model->SetActive(true);
    engine.RunFrames(1);
    EXPECT_LT(std::abs(RigUp().y), 0.01f);

    // The owner switched off (a zombie disabled after death) comes back on its feet.
    owner->SetActive(false);
    engine.RunFrames(1);
    owner->SetActive(true);
    engine.RunFrames(1);
    EXPECT_FALSE(figure->isDown());
    EXPECT_GT(RigUp().y, 0.99f);
}

TEST_F(FigureTest, AZombieFigureIsPosedTheLessOftenTheLessItCanBeSeen) {
    owner->AddComponent<ZombieController>();
    GameObject* eye = engine.scene().CreateObject("Camera");  // at the origin, looking along +z
    eye->SetTag("MainCamera");
    eye->AddComponent<Camera>();
    double lag = 0;  // the engine's clock ahead of the figure's, which starts with it
    // Frames of `frames` in which the figure was posed (a figure standing still still breathes, so a
    // kept pose falls behind): a pose, when it comes, is that of the state of its moment, caught up
    // over the frames it waited through.
    auto posed = [&](int frames, vec3 step = vec3(0)) {
        int n = 0;
        for (int i = 0; i < frames; ++i) {
            const FigurePose before = figure->pose();
            owner->transform.SetPosition(owner->transform.position() + step);
            engine.RunFrames(1);
            const FigurePose now = ComputeFigurePose(figure->build(), figure->state()), &p = figure->pose();
            auto same = [](const FigurePose& a, const FigurePose& b) {
                bool s = a.rootOffset == b.rootOffset && a.rootRotation == b.rootRotation && a.torso == b.torso &&
                         a.head == b.head;
                for (int side = 0; side < 2; ++side)
                    s = s && a.shoulder[side] == b.shoulder[side] && a.elbow[side] == b.elbow[side] &&
                        a.hip[side] == b.hip[side] && a.knee[side] == b.knee[side];
                return s;
            };
            if (same(before, p)) continue;
            ++n;
            EXPECT_TRUE(same(now, p));
            EXPECT_NEAR(figure->state().time + lag, engine.time().time, 1e-4);
        }
        return n;
    };
    owner->transform.SetPosition({0, 0, 10});
    engine.RunFrames(2);
    lag = engine.time().time - figure->state().time;
    EXPECT_EQ(posed(8), 8);  // on screen and near: every frame
    owner->transform.SetPosition({0, 0, -10});
    EXPECT_EQ(posed(8), 0);                 // behind the camera and standing: the last pose is kept
    EXPECT_EQ(posed(8, {0.05f, 0, 0}), 2);  // behind the camera and walking: every fourth frame
    // Put back in view, it is posed on its next own frame (it walks into view through a margin that
    // takes longer than that to cross), and from then on every frame.
    owner->transform.SetPosition({0, 0, 10});
    EXPECT_GE(posed(4), 1);
    EXPECT_EQ(posed(4), 4);
}

TEST_F(FigureTest, AHitFlashOnTheOwnerMakesTheFigureFlinchForAMoment) {
    auto* flash = owner->AddComponent<FeedbackPlayer>();
    flash->kind = FeedbackKind::HitFlash;
    GameObject* other = engine.scene().CreateObject("Other Model", &owner->transform);
    other->AddComponent<Animator>();
    Figure* flinching = other->AddComponent<Figure>();
    engine.RunFrames(1);
    quat still = flinching->pose().torso;
    flash->PlayFeedbacks();
    engine.RunFor(FigureClips::flinch / 2);
    EXPECT_FALSE(math::NearlyEqual(flinching->pose().torso, still, 0.002f));
    engine.RunFor(FigureClips::flinch * 2);
    EXPECT_LT(flinching->state().flinchTime, 0);
}

}  // namespace
}  // namespace camp

namespace camp {
namespace {

TEST(ShotEffectsTest, TheTracerRunsFromTheMuzzleToTheHitPointAndBothGoOutOnTime) {
    RegisterGameComponents();
    Engine engine{CAMP_FIXTURES_DIR "/levels"};
    Scene& scene = engine.scene();
    GameObject* gun = scene.CreateObject("Gun");
    gun->transform.SetPosition({1, 1, 1});
    gun->transform.SetRotation(math::FromEuler({0, 30, 0}));
    GameObject* flash = scene.CreateObject("Flash", &gun->transform);
    flash->transform.SetLocalPosition({0, 0, 0.4f});
    flash->SetActive(false);
    GameObject* tracer = scene.CreateObject("Tracer", &gun->transform);
    tracer->SetActive(false);
    auto* shot = gun->AddComponent<ShotEffects>();
    shot->flash = flash;
    shot->tracer = tracer;
    engine.RunFrames(1);

    const vec3 hit(4, 1.5f, 6);
    shot->Play(hit);
    EXPECT_TRUE(flash->activeSelf());
    ASSERT_TRUE(tracer->activeSelf());
    vec3 start = tracer->transform.TransformPoint({0, 0, -0.5f});
    vec3 end = tracer->transform.TransformPoint({0, 0, 0.5f});
    EXPECT_LT(glm::length(start - flash->transform.position()), 1e-3f);
    EXPECT_LT(glm::length(end - hit), 1e-3f);

    engine.RunFor(0.06);
    EXPECT_FALSE(flash->activeSelf());
    EXPECT_TRUE(tracer->activeSelf());
    engine.RunFor(0.04);
    EXPECT_FALSE(tracer->activeSelf());
}

}  // namespace
}  // namespace camp
