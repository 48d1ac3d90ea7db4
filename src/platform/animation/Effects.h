// Effects: particle bursts and loops drawn as billboards, and feedback players (a camera shake on the rig,
// a screen pulse such as a red vignette flash, a hit flash on a model). The game only plays and stops
// them; how they look is level data.
//
// Everything here runs on game time, so pausing (time scale 0) freezes effects where they are, and the
// only randomness is one draw from the engine's generator per play, so a seed replays the same effects
// without particle counts (which depend on frame timing) shifting the game's own random draws.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"
#include "platform/scene/MeshRenderer.h"
#include "platform/scene/Random.h"
#include "platform/ui/RenderLists.h"

namespace camp {

// Where particles head when born: inside a cone around the object's up axis, or any way at all.
enum class ParticleShape { Cone = 0, Sphere = 1 };

// A CPU particle system in world space: particles start where the object is when they are born and do
// not follow it afterwards.
class ParticleEffect : public Component {
public:
    bool playOnAwake = true;  // plays each time the object becomes active
    bool loop = false;        // emit until Stop() instead of for `duration`
    float duration = 1;       // seconds of emission
    float rate = 20;          // particles per second while emitting
    int burst = 0;            // particles at once when played
    float lifetime = 0.6f;
    float speed = 2;
    float size = 0.2f;
    vec4 color{1, 1, 1, 1};  // alpha fades to 0 over each particle's life
    float gravity = 0;       // downward acceleration, units per second squared
    ParticleShape shape = ParticleShape::Cone;
    float spread = 25;             // cone half-angle in degrees
    float speedVariation = 0;      // 0..1: each particle loses up to this fraction of `speed`
    bool shrink = false;           // size falls to 0 over each particle's life
    int maxParticles = 256;        // oldest go first beyond this
    bool destroyWhenDone = false;  // one-shot copies remove their object once emission and particles end
    BlendMode blend = BlendMode::Alpha;

    // (Re)starts emission: a fresh burst and a new emission window each call; live particles stay. The
    // burst is born at the end of this frame, so a copy placed just after it is made emits where it was put.
    void Play();
    // Ends emission, including a burst not yet born; live particles finish their lives.
    void Stop();
    // Emitting (or about to): false once `duration` has run out, after Stop(), and while inactive.
    bool isPlaying() const { return playing_; }
    // Emitting or with particles still alive.
    bool isAlive() const { return playing_ || !particles_.empty(); }
    int particleCount() const { return static_cast<int>(particles_.size()); }

    // The live particles as the renderer draws them at game time `now`.
    void AppendBillboards(std::vector<Billboard>& out, double now) const;

    static void Describe(Fields<ParticleEffect>& f) {
        f("playOnAwake", &ParticleEffect::playOnAwake)("loop", &ParticleEffect::loop)(
            "duration", &ParticleEffect::duration)("rate", &ParticleEffect::rate)(
            "burst", &ParticleEffect::burst)("lifetime", &ParticleEffect::lifetime)(
            "speed", &ParticleEffect::speed)("size", &ParticleEffect::size)("color", &ParticleEffect::color)(
            "gravity", &ParticleEffect::gravity)("shape", &ParticleEffect::shape)(
            "spread", &ParticleEffect::spread)("speedVariation", &ParticleEffect::speedVariation)(
            "shrink", &ParticleEffect::shrink)("maxParticles", &ParticleEffect::maxParticles)(
            "destroyWhenDone", &ParticleEffect::destroyWhenDone)("blend", &ParticleEffect::blend);
    }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnLateFrame() override;

private:
    struct Particle {
        vec3 origin;
        vec3 velocity;
        double born;
    };
    void Spawn(double born);

    std::vector<Particle> particles_;
    Random rng_;
    bool playing_ = false;
    bool pendingStart_ = false;  // Play() was called; the burst and the window start at the next step
    bool everPlayed_ = false;
    bool destroyQueued_ = false;
    double playTime_ = 0;
    std::int64_t emitted_ = 0;  // particles of the steady rate emitted since playTime_
};

// What a feedback player does when played.
enum class FeedbackKind { CameraShake = 0, ScreenPulse = 1, HitFlash = 2 };

// A short timed feedback. None of them moves or recolours anything in the scene: they are reported to the
// renderer (through BuildEffectsDrawLists and FlashOf), so game logic never sees a moved camera.
class FeedbackPlayer : public Component {
public:
    FeedbackKind kind = FeedbackKind::CameraShake;
    Ref<GameObject> target;  // the shaken camera or flashed model; empty: this object
    float duration = 0.3f;
    float strength = 0.3f;  // shake distance, pulse opacity, flash mix
    vec4 color{1, 0, 0, 1};
    float frequency = 20;  // shake oscillations per second

    // Starts the feedback over from its beginning.
    void PlayFeedbacks();
    int timesPlayed() const { return played_; }
    // Stops it at once; every query below reads zero afterwards.
    void StopFeedbacks();

    // True from PlayFeedbacks() until `duration` of game time has passed (or it is stopped or disabled).
    bool isActive() const;
    // CameraShake: a world-space offset in the target's right/up plane, decaying to exactly zero.
    vec3 shakeOffset() const;
    // ScreenPulse: `color` with an alpha that rises to `strength` halfway and falls back to zero.
    vec4 pulseColor() const;
    // HitFlash: `color` with the mix amount in alpha, `strength` at once and fading to zero.
    vec4 flashColor() const;

    // The strongest hit flash on this object or any of its parents (rgb: colour, a: how much to mix it
    // into the model's own colour); zero alpha when nothing flashes. The renderer calls it per model.
    static vec4 FlashOf(const GameObject& object);

    ~FeedbackPlayer() override;

    static void Describe(Fields<FeedbackPlayer>& f) {
        f("kind", &FeedbackPlayer::kind)("target", &FeedbackPlayer::target)(
            "duration", &FeedbackPlayer::duration)("strength", &FeedbackPlayer::strength)(
            "color", &FeedbackPlayer::color)("frequency", &FeedbackPlayer::frequency);
    }

protected:
    void OnDisable() override { StopFeedbacks(); }

private:
    // 0 at the start, 1 at the end; negative when not running.
    float Progress() const;
    GameObject& Target() const;

    int played_ = 0;
    bool active_ = false;
    double startTime_ = 0;
    float phaseX_ = 0;
    float phaseY_ = 0;
};

// Appends every live particle of `scene` as a billboard and sets the strongest active screen pulse and the
// sum of the active camera shakes (to be added to the drawing camera's position). Called once per frame
// by the renderer, after the frame's game code has run.
void BuildEffectsDrawLists(Scene& scene, FrameDrawLists& out);

}  // namespace camp
