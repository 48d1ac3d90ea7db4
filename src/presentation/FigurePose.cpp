#include "presentation/FigurePose.h"

#include <algorithm>
#include <cmath>

namespace camp {

namespace {

constexpr float kPi = 3.14159265f;

float Radians(float degrees) {
    return degrees * kPi / 180;
}

float Smooth(float edge0, float edge1, float x) {
    float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

quat Pitch(float radians) {
    return glm::angleAxis(radians, math::Right);
}

quat Roll(float radians) {
    return glm::angleAxis(radians, math::Forward);
}

// Arms hang a little away from the body: the left one turns toward -x, the right one toward +x.
quat Outward(int side, float radians) {
    return Roll(side == 0 ? -radians : radians);
}

// How much of the attack overlays the walk: quick in, held through the strike, eased out.
float AttackWeight(float t) {
    if (t < 0) return 0;
    const float strikeEnd = FigureClips::windUp + FigureClips::strike;
    if (t < strikeEnd) return Smooth(0, 0.12f, t);
    return 1 - Smooth(strikeEnd, strikeEnd + FigureClips::recover, t);
}

}  // namespace

vec3 ShoulderPivot(const FigureBuild& b, int side) {
    float x = side == 0 ? -b.shoulderHalfWidth() : b.shoulderHalfWidth();
    return {x, b.torsoLength() - 0.03f * b.height, 0};
}

vec3 HipPivot(const FigureBuild& b, int side) {
    return {side == 0 ? -b.hipHalfWidth() : b.hipHalfWidth(), b.legLength(), 0};
}

void ReachArm(vec3 target, vec3 pole, float upper, float lower, quat& shoulder, quat& elbow) {
    float d = glm::length(target);
    if (d < 1e-4f) {
        shoulder = quat(1, 0, 0, 0);
        elbow = Pitch(-kPi * 0.9f);
        return;
    }
    vec3 toward = target / d;
    d = std::clamp(d, std::abs(upper - lower) + 1e-3f, upper + lower - 1e-3f);
    // The law of cosines gives the angle at the shoulder between the target line and the upper arm, and
    // the inner angle at the elbow.
    float atShoulder =
        std::acos(std::clamp((upper * upper + d * d - lower * lower) / (2 * upper * d), -1.f, 1.f));
    float inner =
        std::acos(std::clamp((upper * upper + lower * lower - d * d) / (2 * upper * lower), -1.f, 1.f));
    vec3 side = pole - glm::dot(pole, toward) * toward;
    if (glm::length(side) < 1e-4f) side = glm::abs(toward.y) < 0.9f ? vec3(0, -1, 0) : vec3(0, 0, -1);
    side = glm::normalize(side);
    vec3 along = std::cos(atShoulder) * toward + std::sin(atShoulder) * side;  // the upper arm
    // The limb's frame: it hangs along -y and the forearm folds toward +z, so +z faces the hand.
    vec3 y = -along;
    vec3 z = toward - glm::dot(toward, along) * along;
    z = glm::length(z) < 1e-4f ? glm::normalize(glm::cross(y, vec3(1, 0, 0))) : glm::normalize(z);
    vec3 x = glm::cross(y, z);
    shoulder = glm::quat_cast(glm::mat3(x, y, z));
    elbow = Pitch(-(kPi - inner));
}

FigurePose ComputeFigurePose(const FigureBuild& b, const FigureState& s) {
    FigurePose p;
    const float fallen =
        s.dieTime < 0 ? 0 : std::pow(std::clamp(s.dieTime / FigureClips::fall, 0.f, 1.f), 2.f);
    const float walk = Smooth(0.15f, 1.2f, s.speed) * (1 - fallen);
    // A stride of this length needs the legs to swing this far either way, so the feet keep to the ground.
    const float legSwing = std::asin(std::clamp(b.stride / (4 * b.legLength()), 0.f, 0.8f)) * b.swing;
    const float amplitude = legSwing * walk;
    const float phase = s.gaitPhase;

    // Legs swing in the plane of the motion; sideways steps are shorter.
    vec3 heading(s.direction.x, 0, s.direction.y);
    vec3 axis = glm::cross(math::Up, heading);
    axis = glm::length(axis) < 1e-3f ? math::Right : glm::normalize(axis);
    float sideways = 0.55f + 0.45f * std::abs(s.direction.y);
    for (int i = 0; i < 2; ++i) {
        float sign = i == 0 ? 1.f : -1.f;
        float angle = sign * amplitude * sideways * std::sin(phase);
        p.hip[i] = glm::angleAxis(-angle, axis);
        // The knee folds while its leg swings forward, and a little through the stance.
        float lift = std::max(0.f, sign * std::cos(phase));
        p.knee[i] = Pitch(walk * (0.12f + 1.1f * lift) * b.swing);
    }
    p.rootOffset.y = -b.bounce * walk * std::abs(std::sin(phase));

    // Torso: the build's hunch, a lean into the walk, and the idle breath.
    float breath = std::sin(2 * kPi * s.time / FigureClips::breath);
    float lean = Radians(b.hunch) + walk * Radians(5) + (1 - walk) * Radians(1.5f) * breath;
    float twist = s.aiming ? 0 : 0.25f * amplitude * std::sin(phase);
    float headPitch = -0.6f * Radians(b.hunch);

    // Arms: swing against the legs, from the build's reach.
    float reach = Radians(b.reach);
    for (int i = 0; i < 2; ++i) {
        float sign = i == 0 ? -1.f : 1.f;
        float armSwing = sign * 0.8f * amplitude * std::sin(phase) * (reach > 0.5f ? 0.35f : 1.f);
        p.shoulder[i] = Pitch(-(reach + armSwing)) * Outward(i, 0.08f + 0.04f * (1 - walk) * breath);
        p.elbow[i] = Pitch(-(reach > 0.5f ? 0.15f : 0.25f + 0.35f * walk));
    }

    // Hands busy at the chest.
    if (s.busyWeight > 0) {
        for (int i = 0; i < 2; ++i) {
            quat busyShoulder = Pitch(Radians(-40)) * Outward(i, -0.35f);
            p.shoulder[i] = glm::slerp(p.shoulder[i], busyShoulder, s.busyWeight);
            p.elbow[i] = glm::slerp(p.elbow[i], Pitch(Radians(-110)), s.busyWeight);
        }
        headPitch += Radians(20) * s.busyWeight;
    }

    // Attack: both arms rise overhead through the wind-up and come down hard on the strike.
    if (float w = AttackWeight(s.attackTime); w > 0) {
        float t = s.attackTime;
        float up = Smooth(0, FigureClips::windUp, t);
        float down = Smooth(FigureClips::windUp, FigureClips::windUp + FigureClips::strike, t);
        float armPitch = Radians(-40) + Radians(-120) * up + Radians(130) * down;
        float torsoLean = Radians(-12) * up + Radians(35) * down;
        for (int i = 0; i < 2; ++i) {
            p.shoulder[i] = glm::slerp(p.shoulder[i], Pitch(armPitch) * Outward(i, 0.12f), w);
            p.elbow[i] = glm::slerp(p.elbow[i], Pitch(Radians(-25) * (1 - down)), w);
        }
        lean += torsoLean * w;
    }

    // Flinch: a jolt back, over in a moment.
    if (s.flinchTime >= 0 && s.flinchTime < FigureClips::flinch) {
        float w = std::sin(kPi * s.flinchTime / FigureClips::flinch);
        lean -= Radians(14) * w;
        headPitch -= Radians(18) * w;
    }

    // Death: the whole figure topples backwards about its feet and stays down, arms flung out.
    if (fallen > 0) {
        p.rootRotation = Pitch(-kPi / 2 * fallen);
        if (float throwLength = glm::length(s.knock); throwLength > 1e-4f) {
            // Thrown by the shot: it goes over the way the shot pushed it, sliding there fast at first.
            vec3 away = vec3(s.knock.x, 0, s.knock.y) / throwLength;
            float thrown = 1 - std::pow(1 - std::clamp(s.dieTime / FigureClips::fall, 0.f, 1.f), 3.f);
            p.rootRotation = glm::angleAxis(-kPi / 2 * fallen, glm::cross(away, math::Up));
            p.rootOffset += vec3(s.knock.x, 0, s.knock.y) * thrown;
        }
        // Lying on its back, the torso's thickness keeps it above the ground.
        p.rootOffset.y += fallen * 0.09f * b.height * b.bulk;
        for (int i = 0; i < 2; ++i) {
            p.shoulder[i] = glm::slerp(p.shoulder[i], Pitch(Radians(-150)) * Outward(i, 0.6f), fallen);
            p.elbow[i] = glm::slerp(p.elbow[i], Pitch(Radians(-20)), fallen);
            p.knee[i] = glm::slerp(p.knee[i], Pitch(Radians(i == 0 ? 35 : 5)), fallen);
            p.hip[i] = glm::slerp(p.hip[i], Pitch(Radians(i == 0 ? -20 : 0)) * Outward(i, 0.2f), fallen);
        }
        lean *= 1 - fallen;
        headPitch = glm::mix(headPitch, Radians(-15), fallen);
    }

    p.torso = Pitch(lean) * glm::angleAxis(twist, math::Up);
    p.head = Pitch(headPitch);
    return p;
}

}  // namespace camp
