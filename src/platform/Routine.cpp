#include "platform/Routine.h"

#include <spdlog/spdlog.h>

#include <exception>

namespace camp {

namespace {
// Frame times are floats (1/60 or 0.02 are not exact), so clocks summed from them fall a hair short of a
// whole second; without slack, a wait of one second would take one frame more every time.
constexpr double kClockSlack = 1e-6;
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
    if (clock.tick <= w.tick && w.kind != K::None) return false;  // a wait never ends in the phase it began
    switch (w.kind) {
        case K::None:
            return true;
        case K::GameTime:
            return clock.gameTime + kClockSlack >= w.until;
        case K::RealTime:
            return clock.realTime + kClockSlack >= w.until;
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

namespace Wait {
Awaiter Seconds(double seconds) {
    WaitCondition w = Waiting(WaitCondition::Kind::GameTime);
    w.until = CurrentRoutineClock().gameTime + seconds;
    return {std::move(w)};
}
Awaiter RealSeconds(double seconds) {
    WaitCondition w = Waiting(WaitCondition::Kind::RealTime);
    w.until = CurrentRoutineClock().realTime + seconds;
    return {std::move(w)};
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

bool TickRoutine(Routine& r, const RoutineClock& clock) {
    if (r.Done()) return true;
    Routine::Handle leaf = Innermost(r.handle());
    if (!Ready(leaf.promise().wait, clock)) return false;
    leaf.promise().wait = {};
    // A finished child hands control straight back to its parent, which may free the child's frame:
    // nothing here touches `leaf` after this.
    leaf.resume();
    return r.Done();
}

}  // namespace camp
