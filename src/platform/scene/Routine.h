// Resumable routines on C++20 coroutines: a timeline written top to bottom, resumed by the scene once
// per frame. Starting one runs its first step at once; stopping destroys the frame, so its locals clean up.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace camp {

// What a suspended routine waits for. The scheduler tests it once per frame, in the routine phase.
struct WaitCondition {
    enum class Kind { None, GameTime, RealTime, NextFrame, Until, Child };
    Kind kind = Kind::None;
    double until = 0;                 // GameTime / RealTime: the clock value to reach
    std::function<bool()> predicate;  // Until
    std::uint64_t tick = 0;           // routine phase count when the wait began
    // GameTime / RealTime: begun as the routine went on from an earlier wait of the same clock, so it
    // counts from that wait's due time. Its time may already have come in the frame it began.
    bool chained = false;
};

class [[nodiscard]] Routine {
public:
    struct promise_type {
        WaitCondition wait;
        std::coroutine_handle<promise_type> child;         // innermost routine this one is waiting on
        std::coroutine_handle<promise_type> continuation;  // parent to resume when this one ends
        bool done = false;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                h.promise().done = true;
                if (auto c = h.promise().continuation) {
                    c.promise().child = {};
                    return c;
                }
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Destroy(); }

    bool Done() const { return !handle_ || handle_.promise().done; }
    Handle handle() const { return handle_; }

    // Awaiting a routine from another runs it as a step of the caller: its first step at once, and the
    // caller goes on when it ends.
    bool await_ready() noexcept { return false; }
    bool await_suspend(std::coroutine_handle<promise_type> parent);
    void await_resume() noexcept {}

private:
    void Destroy() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_{};
};

// The clocks and counters a waiting routine is measured against; the scheduler owns one.
struct RoutineClock {
    double gameTime = 0;
    double realTime = 0;
    std::uint64_t tick = 0;  // how many routine phases have begun
    // While a routine goes on from a timed wait: that wait's clock and due time. A timed wait begun then
    // (by the routine, or by one it starts) counts from that moment rather than from the frame that
    // noticed it, so a loop of waits keeps its rate at any frame rate.
    WaitCondition::Kind dueKind = WaitCondition::Kind::None;
    double due = 0;
};
RoutineClock& CurrentRoutineClock();
void SetCurrentRoutineClock(RoutineClock* clock);

namespace Wait {

struct Awaiter {
    WaitCondition condition;
    bool await_ready() noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) {
        condition.tick = CurrentRoutineClock().tick;
        h.promise().wait = std::move(condition);
    }
    void await_resume() noexcept {}
};

Awaiter Seconds(double seconds);      // game time: stands still while the time scale is 0
Awaiter RealSeconds(double seconds);  // real time
Awaiter NextFrame();
Awaiter Until(std::function<bool()> predicate);  // tested once per frame

}  // namespace Wait

// Runs a routine until its first suspension, then answers whether it still has steps to take.
bool StepRoutineAtOnce(Routine& r);
// Resumes the routine if what it waits for has come; answers whether it has finished.
bool TickRoutine(Routine& r, RoutineClock& clock);
// The routine waits on a wait counted from an earlier due time, and that time has come already: a short
// wait in a loop at a long frame. The scheduler then ticks it again in the same frame.
bool GoesOnAtOnce(const Routine& r, const RoutineClock& clock);

}  // namespace camp
