// Routines and delayed calls: the first step at once, the four waits against game and real time, and
// stopping that ends a routine for good and frees its locals.
#include "platform/scene/Engine.h"
#include "platform/scene/Routine.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace camp {
namespace {

// Coroutines hosted by a component are run on engines with a fixed frame length, so each test can
// name the exact frame in which a step falls. The routines report only through pointers handed to
// them: frame numbers, clock readings, log lines, or a count of live coroutine frames. A test
// starts a routine, advances whole frames and compares what was written. The pointers refer to
// locals of the test, so a routine that still writes to them has to end before they go out of
// scope.
class Host : public Component {
public:
    int calls = 0;
    void Count() { ++calls; }
};

// Counts live routine frames: a local of this type dies with its frame.
struct Guard {
    int* alive;
    explicit Guard(int* a) : alive(a) { ++*alive; }
    // An implicit copy would skip the increment yet still decrement on destruction, so copying is
    // ruled out to keep the count balanced.
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() { --*alive; }
};

// Takes a factory rather than a ready awaiter, so that the wait is made inside the routine, in the
// frame of the first mark, and not when a case table is built.
Routine MarkAround(std::function<Wait::Awaiter()> wait, std::vector<std::uint64_t>* marks) {
    marks->push_back(Time::frameCount());
    co_await wait();
    marks->push_back(Time::frameCount());
}

// Has no end of its own, so the guard can drop only when the suspended frame is destroyed from
// outside. The count rises before the wait and therefore already reads 1 when StartRoutine
// returns.
Routine Forever(int* alive, int* steps) {
    Guard g(alive);
    for (;;) {
        ++*steps;
        co_await Wait::NextFrame();
    }
}

Routine Child(std::vector<std::string>* log, bool waits, int* alive) {
    Guard g(alive);
    log->push_back("child 1");
    if (waits) co_await Wait::NextFrame();
    log->push_back("child 2");
}

// Its guard stays alive while the child runs, so a parent suspended inside its child counts as two
// live frames.
Routine Parent(std::vector<std::string>* log, bool childWaits, int* alive) {
    Guard g(alive);
    log->push_back("parent 1");
    co_await Child(log, childWaits, alive);
    log->push_back("parent 2");
    co_await Wait::NextFrame();
    log->push_back("parent 3");
}

class RoutineTest : public ::testing::Test {
protected:
    RoutineTest() {
        engine.fixedFrameTime = 0.25f;  // exact in binary, so waits end on known frames
        host = engine.scene().CreateObject("host")->AddComponent<Host>();
        // Tests begin after this frame, at frame count 1 and game time 0.25; the expected frame
        // numbers and due times below are counted from there.
        engine.RunFrames(1);
    }
    Engine engine{CAMP_FIXTURES_DIR "/levels"};
    Host* host = nullptr;
};

TEST_F(RoutineTest, WaitsEndOnTheFrameTheirClockSays) {
    struct Case {
        const char* name;
        std::function<Wait::Awaiter()> wait;
        float timeScale;
        std::uint64_t resumedAt;  // frame count; started after frame 1; 0: not within 20 frames
    };
    // A wait of 1 second begun at time 0.25 is due at 1.25, which frame 5 reaches. At half speed a
    // frame adds only 0.125 of game time, so eight more frames are needed and it ends on frame 9,
    // while the real-time wait still ends on frame 5.
    const Case cases[] = {
        {"NextFrame", [] { return Wait::NextFrame(); }, 1, 2},
        {"Seconds(0)", [] { return Wait::Seconds(0); }, 1, 2},  // never in the frame it began
        {"Seconds(1)", [] { return Wait::Seconds(1); }, 1, 5},
        {"Seconds(1) at half speed", [] { return Wait::Seconds(1); }, 0.5f, 9},
        {"Seconds(1) paused", [] { return Wait::Seconds(1); }, 0, 0},
        {"RealSeconds(1) at half speed", [] { return Wait::RealSeconds(1); }, 0.5f, 5},
        {"RealSeconds(1) paused", [] { return Wait::RealSeconds(1); }, 0, 5},
        {"Until(frame 4)", [] { return Wait::Until([] { return Time::frameCount() >= 4; }); }, 1, 4},
    };
    for (const Case& c : cases) {
        // A fresh engine per case restarts the frame count and clocks, and keeps one case's time
        // scale out of the next.
        Engine e(CAMP_FIXTURES_DIR "/levels");
        e.fixedFrameTime = 0.25f;
        Host* h = e.scene().CreateObject("host")->AddComponent<Host>();
        e.RunFrames(1);
        e.time().timeScale = c.timeScale;
        std::vector<std::uint64_t> marks;
        h->StartRoutine(MarkAround(c.wait, &marks));
        EXPECT_EQ(marks, (std::vector<std::uint64_t>{1})) << c.name << ": the first step runs at once";
        // Well past frame 9, the latest resume expected, so a paused game-time wait has ample
        // chance to end wrongly.
        e.RunFrames(20);
        if (c.resumedAt == 0) {
            EXPECT_EQ(marks.size(), 1u) << c.name;
        } else {
            EXPECT_EQ(marks, (std::vector<std::uint64_t>{1, c.resumedAt})) << c.name;
        }
    }
}

// Records the clock before waiting, so entry 0 is the start time and entry k the k-th resume. When
// one long frame covers several waits, consecutive entries hold the same reading.
Routine Every(double seconds, bool realTime, std::vector<double>* at) {
    for (;;) {
        at->push_back(realTime ? Time::unscaledTime() : Time::time());
        co_await (realTime ? Wait::RealSeconds(seconds) : Wait::Seconds(seconds));
    }
}

TEST_F(RoutineTest, RepeatedWaitsKeepTheirRateWhateverTheFrameLength) {
    for (bool realTime : {false, true}) {
        for (double frame : {1.0 / 30, 1.0 / 60, 1.0 / 144, 0.1}) {
            Engine e(CAMP_FIXTURES_DIR "/levels");
            e.fixedFrameTime = static_cast<float>(frame);
            Host* h = e.scene().CreateObject("host")->AddComponent<Host>();
            e.RunFrames(1);
            const double start = realTime ? e.time().unscaledTime : e.time().time;
            std::vector<double> at;
            h->StartRoutine(Every(0.025, realTime, &at));
            e.RunFor(2.0);
            // Step k on the first frame at or after k × 0.025 s, never before it: 80 steps in 2 s.
            ASSERT_GE(at.size(), 80u) << frame;
            // Step 80 is due exactly at the end of the 2 seconds, so rounding decides whether it
            // falls inside the run; both counts are accepted.
            EXPECT_LE(at.size(), 81u) << frame;
            for (std::size_t k = 0; k < at.size(); ++k) {
                EXPECT_GE(at[k] - start, k * 0.025 - 1e-6) << frame << " step " << k;
                // The allowed lateness is one frame for every k, so it must not add up. If each
                // wait were counted from the frame that resumed it, frames of 1/30 s would give
                // one step each, about 60 in all instead of 80.
                EXPECT_LT(at[k] - start, k * 0.025 + frame + 1e-6) << frame << " step " << k;
            }
        }
    }
}

TEST_F(RoutineTest, AWaitOfNoTimeOrAHairStillLetsTheFrameEnd) {
    std::vector<double> none, hair;
    host->StartRoutine(Every(0, false, &none));
    host->StartRoutine(Every(1e-9, false, &hair));
    engine.RunFrames(4);         // a quarter of a second each
    EXPECT_EQ(none.size(), 5u);  // one step a frame
    // Far more entries than the four frames run, so several steps must have been taken within a
    // frame.
    EXPECT_GE(hair.size(), 1000u);
    EXPECT_LE(hair.size(), 5000u);  // caught up in bounded bites, not all of 10⁹ at once
}

TEST_F(RoutineTest, UntilIsTestedOncePerFrame) {
    int tests = 0;
    bool open = false;
    std::vector<std::uint64_t> marks;
    // The predicate captures by reference, which lets the test open the gate while the routine is
    // suspended.
    host->StartRoutine(MarkAround(
        [&] {
            return Wait::Until([&] {
                ++tests;
                return open;
            });
        },
        &marks));
    engine.RunFrames(3);
    // Frames 2, 3 and 4 test it once each; starting the wait in frame 1 does not.
    EXPECT_EQ(tests, 3);
    open = true;
    engine.RunFrames(3);
    // Frame 5 finds it true and the routine ends, so the two frames after that add no further
    // test.
    EXPECT_EQ(tests, 4);
    EXPECT_EQ(marks, (std::vector<std::uint64_t>{1, 5}));
}

TEST_F(RoutineTest, StoppingEndsRoutinesForGoodAndFreesTheirLocals) {
    struct Case {
        const char* name;
        std::function<void(Host&, RoutineId, RoutineId)> stop;
    };
    const Case cases[] = {
        {"StopAllRoutines", [](Host& h, RoutineId, RoutineId) { h.StopAllRoutines(); }},
        {"StopRoutine",
         [](Host& h, RoutineId a, RoutineId b) {
             h.StopRoutine(a);
             h.StopRoutine(b);
         }},
        {"deactivating the object", [](Host& h, RoutineId, RoutineId) { h.gameObject().SetActive(false); }},
        {"deactivating the parent",
         [](Host& h, RoutineId, RoutineId) { h.transform().parent()->gameObject().SetActive(false); }},
        {"disabling then deactivating",
         [](Host& h, RoutineId, RoutineId) {
             h.SetEnabled(false);
             h.gameObject().SetActive(false);
         }},
    };
    for (const Case& c : cases) {
        // The host sits under a parent so that switching off an ancestor can be tried as well as
        // the object itself.
        GameObject* parent = engine.scene().CreateObject("parent");
        Host* h = engine.scene().CreateObject("h", &parent->transform)->AddComponent<Host>();
        int alive = 0, steps = 0;
        std::vector<std::string> log;
        RoutineId a = h->StartRoutine(Forever(&alive, &steps));
        RoutineId b = h->StartRoutine(Parent(&log, true, &alive));  // a parent waiting on its child
        // One guard each for Forever, Parent and the Child that Parent is waiting on; stopping
        // Parent has to free the child's frame too.
        ASSERT_EQ(alive, 3) << c.name;

        c.stop(*h, a, b);
        EXPECT_EQ(alive, 0) << c.name << ": locals freed at once";
        int stepsAtStop = steps;
        engine.RunFrames(2);
        // Undoes every way of stopping in the table, so a routine that was merely suspended would
        // get its chance to step again.
        parent->SetActive(true);
        h->gameObject().SetActive(true);
        h->SetEnabled(true);
        engine.RunFrames(2);
        EXPECT_EQ(steps, stepsAtStop) << c.name << ": never resumed";
        EXPECT_EQ(log, (std::vector<std::string>{"parent 1", "child 1"})) << c.name;
        engine.scene().Destroy(parent);
    }
}

TEST_F(RoutineTest, DestroyingTheOwnerFreesItsRoutinesAtTheFrameEnd) {
    int alive = 0, steps = 0;
    host->StartRoutine(Forever(&alive, &steps));
    engine.scene().Destroy(&host->gameObject());
    // Destroy takes effect at the end of a frame, so one has to run before the locals are gone.
    // The single step counted is the one taken inside StartRoutine.
    engine.RunFrames(1);
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(steps, 1);  // the destroyed owner's routine does not step in its last frame
}

// The stop arrives while this coroutine is executing, so its frame must survive until the next
// suspension: the code after the stop still uses the log and the guard. The second wait is where
// it ends.
Routine StopsItself(Host* h, int* alive, std::vector<std::string>* log, bool byDeactivating) {
    Guard g(alive);
    log->push_back("before");
    co_await Wait::NextFrame();
    if (byDeactivating) {
        h->gameObject().SetActive(false);
    } else {
        h->StopAllRoutines();
    }
    log->push_back("after the stop, in the same step");
    co_await Wait::NextFrame();
    log->push_back("never");
}

TEST_F(RoutineTest, ARoutineMayStopItself) {
    for (bool byDeactivating : {false, true}) {
        Host* h = engine.scene().CreateObject("h")->AddComponent<Host>();
        int alive = 0;
        std::vector<std::string> log;
        h->StartRoutine(StopsItself(h, &alive, &log, byDeactivating));
        engine.RunFrames(1);
        EXPECT_EQ(alive, 0) << byDeactivating;
        engine.RunFrames(2);
        EXPECT_EQ(log, (std::vector<std::string>{"before", "after the stop, in the same step"}));
    }
}

TEST_F(RoutineTest, AwaitingAChildRunsItAsAStepOfTheParent) {
    struct Case {
        bool childWaits;
        std::vector<std::string> atOnce, afterOneFrame, afterTwoFrames;
    };
    const Case cases[] = {
        {true,
         {"parent 1", "child 1"},
         {"parent 1", "child 1", "child 2", "parent 2"},
         {"parent 1", "child 1", "child 2", "parent 2", "parent 3"}},
        {false,  // a child that ends in its first step hands straight back
         {"parent 1", "child 1", "child 2", "parent 2"},
         {"parent 1", "child 1", "child 2", "parent 2", "parent 3"},
         {"parent 1", "child 1", "child 2", "parent 2", "parent 3"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        int alive = 0;
        // With a waiting child, the next frame resumes the child, and its end carries on into
        // "parent 2" in that same frame. Only the parent's own wait costs another frame.
        host->StartRoutine(Parent(&log, c.childWaits, &alive));
        EXPECT_EQ(log, c.atOnce) << c.childWaits;
        engine.RunFrames(1);
        EXPECT_EQ(log, c.afterOneFrame) << c.childWaits;
        engine.RunFrames(1);
        EXPECT_EQ(log, c.afterTwoFrames) << c.childWaits;
        EXPECT_EQ(alive, 0) << c.childWaits;
    }
}

TEST_F(RoutineTest, DelayedCallsComeDueInGameTime) {
    host->Invoke(&Host::Count, 1.0f);  // due at game time 1.25
    EXPECT_TRUE(host->IsInvoking());
    // Brings game time to 1.0, one frame short of the due time; the ten paused frames add nothing,
    // and the next running frame reaches 1.25.
    engine.RunFrames(3);
    EXPECT_EQ(host->calls, 0);
    engine.time().timeScale = 0;
    engine.RunFrames(10);
    EXPECT_EQ(host->calls, 0);  // paused: game time stands still
    engine.time().timeScale = 1;
    engine.RunFrames(1);
    EXPECT_EQ(host->calls, 1);
    EXPECT_FALSE(host->IsInvoking());

    host->Invoke(&Host::Count, 0.5f);
    host->Invoke([this] { host->calls += 10; }, 0.5f);
    host->CancelInvoke();
    EXPECT_FALSE(host->IsInvoking());
    // A full second, twice the delay of the cancelled calls, so either one would have shown by
    // now.
    engine.RunFrames(4);
    EXPECT_EQ(host->calls, 1);

    // A call that schedules another does not run it in the same pass.
    host->Invoke(
        [this] {
            host->Count();
            // Already due when it is made, yet it waits for the next frame: the count goes to 2
            // first, then to 3.
            host->Invoke(&Host::Count, 0);
        },
        0);
    engine.RunFrames(1);
    EXPECT_EQ(host->calls, 2);
    engine.RunFrames(1);
    EXPECT_EQ(host->calls, 3);

    // A destroyed owner's calls are dropped.
    int late = 0;
    // Due in the very next frame, the same one at whose end the owner is deleted, so the call must
    // be dropped before that deletion.
    host->Invoke([&late] { ++late; }, 0.25f);
    engine.scene().Destroy(&host->gameObject());
    engine.RunFrames(3);
    EXPECT_EQ(late, 0);
}

}  // namespace
}  // namespace camp
