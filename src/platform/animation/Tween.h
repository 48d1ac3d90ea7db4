// Tweens: timed moves, turns, scales and shakes of scene objects, and sequences of them, advanced in game
// time (a time scale of 0 holds them where they are).
//
// When they advance: TweenModule::BeforeFrame, once per frame, after input is read and before OnStart,
// the physics steps and OnFrame, by that frame's game time, in the order the tweens were made. A tween
// made during a frame first moves in the next one, so a tween of D seconds lands on its target in the
// first frame by which D seconds of game time have passed since it was made. Game code therefore sees
// this frame's tweened poses in every hook, and physics picks up the moves of its bodies in the same frame.
//
// Targets are held as Ref<GameObject>: a tween whose object was destroyed stops quietly (no OnComplete).
// The running set is one per process, like the engine's clocks are one per frame; tweens made with no
// module running wait, unmoved, until one runs or KillAll clears them.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/math/Math.h"
#include "platform/scene/Engine.h"

namespace camp {

class GameObject;
class Transform;

enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InSine,
    OutSine,
    InOutSine
};
// `t` in [0, 1] eased; every curve runs from 0 at 0 to exactly 1 at 1.
float ApplyEase(Ease ease, float t);

// A weak handle to a running tween or sequence; copies refer to the same one. Setters on a handle whose
// tween has ended do nothing.
class Tween {
public:
    Tween() = default;
    // Still running, or waiting its turn inside a sequence; false once completed, killed or stopped.
    bool IsActive() const;
    // Stops it where it is, without OnComplete; with `complete`, jumps to its end first and calls it.
    // Killing a sequence kills the tweens inside it.
    void Kill(bool complete = false);
    // Ignored by sequences, whose own clock always runs linearly.
    Tween& SetEase(Ease ease);
    // Called once, when it reaches its end (not when killed or when its object vanishes).
    Tween& OnComplete(std::function<void()> callback);
    float duration() const;
    std::uint64_t id() const { return id_; }

protected:
    friend class Tweens;
    explicit Tween(std::uint64_t id) : id_(id) {}
    std::uint64_t id_ = 0;
};

// Tweens placed on one timeline. Build it in the frame it is made: once it has advanced, adding to it is
// ignored. A tween placed in a sequence is driven only by the sequence and takes its start value when the
// sequence reaches it, so "scale to 1, then to 0" starts its second half from 1.
class Sequence : public Tween {
public:
    Sequence() = default;
    // At the current end of the timeline.
    Sequence& Append(const Tween& tween);
    // At the same time as the tween placed just before.
    Sequence& Join(const Tween& tween);
    // At `seconds` from the start of the sequence.
    Sequence& Insert(float seconds, const Tween& tween);
    Sequence& AppendInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> callback);
    Sequence& OnComplete(std::function<void()> callback) {
        Tween::OnComplete(std::move(callback));
        return *this;
    }

private:
    friend class Tweens;
    explicit Sequence(std::uint64_t id) : Tween(id) {}
    Sequence& Place(double at, const Tween& tween);
};

// Makes tweens. Durations are seconds of game time; Euler angles are degrees. All but the shake ease with
// OutQuad unless told otherwise: they leave at speed and settle softly.
class Tweens {
public:
    static Tween Move(Transform& target, vec3 worldPosition, float duration);
    static Tween LocalMove(Transform& target, vec3 localPosition, float duration);
    // Each Euler axis turns the short way (350 → 10 goes through 0).
    static Tween Rotate(Transform& target, vec3 worldEuler, float duration);
    static Tween LocalRotate(Transform& target, vec3 localEuler, float duration);
    // Uniform local scale.
    static Tween Scale(Transform& target, float scale, float duration);
    // Shakes the local rotation about where it was when the shake began and ends exactly there.
    // `strength` is the largest swing per axis in degrees; `oscillations` is how many swings the whole
    // shake makes; each swing heads back the way the last one came, turned by up to `randomness` degrees;
    // `fadeOut` shrinks the swings toward the end. The swings are drawn from Random::Global() when the
    // shake is made, so the same seed gives the same shake. Linear unless told otherwise.
    static Tween ShakeRotation(Transform& target, float duration, vec3 strength, int oscillations = 10,
                               float randomness = 90, bool fadeOut = true);
    static Tween ShakeRotation(Transform& target, float duration, float strength, int oscillations = 10,
                               float randomness = 90, bool fadeOut = true);
    // Any float, handed to `apply` each time it advances; it lives as long as `owner` does.
    static Tween Value(GameObject& owner, float from, float to, float duration,
                       std::function<void(float)> apply);
    static Sequence NewSequence();

    // Stops and discards every running tween and sequence, without their OnComplete.
    static void KillAll();
    // Tweens and sequences running on their own (those inside a sequence count with it).
    static int activeCount();
    // Moves every running tween on by `deltaTime` seconds of game time. TweenModule calls it.
    static void Advance(float deltaTime);
};

// Add one to an engine to run tweens: they advance in its BeforeFrame. One per engine.
class TweenModule : public EngineModule {
public:
    TweenModule() = default;
    // Adds itself to `engine`; or add it with Engine::AddModule.
    explicit TweenModule(Engine& engine);
    // Leaves the current engine and kills every tween, so no callback outlives the code that made it.
    ~TweenModule() override;
    TweenModule(const TweenModule&) = delete;
    TweenModule& operator=(const TweenModule&) = delete;

    void BeforeFrame(Engine& engine) override;
};

}  // namespace camp
