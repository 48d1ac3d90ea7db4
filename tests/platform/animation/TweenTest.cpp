// Tweens: landing on the target at the duration, the short way round, the game clock, killing,
// sequences, vanished targets and the rotation shake.
#include "platform/animation/Tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/scene/Engine.h"

namespace camp {
namespace {

// The angle in degrees between two rotations, whichever way each quaternion is signed: q and -q
// are the same rotation, hence the absolute value. Rounding can push the dot product just above 1,
// where acos would return NaN, so it is capped. A quaternion holds half its angle, hence the
// doubling.
float AngleBetween(quat a, quat b) {
    float d = std::min(1.0f, std::abs(glm::dot(glm::normalize(a), glm::normalize(b))));
    return glm::degrees(2 * std::acos(d));
}

class TweenTest : public ::testing::Test {
protected:
    TweenTest() {
        engine.fixedFrameTime = 0.125f;  // exact in binary, so ends fall on known frames
        parent = engine.scene().CreateObject("parent");
        // The parent is moved and turned so that world and local values of the child differ; a
        // tween that mixed the two up would miss its target.
        parent->transform.SetPosition({10, 0, 0});
        parent->transform.SetEulerAngles({0, 90, 0});
        object = engine.scene().CreateObject("object", &parent->transform);
    }
    Engine engine{CAMP_FIXTURES_DIR "/levels"};
    // Declared after engine because it is built from it, and therefore destroyed before it.
    TweenModule tweens{engine};
    GameObject* parent = nullptr;
    GameObject* object = nullptr;
};

TEST_F(TweenTest, EachKindLandsOnItsTargetExactlyAtItsDuration) {
    struct Case {
        const char* name;
        std::function<Tween(Transform&)> make;
        std::function<vec3(Transform&)> read;
        vec3 target;
        vec3 halfway;  // value after half the time
    };
    const vec3 start{0, 0, 0};
    // The halfway values tell the eases apart. Local zero is world x = 10, so the linear Move is
    // at 12 on its way to 14. Out-quad has covered 1 - 0.5 * 0.5 = 0.75 of the way, so 4 becomes
    // 3. In-out-quad is at exactly half, so a scale going from 1 to 3 reads 2.
    const Case cases[] = {
        {"Move, linear",
         [](Transform& t) {
             return Tweens::Move(t, {14, 0, 2}, 1).SetEase(Ease::Linear);
         },
         [](Transform& t) { return t.position(); },
         {14, 0, 2},
         {12, 0, 1}},
        {"LocalMove, out-quad by default",
         [](Transform& t) {
             return Tweens::LocalMove(t, {4, 0, 0}, 1);
         },
         [](Transform& t) { return t.localPosition(); },
         {4, 0, 0},
         {3, 0, 0}},
        {"Scale, in-out-quad",
         [](Transform& t) { return Tweens::Scale(t, 3, 1).SetEase(Ease::InOutQuad); },
         [](Transform& t) { return t.localScale(); },
         {3, 3, 3},
         {2, 2, 2}},
    };
    for (const Case& c : cases) {
        object->transform.SetLocalPosition(start);
        object->transform.SetLocalScale({1, 1, 1});
        int completed = 0;
        Tween tween = c.make(object->transform).OnComplete([&] { ++completed; });
        engine.RunFor(0.5);
        EXPECT_LT(glm::distance(c.read(object->transform), c.halfway), 1e-4f) << c.name;
        // This stops at 0.875 s, one frame short of the end, to show that the tween neither lands
        // early nor lets go early.
        engine.RunFor(0.375);
        EXPECT_GT(glm::distance(c.read(object->transform), c.target), 1e-3f) << c.name;
        EXPECT_TRUE(tween.IsActive()) << c.name;
        engine.RunFor(0.125);
        EXPECT_LT(glm::distance(c.read(object->transform), c.target), 1e-5f) << c.name;
        EXPECT_FALSE(tween.IsActive()) << c.name;
        EXPECT_EQ(completed, 1) << c.name;
        // Running on after the end would expose a callback that fires again.
        engine.RunFor(0.5);
        EXPECT_EQ(completed, 1) << c.name;
    }
}

TEST_F(TweenTest, RotationsTurnTheShortWayOnEachAxis) {
    struct Case {
        const char* name;
        bool local;
        vec3 from, to;
        vec3 quarter;  // Euler angles a quarter of the way, linear
    };
    // Each axis takes the smaller turn. From 350 to 10 is +20, so a quarter of the way is 355. In
    // the last case x goes from 20 to 340 by -40, reaching 10, while y goes from 350 to 30 by +40,
    // reaching 360, which is 0.
    const Case cases[] = {
        {"world, 350 to 10 goes up through 0", false, {0, 350, 0}, {0, 10, 0}, {0, 355, 0}},
        {"world, 10 to 350 goes down", false, {0, 10, 0}, {0, 350, 0}, {0, 5, 0}},
        {"local under a turned parent", true, {0, 350, 0}, {0, 10, 0}, {0, 355, 0}},
        {"two axes at once", true, {20, 350, 0}, {340, 30, 0}, {10, 0, 0}},
    };
    for (const Case& c : cases) {
        Transform& t = object->transform;
        Tween tween;
        if (c.local) {
            t.SetLocalEulerAngles(c.from);
            tween = Tweens::LocalRotate(t, c.to, 1).SetEase(Ease::Linear);
        } else {
            t.SetEulerAngles(c.from);
            tween = Tweens::Rotate(t, c.to, 1).SetEase(Ease::Linear);
        }
        // Rotations are compared as quaternions, since different Euler angles can describe the
        // same turn.
        auto now = [&] { return c.local ? t.localRotation() : t.rotation(); };
        engine.RunFor(0.25);
        EXPECT_LT(AngleBetween(now(), math::FromEuler(c.quarter)), 0.01f) << c.name;
        engine.RunFor(0.75);
        EXPECT_LT(AngleBetween(now(), math::FromEuler(c.to)), 0.01f) << c.name;
        EXPECT_FALSE(tween.IsActive()) << c.name;
    }
}

TEST_F(TweenTest, ATimeScaleOfZeroHoldsThemWhereTheyAre) {
    Tween tween = Tweens::LocalMove(object->transform, {8, 0, 0}, 1).SetEase(Ease::Linear);
    engine.RunFor(0.5);
    engine.time().timeScale = 0;
    engine.RunFor(3);
    EXPECT_EQ(object->transform.localPosition(), vec3(4, 0, 0));
    EXPECT_TRUE(tween.IsActive());
    // At half speed, 0.5 s of frames advances the tween by 0.25 s, from 4 to 6. The last run
    // offers more time than the remaining 0.25 s, and the value must stop at 8.
    engine.time().timeScale = 0.5f;
    engine.RunFor(0.5);
    EXPECT_EQ(object->transform.localPosition(), vec3(6, 0, 0));
    engine.time().timeScale = 1;
    engine.RunFor(0.5);
    EXPECT_EQ(object->transform.localPosition(), vec3(8, 0, 0));
    EXPECT_FALSE(tween.IsActive());
}

TEST_F(TweenTest, KillingStopsInPlaceWithoutCallbacksAndKillAllStopsEverything) {
    GameObject* other = engine.scene().CreateObject("other");
    std::vector<std::string> calls;
    Tween a = Tweens::LocalMove(object->transform, {8, 0, 0}, 1).SetEase(Ease::Linear).OnComplete([&] {
        calls.push_back("a");
    });
    Tween b = Tweens::Scale(other->transform, 2, 1).OnComplete([&] { calls.push_back("b"); });
    Sequence s = Tweens::NewSequence().AppendInterval(0.5f).AppendCallback([&] { calls.push_back("s"); });
    engine.RunFor(0.25);
    // Killed at a quarter of its way to 8, the move must leave x at 2, and its "a" must never
    // appear in calls.
    a.Kill();
    EXPECT_FALSE(a.IsActive());
    engine.RunFor(0.25);
    EXPECT_EQ(object->transform.localPosition(), vec3(2, 0, 0));
    EXPECT_EQ(calls, (std::vector<std::string>{"s"}));
    EXPECT_FALSE(s.IsActive());

    b.Kill(true);  // to the end, with its callback
    EXPECT_EQ(other->transform.localScale(), vec3(2, 2, 2));
    EXPECT_EQ(calls, (std::vector<std::string>{"s", "b"}));

    Tweens::LocalMove(object->transform, {0, 0, 0}, 1);
    Sequence late = Tweens::NewSequence().AppendInterval(1).OnComplete([&] { calls.push_back("late"); });
    // Only the two just started are counted, so the finished sequence and both killed tweens have
    // already left the active set.
    EXPECT_EQ(Tweens::activeCount(), 2);
    Tweens::KillAll();
    EXPECT_EQ(Tweens::activeCount(), 0);
    EXPECT_FALSE(late.IsActive());
    engine.RunFor(2);
    EXPECT_EQ(object->transform.localPosition(), vec3(2, 0, 0));
    EXPECT_EQ(calls, (std::vector<std::string>{"s", "b"}));
}

TEST_F(TweenTest, KillAllFromACallbackStopsTweensLaterInTheSameFrame) {
    GameObject* other = engine.scene().CreateObject("other");
    // This tween lasts a single frame and was created first, so its callback runs before the other
    // has taken a step. The other must then not move at all, even though it was due in that same
    // frame.
    Tweens::Move(object->transform, {0, 0, 0}, 0.125f).OnComplete([] { Tweens::KillAll(); });
    Tween later = Tweens::LocalMove(other->transform, {5, 0, 0}, 1);
    engine.RunFrames(1);
    EXPECT_FALSE(later.IsActive());
    EXPECT_EQ(other->transform.localPosition(), vec3(0, 0, 0));
}

TEST_F(TweenTest, SequencesRunInOrderJoinRunsAlongsideAndLaterPartsStartFromWhereEarlierOnesLeft) {
    object->transform.SetLocalScale({0, 0, 0});
    std::vector<std::string> log;
    auto mark = [&](const std::string& what) {
        // Times are logged as whole milliseconds, rounded so that a tiny floating-point error
        // cannot shift an entry by one.
        log.push_back(what + "@" + std::to_string(static_cast<int>(std::lround(Time::time() * 1000))));
    };
    // A value outside 0 to 10 shows that the joined setter has not been called before its turn.
    float joined = -1;
    Sequence s = Tweens::NewSequence();
    // The timeline: growing from 0 to 1 s, shrinking from 1 to 2 s with the joined value beside it
    // until 1.5 s, a pause until 2.5 s, then the callbacks. The shorter joined part adds nothing
    // to the length. The shrinking tween is created while the scale is still 0, so it must read
    // its start value when its turn comes; taken at creation, it would run from 0 to 0 and never
    // show 0.75.
    s.Append(Tweens::Scale(object->transform, 1, 1).SetEase(Ease::Linear))
        .Append(Tweens::Scale(object->transform, 0, 1).SetEase(Ease::Linear))
        .Join(Tweens::Value(*object, 0, 10, 0.5f, [&](float v) { joined = v; })
                  .SetEase(Ease::Linear)
                  .OnComplete([&] { mark("joined done"); }))
        .AppendInterval(0.5f)
        .AppendCallback([&] { mark("callback"); })
        .OnComplete([&] { mark("sequence done"); });
    EXPECT_FLOAT_EQ(s.duration(), 2.5f);
    EXPECT_EQ(Tweens::activeCount(), 1);  // the parts run inside it

    engine.RunFor(0.5);
    EXPECT_EQ(object->transform.localScale(), vec3(0.5f));
    EXPECT_EQ(joined, -1);
    engine.RunFor(0.75);  // 1.25: the second half began from 1, with the joined value beside it
    EXPECT_EQ(object->transform.localScale(), vec3(0.75f));
    EXPECT_FLOAT_EQ(joined, 5);
    engine.RunFor(1.25);
    EXPECT_EQ(object->transform.localScale(), vec3(0));
    EXPECT_EQ(log, (std::vector<std::string>{"joined done@1500", "callback@2500", "sequence done@2500"}));
    EXPECT_FALSE(s.IsActive());

    // A local move and a local turn at once, as a camera transition uses them.
    Sequence both = Tweens::NewSequence();
    // The turn from 0 to 340 goes the short way, by -20, so halfway it stands at 350.
    both.Append(Tweens::LocalMove(object->transform, {0, 2, 0}, 1).SetEase(Ease::Linear))
        .Join(Tweens::LocalRotate(object->transform, {0, 340, 0}, 1).SetEase(Ease::Linear));
    engine.RunFor(0.5);
    EXPECT_EQ(object->transform.localPosition(), vec3(0, 1, 0));
    EXPECT_LT(AngleBetween(object->transform.localRotation(), math::FromEuler({0, 350, 0})), 0.01f);
}

TEST_F(TweenTest, ADestroyedTargetStopsItsTweenQuietly) {
    int completed = 0;
    int called = 0;
    Tween alone = Tweens::LocalMove(object->transform, {1, 0, 0}, 1).OnComplete([&] { ++completed; });
    Sequence s = Tweens::NewSequence();
    s.Append(Tweens::Scale(object->transform, 2, 1).OnComplete([&] { ++completed; })).AppendCallback([&] {
        ++called;
    });
    engine.RunFor(0.25);
    // Destroying the parent takes the child with it, so both the lone tween and the first part of
    // the sequence lose their target. Neither may report completion, but the callback appended
    // after the lost part still runs.
    engine.scene().Destroy(parent);
    engine.RunFor(2);
    EXPECT_FALSE(alone.IsActive());
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(called, 1) << "the sequence carries on past the part that lost its object";
    EXPECT_FALSE(s.IsActive());
}

// The rotations a plank-style shake passes through, from a fresh engine with `seed`.
std::vector<quat> ShakeFrames(std::uint64_t seed, bool fadeOut, quat* start) {
    // A new engine for each call starts the random numbers afresh from the seed, so two runs can
    // be compared frame by frame.
    Engine engine(CAMP_FIXTURES_DIR "/levels", seed);
    TweenModule tweens(engine);
    engine.fixedFrameTime = 1.0f / 64;
    GameObject* plank = engine.scene().CreateObject("plank");
    plank->transform.SetLocalEulerAngles({0, 30, 0});
    *start = plank->transform.localRotation();
    Tween shake = Tweens::ShakeRotation(plank->transform, 0.2f, 5, 10, 90, fadeOut);
    std::vector<quat> frames;
    // The cap keeps a shake that never ends from hanging the test.
    while (shake.IsActive() && frames.size() < 100) {
        engine.RunFrames(1);
        frames.push_back(plank->transform.localRotation());
    }
    return frames;
}

TEST(TweenShakeTest, ShakesWithinItsStrengthFadesAndEndsWhereItBegan) {
    quat start;
    std::vector<quat> frames = ShakeFrames(7, true, &start);
    // 0.2 s is 12.8 frames, so the shake ends on the 13th.
    ASSERT_EQ(frames.size(), 13u);                                // 0.2 s of 1/64 s frames
    EXPECT_TRUE(math::NearlyEqual(frames.back(), start, 1e-6f));  // up to the normalising of a set rotation
    float early = 0, late = 0;  // the largest swings of the first and the last three frames before the end
    // The final frame is left out because it is already at rest. Of the other twelve, early covers
    // frames 0 to 2 and late covers 9 to 11.
    for (size_t i = 0; i + 1 < frames.size(); ++i) {
        float a = AngleBetween(frames[i], start);
        // The bound leaves half a degree of room above the strength of 5 given to the shake.
        EXPECT_LT(a, 5.5f) << "frame " << i;
        if (i < 3) early = std::max(early, a);
        if (i + 4 >= frames.size()) late = std::max(late, a);
    }
    EXPECT_GT(early, 3);
    EXPECT_LT(late, 2);

    quat s2;
    EXPECT_EQ(ShakeFrames(7, true, &s2), frames) << "the same seed gives the same shake";
    EXPECT_NE(ShakeFrames(8, true, &s2), frames);
    // With the fade switched off the shake must still return to its start, but the frame just
    // before that has to swing wide, where the fading one stays under 2 degrees.
    std::vector<quat> steady = ShakeFrames(7, false, &s2);
    EXPECT_TRUE(math::NearlyEqual(steady.back(), start, 1e-6f));
    EXPECT_GT(AngleBetween(steady[steady.size() - 2], start), 2) << "without fade-out the last swing is full";
}

}  // namespace
}  // namespace camp
