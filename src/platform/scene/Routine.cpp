#include "platform/scene/Routine.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <exception>

namespace camp {

namespace {
// Frame times are floats (1/60 or 0.02 are not exact), so clocks summed from them fall a hair short of a
// whole second; without slack, a wait of one second would take one frame more every time. The shortfall
// grows with the clock (a float is off by up to one part in 2^24), and so does the slack: a chain of waits
// counted from due times keeps to whole seconds however long it runs.
double Slack(double until) {
    return std::max(1e-6, 1e-7 * std::abs(until));
}
RoutineClock gFallbackClock;
RoutineClock* gClock = &gFallbackClock;

WaitCondition Waiting(WaitCondition::Kind kind) {
    WaitCondition w;
    w.kind = kind;
    return w;
}

// The routine that actually waits: follow the chain of awaited children to the innermost one.
Routine::Handle Innermost(Routine::Handle h) {
    while (h && h.promise().child && !h.promise().child.promise().done) h = h.promise().child;
    return h;
}

bool Ready(const WaitCondition& w, const RoutineClock& clock) {
    using K = WaitCondition::Kind;
    // A wait never ends in the phase it began, unless it counts from an earlier due time that has passed.
    if (clock.tick <= w.tick && w.kind != K::None && !w.chained) return false;
    switch (w.kind) {
        case K::None:
            return true;
        case K::GameTime:
            return clock.gameTime + Slack(w.until) >= w.until;
        case K::RealTime:
            return clock.realTime + Slack(w.until) >= w.until;
        case K::NextFrame:
            return true;
        case K::Until:
            return !w.predicate || w.predicate();
        case K::Child:
            return false;
    }
    return true;
}
}  // namespace

RoutineClock& CurrentRoutineClock() {
    return *gClock;
}
void SetCurrentRoutineClock(RoutineClock* clock) {
    gClock = clock ? clock : &gFallbackClock;
}

void Routine::promise_type::unhandled_exception() {
    // A routine is game logic inside the frame loop: report and end it rather than unwind the loop.
    try {
        throw;
    } catch (const std::exception& e) {
        spdlog::error("routine ended by an exception: {}", e.what());
    } catch (...) {
        spdlog::error("routine ended by an unknown exception");
    }
}

bool Routine::await_suspend(std::coroutine_handle<promise_type> parent) {
    if (!handle_) return false;
    // The child's first step, at once. It learns of its parent only afterwards: a child that ended in
    // this step must not resume the parent from its final suspend, or the parent would run twice.
    handle_.resume();
    if (handle_.promise().done) return false;  // finished in one step: the parent goes straight on
    handle_.promise().continuation = parent;
    parent.promise().child = handle_;
    parent.promise().wait = Waiting(WaitCondition::Kind::Child);
    return true;
}

namespace {
// A timed wait from now, or from the due time of the wait the running routine has just gone on from.
// A wait of no time never chains: it would end at once, again and again.
WaitCondition TimedWait(WaitCondition::Kind kind, double now, double seconds) {
    const RoutineClock& clock = CurrentRoutineClock();
    WaitCondition w = Waiting(kind);
    w.chained = seconds > 0 && clock.dueKind == kind;
    w.until = (w.chained ? clock.due : now) + seconds;
    return w;
}

// Marks the clock with the due time of the wait a routine goes on from, for the length of one step.
struct GoingOnFrom {
    RoutineClock& clock;
    WaitCondition::Kind kind;
    double due;
    GoingOnFrom(RoutineClock& c, const WaitCondition& w) : clock(c), kind(c.dueKind), due(c.due) {
        const bool timed = w.kind == WaitCondition::Kind::GameTime || w.kind == WaitCondition::Kind::RealTime;
        clock.dueKind = timed ? w.kind : WaitCondition::Kind::None;
        clock.due = w.until;
    }
    ~GoingOnFrom() {
        clock.dueKind = kind;
        clock.due = due;
    }
    GoingOnFrom(const GoingOnFrom&) = delete;
    GoingOnFrom& operator=(const GoingOnFrom&) = delete;
};
}  // namespace

namespace Wait {
Awaiter Seconds(double seconds) {
    return {TimedWait(WaitCondition::Kind::GameTime, CurrentRoutineClock().gameTime, seconds)};
}
Awaiter RealSeconds(double seconds) {
    return {TimedWait(WaitCondition::Kind::RealTime, CurrentRoutineClock().realTime, seconds)};
}
Awaiter NextFrame() {
    return {Waiting(WaitCondition::Kind::NextFrame)};
}
Awaiter Until(std::function<bool()> predicate) {
    WaitCondition w = Waiting(WaitCondition::Kind::Until);
    w.predicate = std::move(predicate);
    return {std::move(w)};
}
}  // namespace Wait

bool StepRoutineAtOnce(Routine& r) {
    if (!r.handle()) return false;
    r.handle().resume();
    return !r.Done();
}

bool TickRoutine(Routine& r, RoutineClock& clock) {
    if (r.Done()) return true;
    Routine::Handle leaf = Innermost(r.handle());
    if (!Ready(leaf.promise().wait, clock)) return false;
    WaitCondition ended = std::move(leaf.promise().wait);
    leaf.promise().wait = {};
    GoingOnFrom from(clock, ended);
    // A finished child hands control straight back to its parent, which may free the child's frame:
    // nothing here touches `leaf` after this.
    leaf.resume();
    return r.Done();
}

bool GoesOnAtOnce(const Routine& r, const RoutineClock& clock) {
    if (r.Done()) return false;
    const WaitCondition& w = Innermost(r.handle()).promise().wait;
    return w.chained && Ready(w, clock);
}

}  // namespace camp
