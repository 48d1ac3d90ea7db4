#include "platform/animation/Effects.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"

namespace camp {
namespace {

constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;

// Level tools and loaders may make effects with no engine running; they simply stand still there.
double Now() {
    Engine* e = Engine::TryCurrent();
    return e ? e->time().time : 0;
}

std::uint64_t DrawSeed() {
    Engine* e = Engine::TryCurrent();
    return e ? e->random().NextU32() : 1;
}

// Players with a hit flash that may be running; FlashOf looks only here, not through the whole scene.
std::vector<FeedbackPlayer*>& Flashing() {
    static std::vector<FeedbackPlayer*> players;
    return players;
}

}  // namespace

// ---- Particles ----

void ParticleEffect::Play() {
    playing_ = true;
    pendingStart_ = true;
    everPlayed_ = true;
}

void ParticleEffect::Stop() {
    playing_ = false;
    pendingStart_ = false;
}

void ParticleEffect::OnEnable() {
    if (playOnAwake) Play();
}

// A hidden effect shows nothing; coming back starts afresh rather than with stale particles.
void ParticleEffect::OnDisable() {
    Stop();
    particles_.clear();
}

void ParticleEffect::Spawn(double born) {
    float cosTheta;
    if (shape == ParticleShape::Sphere) {
        cosTheta = rng_.Range(-1.0f, 1.0f);
    } else {
        // Uniform over the cone's cap, not bunched at its axis.
        float cosSpread = std::cos(glm::radians(std::clamp(spread, 0.0f, 180.0f)));
        cosTheta = 1 - rng_.Value() * (1 - cosSpread);
    }
    float sinTheta = std::sqrt(std::max(0.0f, 1 - cosTheta * cosTheta));
    float phi = rng_.Range(0.0f, kTwoPi);
    vec3 local{sinTheta * std::cos(phi), cosTheta, sinTheta * std::sin(phi)};
    float variation = std::clamp(speedVariation, 0.0f, 1.0f);
    float v = speed * (1 - variation * rng_.Value());
    vec3 dir = shape == ParticleShape::Sphere ? local : transform().TransformDirection(local);
    if (static_cast<int>(particles_.size()) >= std::max(0, maxParticles)) {
        if (particles_.empty()) return;
        particles_.erase(particles_.begin());
    }
    particles_.push_back({transform().position(), dir * v, born});
}

void ParticleEffect::OnLateFrame() {
    double now = Now();
    if (pendingStart_) {
        pendingStart_ = false;
        playTime_ = now;
        emitted_ = 0;
        rng_.Seed(DrawSeed());
        for (int i = 0; i < burst; ++i) Spawn(now);
    }
    if (playing_) {
        double elapsed = now - playTime_;
        if (rate > 0) {
            // The k-th particle of the steady rate is born at playTime_ + k / rate, whatever the frame
            // length, so a loop looks the same at any frame rate.
            auto due = static_cast<std::int64_t>(std::floor(elapsed * rate)) + 1;
            if (!loop) due = std::min(due, static_cast<std::int64_t>(std::ceil(duration * rate)));
            // After a long stall only the particles that could still be alive are worth making.
            emitted_ = std::max(emitted_, due - std::max(0, maxParticles));
            for (; emitted_ < due; ++emitted_) {
                double born = playTime_ + static_cast<double>(emitted_) / rate;
                if (now - born < lifetime) Spawn(born);
            }
        }
        if (!loop && elapsed >= duration) playing_ = false;
    }
    std::erase_if(particles_, [&](const Particle& p) { return now - p.born >= lifetime; });

    if (destroyWhenDone && everPlayed_ && !isAlive() && !destroyQueued_) {
        destroyQueued_ = true;
        gameObject().scene().Destroy(&gameObject());
    }
}

void ParticleEffect::AppendBillboards(std::vector<Billboard>& out, double now) const {
    const vec3 g{0, -gravity, 0};
    for (const Particle& p : particles_) {
        auto age = static_cast<float>(now - p.born);
        if (age < 0 || age >= lifetime) continue;
        float left = 1 - age / lifetime;
        Billboard b;
        b.position = p.origin + p.velocity * age + 0.5f * g * age * age;
        b.size = shrink ? size * left : size;
        b.color = {color.x, color.y, color.z, color.w * left};
        b.additive = blend == BlendMode::Additive;
        out.push_back(b);
    }
}

// ---- Feedbacks ----

FeedbackPlayer::~FeedbackPlayer() {
    std::erase(Flashing(), this);
}

void FeedbackPlayer::PlayFeedbacks() {
    ++played_;
    active_ = true;
    startTime_ = Now();
    if (kind == FeedbackKind::CameraShake) {
        // Each shake starts at its own point of the wave, so repeated hits do not all jolt the same way.
        Random r(DrawSeed());
        phaseX_ = r.Range(0.0f, kTwoPi);
        phaseY_ = r.Range(0.0f, kTwoPi);
    }
    if (kind == FeedbackKind::HitFlash &&
        std::find(Flashing().begin(), Flashing().end(), this) == Flashing().end())
        Flashing().push_back(this);
}

void FeedbackPlayer::StopFeedbacks() {
    active_ = false;
    std::erase(Flashing(), this);
}

float FeedbackPlayer::Progress() const {
    if (!active_ || duration <= 0) return -1;
    auto t = static_cast<float>((Now() - startTime_) / duration);
    return t < 1 ? std::max(t, 0.0f) : -1;
}

bool FeedbackPlayer::isActive() const {
    return Progress() >= 0;
}

GameObject& FeedbackPlayer::Target() const {
    GameObject* t = target.Get();
    return t ? *t : gameObject();
}

vec3 FeedbackPlayer::shakeOffset() const {
    float t = Progress();
    if (kind != FeedbackKind::CameraShake || t < 0) return {0, 0, 0};
    float elapsed = t * duration;
    float amplitude = strength * (1 - t);
    // Two waves at unrelated rates, so the camera wanders rather than swinging on a line.
    float x = std::sin(kTwoPi * frequency * elapsed + phaseX_);
    float y = std::sin(kTwoPi * frequency * 1.37f * elapsed + phaseY_);
    const Transform& tr = Target().transform;
    return (tr.right() * x + tr.up() * y) * amplitude;
}

vec4 FeedbackPlayer::pulseColor() const {
    float t = Progress();
    if (kind != FeedbackKind::ScreenPulse || t < 0) return {0, 0, 0, 0};
    return {color.x, color.y, color.z, strength * std::sin(std::numbers::pi_v<float> * t)};
}

vec4 FeedbackPlayer::flashColor() const {
    float t = Progress();
    if (kind != FeedbackKind::HitFlash || t < 0) return {0, 0, 0, 0};
    return {color.x, color.y, color.z, strength * (1 - t)};
}

vec4 FeedbackPlayer::FlashOf(const GameObject& object) {
    vec4 best{0, 0, 0, 0};
    for (const Transform* t = &object.transform; t; t = t->parent()) {
        const GameObject* o = &t->gameObject();
        for (const FeedbackPlayer* p : Flashing()) {
            if (&p->Target() != o) continue;
            vec4 c = p->flashColor();
            if (c.w > best.w) best = c;
        }
    }
    return best;
}

// ---- Draw lists ----

void BuildEffectsDrawLists(Scene& scene, FrameDrawLists& out) {
    double now = Now();
    for (const ParticleEffect* e : scene.FindObjectsOfType<ParticleEffect>())
        if (e->enabled()) e->AppendBillboards(out.billboards, now);
    vec3 shake{0, 0, 0};
    vec4 pulse{0, 0, 0, 0};
    for (const FeedbackPlayer* p : scene.FindObjectsOfType<FeedbackPlayer>()) {
        if (!p->enabled()) continue;
        shake += p->shakeOffset();
        vec4 c = p->pulseColor();
        if (c.w > pulse.w) pulse = c;
    }
    out.cameraShakeOffset = shake;
    out.screenPulse = pulse;
}

}  // namespace camp
