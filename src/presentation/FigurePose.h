// The pose of a procedural figure at one moment: joint rotations worked out from what the figure is doing
// (walking at a speed, aiming, striking, falling, flinching). Pure maths, so the clips can be checked
// without a scene.
#pragma once

#include "platform/math/Math.h"

namespace camp {

// How a kind of figure is built and moves; every length follows from `height`.
struct FigureBuild {
    float height = 1.8f;
    float width = 1;       // shoulders and hips against the survivor's
    float bulk = 1;        // limb and torso thickness
    float hunch = 0;       // torso lean forward at rest, degrees
    float reach = 0;       // arms raised forward at rest, degrees
    float stride = 1.5f;   // metres covered by one walk cycle (two steps)
    float swing = 1;       // how far arms and legs swing against a survivor's walk
    float bounce = 0.04f;  // metres the hips rise and fall per step

    float legLength() const { return 0.5f * height; }
    float thighLength() const { return 0.26f * height; }
    float shinLength() const { return legLength() - thighLength(); }
    float torsoLength() const { return 0.3f * height; }
    float upperArmLength() const { return 0.17f * height; }
    float lowerArmLength() const { return 0.17f * height; }
    float shoulderHalfWidth() const { return 0.12f * height * width; }
    float hipHalfWidth() const { return 0.055f * height * width; }
    float headSize() const { return 0.15f * height; }
};

// What the figure is doing now. Times are seconds since the clip began; negative: not playing.
struct FigureState {
    float time = 0;        // seconds the figure has been shown, for the idle breathing
    float gaitPhase = 0;   // radians: one walk cycle per 2π
    float speed = 0;       // metres per second over the ground
    vec2 direction{0, 1};  // unit heading of the motion in the figure's own frame (x right, y forward)
    bool aiming = false;
    float attackTime = -1;  // wind-up, strike, recovery
    float dieTime = -1;     // the fall, then lying still
    vec2 knock{0, 0};       // local x, z: how far and which way the fall throws the figure (0: straight back)
    float flinchTime = -1;
    float busyWeight = 0;  // 0..1: hands busy at the chest (healing, reloading)
};

struct FigurePose {
    vec3 rootOffset{0, 0, 0};  // the whole rig against the model, pivoting at the feet
    quat rootRotation{1, 0, 0, 0};
    quat torso{1, 0, 0, 0};  // at the hips
    quat head{1, 0, 0, 0};
    quat shoulder[2]{};  // left, right; in the torso's frame, the arm hanging along -y at rest
    quat elbow[2]{};
    quat hip[2]{};  // the leg hanging along -y at rest
    quat knee[2]{};
};

// Clip lengths (seconds), as the look of the game sets them.
struct FigureClips {
    static constexpr float windUp = 0.5f;  // the strike lands when the attack's hit is dealt
    static constexpr float strike = 0.25f;
    static constexpr float recover = 0.6f;
    static constexpr float fall = 0.6f;
    static constexpr float flinch = 0.15f;
    static constexpr float breath = 2;
};

FigurePose ComputeFigurePose(const FigureBuild& build, const FigureState& state);

// The two-bone reach of an arm: rotations of the upper arm (in the parent frame) and of the elbow that
// put the hand at `target`, both given from the shoulder in the parent frame. The elbow bends toward
// `pole`. A target beyond reach straightens the arm toward it.
void ReachArm(vec3 target, vec3 pole, float upper, float lower, quat& shoulder, quat& elbow);

// The rig's pivots in the model's frame (x right, y up, z forward), shared by the builder and the pose.
vec3 ShoulderPivot(const FigureBuild& build, int side);  // in the torso's frame; side 0 left, 1 right
vec3 HipPivot(const FigureBuild& build, int side);       // in the model's frame

}  // namespace camp
