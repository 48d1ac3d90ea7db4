// The scene's mesh index: which meshes a view's volume touches, kept up to date as objects show, hide and
// move, without the renderer walking the scene.
#include "platform/scene/MeshIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene/Engine.h"
#include "platform/scene/MeshGroup.h"
#include "platform/scene/MeshRenderer.h"

namespace camp {
namespace {

// A view from 10 m up at the origin's south, looking north along +z and down a little; 60 degrees wide
// and tall, out to 100 m.
glm::mat4 View() {
    glm::mat4 view = glm::lookAt(vec3(0, 10, -20), vec3(0, 0, 10), vec3(0, 1, 0));
    return glm::perspective(glm::radians(60.0f), 1.0f, 0.3f, 100.0f) * view;
}

TEST(FrustumTest, TellsBoxesInsideCrossingAndOutsideAPerspectiveOrAnOrthographicVolume) {
    using Side = Frustum::Side;
    struct Case {
        const char* what;
        glm::mat4 matrix;
        vec3 center, half;
        Side side;
    };
    const glm::mat4 ortho = glm::ortho(-5.0f, 5.0f, -5.0f, 5.0f, 0.0f, 20.0f);  // looks down -z
    const Case cases[] = {
        {"ahead", View(), {0, 0, 10}, vec3(1), Side::Inside},
        {"behind the eye", View(), {0, 10, -30}, vec3(1), Side::Outside},
        {"beyond the far plane", View(), {0, 0, 200}, vec3(1), Side::Outside},
        {"far to the side", View(), {60, 0, 10}, vec3(1), Side::Outside},
        {"across the left edge", View(), {-17, 0, 10}, vec3(2, 1, 1), Side::Crossing},
        // Its middle is above the view; its lower end reaches down into it.
        {"a tall pole", View(), {0, 40, 30}, {0.5f, 30, 0.5f}, Side::Crossing},
        {"a flat box", View(), {0, 0, 10}, {3, 0, 3}, Side::Inside},
        {"orthographic, inside", ortho, {0, 0, -10}, vec3(1), Side::Inside},
        {"orthographic, beside", ortho, {7, 0, -10}, vec3(1), Side::Outside},
        {"orthographic, on the edge", ortho, {5, 0, -10}, vec3(1), Side::Crossing},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Frustum::FromMatrix(c.matrix).Classify(c.center, c.half), c.side) << c.what;
}

class MeshIndexTest : public ::testing::Test {
protected:
    Engine engine{CAMP_FIXTURES_DIR "/levels"};
    Scene& scene = engine.scene();

    MeshRenderer* Add(const char* name, vec3 position, vec3 size = vec3(1), Transform* parent = nullptr) {
        GameObject* o = scene.CreateObject(name, parent);
        o->transform.SetPosition(position);
        auto* r = o->AddComponent<MeshRenderer>();
        r->size = size;
        return r;
    }
    // The names of what the index finds in the view, in its order.
    std::vector<std::string> Seen(const glm::mat4& matrix = View(), int layerMask = -1) {
        scene.meshes().Refresh();
        std::vector<const MeshIndex::Entry*> found;
        scene.meshes().Query(Frustum::FromMatrix(matrix), layerMask, found);
        std::vector<std::string> names;
        for (const MeshIndex::Entry* e : found) names.push_back(e->owner().gameObject().name);
        return names;
    }
    using Names = std::vector<std::string>;
};

TEST_F(MeshIndexTest, FindsWhatTheViewTouchesInListingOrder) {
    Add("ahead", {0, 0, 10});
    Add("behind", {0, 0, -40});
    Add("far east", {200, 0, 10});
    // Centred in other cells and outside the view, but reaching into it.
    Add("edge", {-20, 0, 10}, {6, 1, 1});
    Add("pole", {0, 40, 30}, {1, 60, 1});
    // Wider than a cell and centred far behind the camera: the ground.
    MeshRenderer* ground = Add("ground", {0, 0, -100}, {400, 1, 400});
    ground->shape = MeshShape::Plane;
    Add("flattened", {0, 0, 12}, {1, 0, 1});  // a box scaled to nothing draws nothing
    Add("ahead too", {3, 0, 20});
    EXPECT_EQ(Seen(), (Names{"ahead", "edge", "pole", "ground", "ahead too"}));

    // Moving in and out of view, also across cells and back, keeps the scene's order.
    scene.Find("ahead")->transform.SetPosition({0, 0, -40});
    scene.Find("behind")->transform.SetPosition({1, 0, 40});
    EXPECT_EQ(Seen(), (Names{"behind", "edge", "pole", "ground", "ahead too"}));
    scene.Find("ahead")->transform.SetPosition({0, 0, 10});
    EXPECT_EQ(Seen(), (Names{"ahead", "behind", "edge", "pole", "ground", "ahead too"}));
}

TEST_F(MeshIndexTest, HiddenDisabledMaskedAndDestroyedMeshesAreLeftOut) {
    MeshRenderer* model = Add("model", {0, 0, 10});
    MeshRenderer* disabled = Add("disabled", {1, 0, 10});
    MeshRenderer* marker = Add("marker", {2, 0, 10});
    MeshRenderer* doomed = Add("doomed", {3, 0, 10});
    marker->gameObject().SetLayer(9);
    EXPECT_EQ(scene.meshes().shown(), 4u);

    model->gameObject().SetActive(false);
    disabled->SetEnabled(false);
    scene.Destroy(&doomed->gameObject());
    EXPECT_EQ(scene.meshes().shown(), 2u);  // hidden ones are not held at all
    EXPECT_EQ(Seen(View(), ~(1 << 9)), Names{});
    EXPECT_EQ(Seen(View(), 1 << 9), Names{"marker"});

    // Shown again after moving while hidden: found where it is now.
    model->transform().SetPosition({0, 0, 15});
    model->gameObject().SetActive(true);
    disabled->SetEnabled(true);
    engine.RunFrames(1);  // the destroyed one goes
    EXPECT_EQ(Seen(View(), ~(1 << 9)), (Names{"model", "disabled"}));
    EXPECT_EQ(scene.meshes().shown(), 3u);
}

TEST_F(MeshIndexTest, ChildrenFollowTheirParentsMovesAndReparenting) {
    GameObject* zombie = scene.CreateObject("zombie");
    zombie->transform.SetPosition({0, 0, -40});
    GameObject* model = scene.CreateObject("model", &zombie->transform);
    Add("body", {0, 0, -40}, vec3(1), &model->transform);
    MeshRenderer* held = Add("held", {50, 0, 50});
    EXPECT_EQ(Seen(), Names{});

    // The parent moves twice between reads, then the model inside it moves.
    zombie->transform.SetPosition({0, 0, 0});
    zombie->transform.SetPosition({0, 0, 10});
    EXPECT_EQ(Seen(), Names{"body"});
    model->transform.SetLocalPosition({0, 0, -60});
    EXPECT_EQ(Seen(), Names{});
    model->transform.SetLocalPosition({0, 0, 0});
    zombie->transform.SetLocalScale(vec3(0));
    EXPECT_EQ(Seen(), Names{});
    zombie->transform.SetLocalScale(vec3(1));

    // Taken into the zombie's hand, keeping its local pose.
    held->transform().SetParent(&model->transform, false);
    held->transform().SetLocalPosition({1, 0, 0});
    EXPECT_EQ(Seen(), (Names{"body", "held"}));
}

// A model whose one part stands 30 m ahead of its object, which its box says.
class FarReaching : public MeshGroup {
public:
    FarReaching() {
        parts_.push_back({vec3(0, 0, 30), vec3(1), vec4(1), 0, 0});
        boundsCenter_ = {0, 0, 30};
        boundsHalf_ = vec3(1);
    }
    int frameCount() const override { return 1; }
    void WorldFrames(const glm::mat4& toWorld, std::span<glm::mat4> out) const override { out[0] = toWorld; }
};

TEST_F(MeshIndexTest, AGroupIsOneEntryFoundByItsOwnBoxAndKeptLikeARenderer) {
    Add("first", {0, 0, 10});
    GameObject* zombie = scene.CreateObject("zombie");
    zombie->transform.SetPosition({0, 0, -20});  // behind the view; its part 30 m ahead is in it
    GameObject* model = scene.CreateObject("model", &zombie->transform);
    model->AddComponent<FarReaching>();
    Add("last", {1, 0, 10});
    EXPECT_EQ(scene.meshes().shown(), 3u);
    EXPECT_EQ(Seen(), (Names{"first", "model", "last"}));

    zombie->transform.SetPosition({0, 0, -60});  // the box moves with the parent, out of the view
    EXPECT_EQ(Seen(), (Names{"first", "last"}));
    zombie->transform.SetPosition({0, 0, -20});
    zombie->transform.SetRotation(math::FromEuler({0, 180, 0}));  // turned: the part is behind it now
    EXPECT_EQ(Seen(), (Names{"first", "last"}));
    zombie->transform.SetRotation(quat(1, 0, 0, 0));
    model->SetActive(false);
    EXPECT_EQ(scene.meshes().shown(), 2u);
    model->SetActive(true);
    EXPECT_EQ(Seen(), (Names{"first", "model", "last"}));

    // A renderer beside the group on the same object: both follow its moves, also once one has gone.
    auto* beside = model->AddComponent<MeshRenderer>();
    beside->center = {0, 0, 30};
    zombie->transform.SetPosition({0, 0, -60});
    EXPECT_EQ(Seen(), (Names{"first", "last"}));
    zombie->transform.SetPosition({0, 0, -20});
    EXPECT_EQ(Seen(), (Names{"first", "model", "model", "last"}));
    beside->SetEnabled(false);
    zombie->transform.SetPosition({0, 0, -60});
    EXPECT_EQ(Seen(), (Names{"first", "last"}));
    zombie->transform.SetPosition({0, 0, -20});
    EXPECT_EQ(Seen(), (Names{"first", "model", "last"}));

    scene.Destroy(model);
    engine.RunFrames(1);
    EXPECT_EQ(Seen(), (Names{"first", "last"}));
    EXPECT_EQ(scene.meshes().shown(), 2u);
}

}  // namespace
}  // namespace camp
