// Effects: particle bursts and loops drawn as billboards, and feedback players (a camera shake on the rig,
// a screen pulse such as a red vignette flash, a hit flash on a model). The game only plays and stops
// them; how they look is level data.
#pragma once

#include "platform/Component.h"
#include "platform/Fields.h"

namespace camp {

class ParticleEffect : public Component {
public:
    bool playOnAwake = true;
    bool loop = false;
    float duration = 1;  // seconds of emission
    float rate = 20;     // particles per second while emitting
    int burst = 0;       // particles at once when played
    float lifetime = 0.6f;
    float speed = 2;
    float size = 0.2f;
    vec4 color{1, 1, 1, 1};
    float gravity = 0;

    void Play();
    void Stop();
    bool isPlaying() const { return playing_; }

    static void Describe(Fields<ParticleEffect>& f) {
        f("playOnAwake", &ParticleEffect::playOnAwake)("loop", &ParticleEffect::loop)(
            "duration", &ParticleEffect::duration)("rate", &ParticleEffect::rate)(
            "burst", &ParticleEffect::burst)("lifetime", &ParticleEffect::lifetime)(
            "speed", &ParticleEffect::speed)("size", &ParticleEffect::size)("color", &ParticleEffect::color)(
            "gravity", &ParticleEffect::gravity);
    }

protected:
    void OnStart() override {
        if (playOnAwake) Play();
    }

private:
    bool playing_ = false;
};

// What a feedback player does when played.
enum class FeedbackKind { CameraShake = 0, ScreenPulse = 1, HitFlash = 2 };

class FeedbackPlayer : public Component {
public:
    FeedbackKind kind = FeedbackKind::CameraShake;
    Ref<GameObject> target;  // the shaken rig or flashed model; empty: this object
    float duration = 0.3f;
    float strength = 0.3f;  // shake distance, pulse opacity, flash mix
    vec4 color{1, 0, 0, 1};

    void PlayFeedbacks();
    int timesPlayed() const { return played_; }

    static void Describe(Fields<FeedbackPlayer>& f) {
        f("kind", &FeedbackPlayer::kind)("target", &FeedbackPlayer::target)(
            "duration", &FeedbackPlayer::duration)("strength", &FeedbackPlayer::strength)(
            "color", &FeedbackPlayer::color);
    }

private:
    int played_ = 0;
};

}  // namespace camp
