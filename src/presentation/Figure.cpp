#include "presentation/Figure.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Screen.h"
#include "platform/scene/Time.h"
#include "zombies/ZombieController.h"

namespace camp {

namespace {

constexpr float kTwoPi = 6.2831853f;
// Metres in front of the camera within which a figure on screen is posed every frame.
constexpr float kNearCamera = 30;
enum Joint { kRig, kTorso, kHead, kShoulder, kElbow = kShoulder + 2, kHip = kElbow + 2, kKnee = kHip + 2 };
// The joint each joint turns with (the rig with the object); every parent comes before its children.
constexpr int kParent[Figure::kJoints] = {-1,   kRig, kTorso, kTorso,  kTorso, kShoulder, kShoulder + 1,
                                          kRig, kRig, kHip,   kHip + 1};

}  // namespace

FigureBuild Figure::build() const {
    FigureBuild b;
    b.height = height;
    b.width = width;
    b.bulk = bulk;
    b.hunch = hunch;
    b.reach = reach;
    b.stride = stride;
    b.swing = swing;
    b.bounce = bounce;
    return b;
}

void Figure::OnCreate() {
    static std::uint64_t figures = 0;
    lodPhase_ = figures++;
    animator_ = gameObject().GetComponent<Animator>();
    Build();
    if (auto* flash = gameObject().GetComponentInParent<FeedbackPlayer>())
        if (flash->kind == FeedbackKind::HitFlash) hitFlash_ = flash;
}

void Figure::Build() {
    const FigureBuild b = build();
    const float h = b.height;
    const float armThick = 0.065f * h * b.bulk, legThick = 0.085f * h * b.bulk;
    const float depth = 0.12f * h * b.bulk, torsoWidth = 2 * b.shoulderHalfWidth() * 0.92f;
    const float head = b.headSize();
    parts_.clear();
    parts_.reserve(22);
    // A part of zero alpha is one the level leaves out.
    auto part = [this](int joint, vec3 center, vec3 size, vec4 color, float emission = 0) {
        if (color.w > 0) parts_.push_back({center, size, color, emission, static_cast<std::uint8_t>(joint)});
    };

    part(kRig, vec3(0, b.legLength(), 0), vec3(2 * b.hipHalfWidth() + legThick, 0.07f * h, depth * 0.95f),
         legColor);  // the pelvis
    const float torsoLen = b.torsoLength();
    // Shoulders wider than the waist: the chest sits on a narrower belly.
    part(kTorso, vec3(0, torsoLen * 0.22f, 0), vec3(torsoWidth * 0.82f, torsoLen * 0.44f, depth * 0.92f),
         topColor);
    part(kTorso, vec3(0, torsoLen * 0.68f, 0), vec3(torsoWidth, torsoLen * 0.56f, depth), topColor);
    part(kTorso, vec3(torsoWidth * 0.22f, -0.02f * h, depth * 0.4f),
         vec3(torsoWidth * 0.3f, 0.1f * h, 0.02f * h), tatterColor);
    part(kTorso, vec3(0, torsoLen * 0.6f, -depth * 0.5f - 0.05f * h),
         vec3(torsoWidth * 0.8f, torsoLen * 0.65f, 0.1f * h), packColor);  // the backpack

    part(kHead, vec3(0, 0.02f * h, 0), vec3(head * 0.45f, 0.05f * h, head * 0.45f), skinColor);  // the neck
    part(kHead, vec3(0, 0.04f * h + head * 0.5f, 0.01f * h), vec3(head * 0.86f, head, head * 0.92f),
         skinColor);  // the skull
    part(kHead, vec3(0, 0.04f * h + head * 0.95f, -0.005f * h),
         vec3(head * 0.92f, head * 0.22f, head * 0.98f), hairColor);
    for (int side = 0; side < 2; ++side) {
        float x = (side == 0 ? -1.f : 1.f) * head * 0.2f;
        part(kHead, vec3(x, 0.04f * h + head * 0.58f, 0.01f * h + head * 0.46f),
             vec3(head * 0.16f, head * 0.1f, 0.01f * h), eyeColor, 0.8f);
    }

    for (int side = 0; side < 2; ++side) {
        const float upper = b.upperArmLength(), lower = b.lowerArmLength();
        part(kShoulder + side, vec3(0, -upper * 0.45f, 0),
             vec3(armThick * 1.1f, upper * 1.05f, armThick * 1.1f), topColor);
        part(kElbow + side, vec3(0, -lower * 0.45f, 0), vec3(armThick, lower * 0.95f, armThick),
             skinColor);  // the forearm
        part(kElbow + side, vec3(0, -lower, 0.005f * h), vec3(armThick * 1.15f, 0.06f * h, armThick * 1.2f),
             skinColor);  // the hand

        const float thigh = b.thighLength(), shin = b.shinLength();
        part(kHip + side, vec3(0, -thigh * 0.5f, 0), vec3(legThick, thigh * 1.04f, legThick * 1.05f),
             legColor);
        const float footHeight = 0.05f * h;
        part(kKnee + side, vec3(0, -(shin - footHeight) * 0.5f, 0),
             vec3(legThick * 0.9f, shin - footHeight, legThick * 0.95f), legColor);
        part(kKnee + side, vec3(0, -shin + footHeight * 0.5f, 0.035f * h),
             vec3(legThick * 1.05f, footHeight, 0.15f * h), bootColor);
    }
    // Whatever the pose: arms raised overhead reach past the head, and a fall lays the figure its height
    // along the ground from its feet, thrown as far again as the death throw.
    const float across = 1.3f * h + std::max(deathThrow, 0.f);
    boundsCenter_ = vec3(0, 0.5f * h, 0);
    boundsHalf_ = vec3(across, 0.8f * h, across);
}

void Figure::WorldFrames(const glm::mat4& toWorld, std::span<glm::mat4> out) const {
    const FigureBuild b = build();
    // Each joint's pivot in its parent's frame; the rig's is where the pose puts it.
    const vec3 pivot[kJoints] = {pose_.rootOffset,
                                 vec3(0, b.legLength(), 0),
                                 vec3(0, b.torsoLength(), 0),
                                 ShoulderPivot(b, 0),
                                 ShoulderPivot(b, 1),
                                 vec3(0, -b.upperArmLength(), 0),
                                 vec3(0, -b.upperArmLength(), 0),
                                 HipPivot(b, 0),
                                 HipPivot(b, 1),
                                 vec3(0, -b.thighLength(), 0),
                                 vec3(0, -b.thighLength(), 0)};
    const quat turn[kJoints] = {pose_.rootRotation, pose_.torso,    pose_.head,     pose_.shoulder[0],
                                pose_.shoulder[1],  pose_.elbow[0], pose_.elbow[1], pose_.hip[0],
                                pose_.hip[1],       pose_.knee[0],  pose_.knee[1]};
    // One pass down the hierarchy, each joint's matrix made as a transform makes its own.
    for (int j = 0; j < kJoints; ++j) {
        glm::mat4 local = glm::mat4_cast(glm::normalize(turn[j]));
        local[3] = vec4(pivot[j], 1);
        out[static_cast<size_t>(j)] =
            (kParent[j] < 0 ? toWorld : out[static_cast<size_t>(kParent[j])]) * local;
    }
}

glm::mat4 Figure::JointToWorld(int index) const {
    glm::mat4 frames[kJoints];
    WorldFrames(transform().localToWorldMatrix(), frames);
    return frames[index];
}

void Figure::OnEnable() {
    MeshGroup::OnEnable();
    hasLast_ = false;
    posed_ = false;  // shown again: posed at once, whatever its level of detail
    offScreen_ = false;
    owed_ = 0;
    animatorSeen_ = 0;
    if (Animator* a = animator_.Get()) {
        // Only what happens from now on plays; an earlier attack or death is not replayed.
        attacks_ = a->TriggerCount("attack");
        deaths_ = a->TriggerCount("die");
        damages_ = a->TriggerCount("damage");
        reloads_ = a->TriggerCount("reload");
    }
    if (FeedbackPlayer* f = hitFlash_.Get()) flashes_ = f->timesPlayed();
    // A zombie brought back to life stands again; one still dead (its model shown again as the survivor
    // comes near) stays down.
    if (auto* zombie = gameObject().GetComponentInParent<ZombieController>(); zombie && zombie->isAlive) {
        state_.dieTime = -1;
        state_.knock = {0, 0};
    }
}

void Figure::OnDisable() {
    MeshGroup::OnDisable();
    // Hidden by itself (out of sight), the figure keeps its state; switched off with its owner, it is
    // put back on its feet for the owner's next life.
    if (gameObject().activeSelf()) {
        state_ = FigureState{};
        reloadTime_ = -1;
        aimWeight_ = 0;
    }
}

void Figure::KnockBack(vec3 push) {
    push.y = 0;
    if (glm::length(push) < 1e-4f || deathThrow <= 0) return;
    vec3 local = glm::inverse(transform().rotation()) * glm::normalize(push) * deathThrow;
    state_.knock = {local.x, local.z};
}

void Figure::OnLateFrame() {
    const float dt = Time::deltaTime();
    // Off screen when it last looked, it waits for its own frame of the few: its state catches up
    // then, over the whole wait, and it looks at the screen again.
    if (offScreen_ && (Time::frameCount() + lodPhase_) % kOffScreenEvery != 0) {
        owed_ += dt;
        return;
    }
    Advance(owed_ + dt);
    owed_ = 0;
    if (PoseDue()) Apply();
}

// Posing is most of what a horde costs a frame, so a zombie the player can make out least is posed
// least often: one on screen and near the camera every frame, one on screen but farther every other
// frame, one off screen every fourth; one off screen standing still keeps its last pose until it moves,
// acts or comes into view. Neighbours are posed on different frames, so the work is spread evenly. One
// off screen does nothing else between its frames either: its state advances on them, over the whole
// wait, so a pose, when it comes, is the pose of its moment.
bool Figure::PoseDue() {
    // Only a zombie's figure: the survivor's hands carry the weapon whose muzzle the game aims from.
    if (lodCrowd_ < 0) lodCrowd_ = gameObject().GetComponentInParent<ZombieController>() ? 1 : 0;
    const Camera* cam = lodCrowd_ ? Camera::main() : nullptr;
    offScreen_ = false;
    if (!cam || !posed_) return true;
    vec3 at = transform().position() + math::Up * (height * 0.5f);
    vec3 screen = cam->WorldToScreenPoint(at);
    const float margin = 0.1f * static_cast<float>(std::max(Screen::width(), Screen::height()));
    bool onScreen = screen.z > 0 && screen.x > -margin && screen.y > -margin &&
                    screen.x < static_cast<float>(Screen::width()) + margin &&
                    screen.y < static_cast<float>(Screen::height()) + margin;
    std::uint64_t every = 1;
    if (!onScreen) {
        offScreen_ = true;
        if (posedStill_ && StandingStill()) return false;
        every = kOffScreenEvery;
    } else if (screen.z > kNearCamera) {
        every = 2;
    }
    return (Time::frameCount() + lodPhase_) % every == 0;
}

void Figure::Advance(float dt) {
    // Ground speed and heading come from how far the figure really moved, so the feet keep pace with any
    // mover (physics, navigation, code) and the step rate holds at any frame rate.
    vec3 now = transform().position();
    if (dt > 0) {
        vec3 moved = now - lastPosition_;
        moved.y = 0;
        float distance = glm::length(moved);
        if (!hasLast_ || distance > 5) distance = 0;  // a first frame or a jump is no step
        float k = 1 - std::exp(-12 * dt);
        state_.speed += (distance / dt - state_.speed) * k;
        if (distance > 1e-4f) {
            vec3 local = glm::inverse(transform().rotation()) * moved;
            vec2 heading(local.x, local.z);
            if (glm::length(heading) > 1e-5f) {
                vec2 blended = state_.direction + (glm::normalize(heading) - state_.direction) * k;
                if (glm::length(blended) > 1e-4f) state_.direction = glm::normalize(blended);
            }
        }
        state_.gaitPhase = std::fmod(state_.gaitPhase + distance / std::max(stride, 0.1f) * kTwoPi, kTwoPi);
        state_.time += dt;
    }
    lastPosition_ = now;
    hasLast_ = true;

    auto tick = [dt](float& t, float end) {
        if (t < 0) return;
        t += dt;
        if (end > 0 && t > end) t = -1;
    };
    tick(state_.attackTime, FigureClips::windUp + FigureClips::strike + FigureClips::recover);
    tick(state_.flinchTime, FigureClips::flinch);
    tick(reloadTime_, reloadSeconds);
    tick(state_.dieTime, 0);

    Animator* a = animator_.Get();
    if (a && a->version() != animatorSeen_) {  // what the animator says, read again only when it changed
        animatorSeen_ = a->version();
        if (int n = a->TriggerCount("attack"); n != attacks_) {
            attacks_ = n;
            state_.attackTime = 0;
        }
        if (int n = a->TriggerCount("die"); n != deaths_) {
            deaths_ = n;
            if (state_.dieTime < 0) state_.dieTime = 0;
        }
        if (int n = a->TriggerCount("damage"); n != damages_) {
            damages_ = n;
            state_.flinchTime = 0;
        }
        if (int n = a->TriggerCount("reload"); n != reloads_) {
            reloads_ = n;
            if (reloadSeconds > 0) reloadTime_ = 0;
        }
        aimingSaid_ = a->GetBool("isAiming");
        busySaid_ = busyLayer >= 0 ? a->GetLayerWeight(busyLayer) : 0;
        offsetSaid_ = a->GetFloat("randomOffset");
    }
    if (a) {
        state_.aiming = aimingSaid_ && state_.dieTime < 0;
        state_.busyWeight = std::max(busySaid_, reloadTime_ >= 0 ? 1.f : 0.f);
        if (state_.aiming) state_.busyWeight = 0;
    }
    if (FeedbackPlayer* f = hitFlash_.Get(); f && f->timesPlayed() != flashes_) {
        flashes_ = f->timesPlayed();
        state_.flinchTime = 0;
    }
    float target = state_.aiming && weaponGrip ? 1.f : 0.f;
    aimWeight_ += (target - aimWeight_) * (dt > 0 ? 1 - std::exp(-14 * dt) : 0);
}

bool Figure::StandingStill() const {
    return state_.speed < 0.05f && state_.attackTime < 0 && state_.flinchTime < 0 && state_.dieTime < 0 &&
           reloadTime_ < 0 && aimWeight_ < 1e-3f;
}

void Figure::Apply() {
    posed_ = true;
    posedStill_ = StandingStill();
    FigureState s = state_;
    if (animator_) s.gaitPhase += offsetSaid_ * kTwoPi;
    pose_ = ComputeFigurePose(build(), s);
    if (aimWeight_ > 1e-3f) ReachForWeapon();
}

void Figure::ReachForWeapon() {
    GameObject* grip = weaponGrip.Get();
    if (!grip) return;
    const FigureBuild b = build();
    Transform& g = grip->transform;
    const bool rifle = animator_ && animator_->GetBool("isRifle");
    // The right hand closes under the grip; the left one cups it (pistol) or holds the fore-end (rifle).
    vec3 right = g.position() - g.up() * (0.03f * b.height);
    vec3 left = rifle ? g.position() + g.forward() * (0.2f * b.height) - g.up() * (0.02f * b.height)
                      : right - g.right() * (0.04f * b.height) - g.forward() * (0.02f * b.height);
    // Into the torso's frame: model, then the rig's offset, then the torso's pivot and turn.
    auto toTorso = [&](vec3 world) {
        vec3 model = transform().InverseTransformPoint(world);
        vec3 rig = glm::inverse(pose_.rootRotation) * (model - pose_.rootOffset);
        return glm::inverse(pose_.torso) * (rig - vec3(0, b.legLength(), 0));
    };
    const vec3 targets[2] = {toTorso(left), toTorso(right)};
    for (int side = 0; side < 2; ++side) {
        vec3 pole((side == 0 ? -0.7f : 0.7f), -1, -0.3f);
        quat shoulder, elbow;
        ReachArm(targets[side] - ShoulderPivot(b, side), pole, b.upperArmLength(), b.lowerArmLength(),
                 shoulder, elbow);
        pose_.shoulder[side] = glm::slerp(pose_.shoulder[side], shoulder, aimWeight_);
        pose_.elbow[side] = glm::slerp(pose_.elbow[side], elbow, aimWeight_);
    }
}

}  // namespace camp
