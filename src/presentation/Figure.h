// A character's look: a low-poly figure built from parts (head, torso, arms and legs that pivot at the
// shoulders, elbows, hips and knees) and posed every frame from what the character's animator is told,
// so the game only sets animator parameters and the figure walks, aims, strikes, flinches and falls.
// The parts are boxes the figure holds itself, drawn as one mesh group from its eleven joints: a horde
// of figures adds no scene objects and no renderers.
#pragma once

#include "platform/animation/Animator.h"
#include "platform/animation/Effects.h"
#include "platform/scene/Fields.h"
#include "platform/scene/MeshGroup.h"
#include "presentation/FigurePose.h"

namespace camp {

class Figure : public MeshGroup {
public:
    // Build
    float height = 1.8f;
    float width = 1;
    float bulk = 1;
    float hunch = 0;      // degrees forward
    float reach = 0;      // degrees the arms are held forward
    float stride = 1.5f;  // metres per walk cycle
    float swing = 1;
    float bounce = 0.04f;
    // Colours
    vec4 skinColor{0.88f, 0.71f, 0.54f, 1};
    vec4 topColor{0.18f, 0.44f, 0.82f, 1};
    vec4 legColor{0.2f, 0.22f, 0.3f, 1};
    vec4 bootColor{0.15f, 0.12f, 0.1f, 1};
    vec4 hairColor{0, 0, 0, 0};    // a cap of hair on the head; alpha 0: bald
    vec4 eyeColor{0, 0, 0, 0};     // alpha 0: no eyes drawn
    vec4 packColor{0, 0, 0, 0};    // a backpack; alpha 0: none
    vec4 tatterColor{0, 0, 0, 0};  // a torn flap hanging from the shirt; alpha 0: none
    // Hands
    Ref<GameObject> weaponGrip;  // the hands close on it while the animator says "isAiming"
    int busyLayer = -1;          // an animator layer whose weight puts the hands to the chest (healing)
    float reloadSeconds = 0;     // the hands stay busy this long after "reload"
    float deathThrow = 0;        // metres a killing shot throws the figure as it falls (looks only)

    static void Describe(Fields<Figure>& f) {
        f("height", &Figure::height)("width", &Figure::width)("bulk", &Figure::bulk)("hunch", &Figure::hunch);
        f("reach", &Figure::reach)("stride", &Figure::stride)("swing", &Figure::swing)("bounce",
                                                                                       &Figure::bounce);
        f("skinColor", &Figure::skinColor)("topColor", &Figure::topColor)("legColor", &Figure::legColor);
        f("bootColor", &Figure::bootColor)("hairColor", &Figure::hairColor)("eyeColor", &Figure::eyeColor);
        f("packColor", &Figure::packColor)("tatterColor", &Figure::tatterColor);
        f("weaponGrip", &Figure::weaponGrip)("busyLayer", &Figure::busyLayer)("reloadSeconds",
                                                                              &Figure::reloadSeconds);
        f("deathThrow", &Figure::deathThrow, FieldRule::Between(0, 5));
    }

    FigureBuild build() const;
    const FigureState& state() const { return state_; }
    const FigurePose& pose() const { return pose_; }
    bool isDown() const { return state_.dieTime >= 0; }
    // The next fall throws the figure `deathThrow` metres along `push` (world, its height ignored): only
    // the parts move, the object and its collider stay where they are.
    void KnockBack(vec3 push);
    // The joints: 0 rig, 1 torso, 2 head, 3/4 shoulders, 5/6 elbows, 7/8 hips, 9/10 knees. Each part hangs
    // from one; a joint's frame is its pivot, turned by the last pose.
    static constexpr int kJoints = 11;
    int frameCount() const override { return kJoints; }
    void WorldFrames(const glm::mat4& toWorld, std::span<glm::mat4> out) const override;
    glm::mat4 JointToWorld(int index) const;

protected:
    // Lays out the parts from the build and the colours (a copy lays out its own from the copied fields).
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    // After the frame's game code has set the animator: advances the clips and poses the parts.
    void OnLateFrame() override;

private:
    static constexpr std::uint64_t kOffScreenEvery = 4;  // one frame in this many for a figure off screen
    void Build();
    void Advance(float dt);
    void Apply();
    bool PoseDue();              // whether this frame poses the parts (see the level of detail in the source)
    bool StandingStill() const;  // not moving, and no clip or hand pose under way
    void ReachForWeapon();

    Ref<Animator> animator_;
    Ref<FeedbackPlayer> hitFlash_;
    FigureState state_;
    FigurePose pose_;
    vec3 lastPosition_{0, 0, 0};
    bool hasLast_ = false;
    int attacks_ = 0, deaths_ = 0, damages_ = 0, reloads_ = 0, flashes_ = 0;
    float reloadTime_ = -1;
    float aimWeight_ = 0;
    std::uint64_t lodPhase_ = 0;      // which frames of a less frequent posing are this figure's
    bool posed_ = false;              // posed once since it was built or shown
    bool offScreen_ = false;          // a zombie's figure found off screen by its last look
    float owed_ = 0;                  // seconds of frames it waited through, off screen, not yet advanced
    bool posedStill_ = false;         // its last pose was of a figure standing still
    std::uint32_t animatorSeen_ = 0;  // the animator's version last read (0: never)
    bool aimingSaid_ = false;
    float busySaid_ = 0, offsetSaid_ = 0;
    int lodCrowd_ = -1;  // a zombie's figure, posed by level of detail (-1: not yet known)
};

}  // namespace camp
