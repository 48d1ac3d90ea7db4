// The renderer on an offscreen Mesa context: a frame shows what the scene holds, where the camera says it
// is, with draw calls that do not grow with the number of meshes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Engine.h"
#include "platform/scene/MeshGroup.h"
#include "platform/scene/MeshRenderer.h"
#include "platform/scene/Screen.h"

namespace camp {
namespace {

constexpr int kWidth = 180, kHeight = 320;
constexpr vec4 kSky{0.1f, 0.2f, 0.3f, 1};

struct Image {
    std::vector<unsigned char> rgba;
    int width = 0, height = 0;
    // Screen pixels as the game counts them: origin bottom-left.
    const unsigned char* At(int x, int y) const {
        return &rgba[(static_cast<size_t>(height - 1 - y) * width + x) * 4];
    }
};

class RenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        window_ = new Window;
        renderer_ = new Renderer;
        if (!window_->OpenOffscreen(kWidth, kHeight, &setUpError_) || !renderer_->Init(&setUpError_)) {
            delete renderer_;
            renderer_ = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete renderer_;
        delete window_;
    }
    void SetUp() override {
        ASSERT_NE(renderer_, nullptr) << setUpError_;
        Screen::SetSize(kWidth, kHeight);
        Screen::SetResolution(0, 0, false);
        engine_ = std::make_unique<Engine>(CAMP_FIXTURES_DIR "/levels");
        camera_ = AddCamera("MainCamera", {0, 6, -10}, kSky);
    }
    void TearDown() override { Screen::SetResolution(0, 0, false); }

    Camera* AddCamera(const char* tag, vec3 position, vec4 background) {
        GameObject* o = engine_->scene().CreateObject(tag);
        o->SetTag(tag);
        o->transform.SetPosition(position);
        o->transform.LookAt({0, 0, 0});
        auto* c = o->AddComponent<Camera>();
        c->backgroundColor = background;
        return c;
    }
    MeshRenderer* AddMesh(MeshShape shape, vec3 position, vec3 size, vec4 color, float emission = 0) {
        GameObject* o = engine_->scene().CreateObject("Mesh");
        o->transform.SetPosition(position);
        auto* m = o->AddComponent<MeshRenderer>();
        m->shape = shape;
        m->size = size;
        m->color = color;
        m->emission = emission;
        return m;
    }
    Image Render(const FrameDrawLists& lists = {}, const std::vector<GuiLabel>& labels = {}) {
        renderer_->RenderFrame(engine_->scene(), lists, labels);
        Image img;
        EXPECT_TRUE(renderer_->ReadPixels(img.rgba, img.width, img.height));
        return img;
    }

    static Window* window_;
    static Renderer* renderer_;
    static std::string setUpError_;
    std::unique_ptr<Engine> engine_;
    Camera* camera_ = nullptr;
};
Window* RenderTest::window_ = nullptr;
Renderer* RenderTest::renderer_ = nullptr;
std::string RenderTest::setUpError_;

bool Near(const unsigned char* px, vec4 c, int tolerance = 3) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(px[i] - static_cast<int>(c[i] * 255 + 0.5f)) > tolerance) return false;
    return true;
}

TEST_F(RenderTest, AFrameShowsTheSceneTheUiAndTheLabels) {
    AddMesh(MeshShape::Box, {0, 0, 0}, {2, 2, 2}, {0.9f, 0.5f, 0.2f, 1});
    AddMesh(MeshShape::Plane, {0, -1, 0}, {20, 1, 20}, {0.3f, 0.6f, 0.3f, 1});
    GameObject* sun = engine_->scene().CreateObject("Sun");
    sun->transform.SetEulerAngles({50, 30, 0});
    sun->AddComponent<DirectionalLight>();
    FrameDrawLists lists;
    UiDrawCommand rect;
    rect.min = {4, 4};  // bottom-left corner, as the UI counts
    rect.size = {20, 10};
    rect.color = {0, 1, 0, 1};
    lists.ui.push_back(rect);
    UiDrawCommand text;
    text.kind = UiDrawCommand::Kind::Text;
    text.min = {0, 100};
    text.size = {kWidth, 40};
    text.text = "1.2K";
    text.fontSize = 30;
    text.bold = true;
    text.color = {1, 1, 1, 1};
    lists.ui.push_back(text);
    GuiLabel label{{0, 0, 60, 30}, "FPS", {TextAnchor::UpperLeft, 20, {1, 1, 0, 1}}};  // from the top-left

    Image img = Render(lists, {label});
    ASSERT_EQ(img.width, kWidth);
    ASSERT_EQ(img.height, kHeight);
    int notSky = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) notSky += !Near(img.At(x, y), kSky);
    EXPECT_GT(notSky, kWidth * kHeight / 4);  // the ground and the box fill much of the view
    EXPECT_TRUE(Near(img.At(10, 8), {0, 1, 0, 1})) << "the UI's origin is the bottom-left corner";
    auto countWhite = [&](int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < kWidth; ++x) n += Near(img.At(x, y), {1, 1, 1, 1}, 40);
        return n;
    };
    EXPECT_GT(countWhite(100, 140), 40) << "the text's glyphs";
    int yellow = 0;
    for (int y = kHeight - 30; y < kHeight; ++y)
        for (int x = 0; x < 60; ++x) yellow += Near(img.At(x, y), {1, 1, 0, 1}, 40);
    EXPECT_GT(yellow, 10) << "the label sits at the top-left corner";
    EXPECT_GT(renderer_->stats().drawCalls, 0);
}

// Draw calls stay flat as meshes grow, and what lies outside every view, or is hidden, is not drawn.
TEST_F(RenderTest, DrawCallsStayFlatAsMeshesGrowAndOnlyWhatIsInViewIsDrawn) {
    auto statsWith = [&](int inView, int outOfView, int hidden) {
        engine_ = std::make_unique<Engine>(CAMP_FIXTURES_DIR "/levels");
        camera_ = AddCamera("MainCamera", {0, 20, -20}, kSky);
        GameObject* sun = engine_->scene().CreateObject("Sun");
        sun->transform.SetEulerAngles({50, 30, 0});
        sun->AddComponent<DirectionalLight>();
        for (int i = 0; i < inView; ++i)
            AddMesh(MeshShape::Capsule,
                    {static_cast<float>(i % 20) * 0.5f - 5, 0, static_cast<float>(i / 20) - 5},
                    {0.5f, 1.8f, 0.5f}, {0.4f, 0.7f, 0.4f, 1});
        for (int i = 0; i < outOfView + hidden; ++i) {
            MeshRenderer* m =
                AddMesh(MeshShape::Capsule, {200 + static_cast<float>(i % 30), 0, static_cast<float>(i / 30)},
                        {0.5f, 1.8f, 0.5f}, {0.4f, 0.7f, 0.4f, 1});
            if (i >= outOfView) m->gameObject().SetActive(false);
        }
        Render();
        return renderer_->stats();
    };
    RenderStats few = statsWith(10, 0, 0), many = statsWith(200, 0, 0), more = statsWith(200, 300, 300);
    EXPECT_EQ(few.meshes, 10);
    EXPECT_EQ(many.meshes, 200);
    EXPECT_EQ(few.drawCalls, many.drawCalls);
    EXPECT_LE(many.drawCalls, 4);  // shadow pass and colour pass, one batch each
    EXPECT_EQ(more.meshes, 200);
    EXPECT_EQ(more.shown, 500);  // the hidden ones are not even held
    EXPECT_EQ(more.casters, many.casters);
    EXPECT_EQ(more.drawCalls, many.drawCalls);
}

// Two boxes, the second hanging from a joint above the object turned about z; a third left out (zero
// alpha) and a fourth see-through.
class TwoJointed : public MeshGroup {
public:
    static constexpr vec3 kJointAt{0, 1, 0};
    static inline const quat kJointTurn = math::FromEuler({0, 0, 40});
    static std::vector<Part> Layout() {
        return {{vec3(0, 0.5f, 0), vec3(1, 1, 0.6f), vec4(0.9f, 0.4f, 0.2f, 1), 0, 0},
                {vec3(0, 0.6f, 0), vec3(0.3f, 1.2f, 0.3f), vec4(0.2f, 0.5f, 0.9f, 1), 0.3f, 1},
                {vec3(1, 0, 0), vec3(1), vec4(1, 1, 1, 0), 0, 1},
                {vec3(-0.8f, 0.3f, 0), vec3(0.5f), vec4(0.1f, 0.9f, 0.1f, 0.5f), 0, 0}};
    }
    TwoJointed() {
        parts_ = Layout();
        boundsCenter_ = {0, 1, 0};
        boundsHalf_ = vec3(2);
    }
    int frameCount() const override { return 2; }
    void WorldFrames(const glm::mat4& toWorld, std::span<glm::mat4> out) const override {
        glm::mat4 local = glm::mat4_cast(kJointTurn);
        local[3] = vec4(kJointAt, 1);
        out[0] = toWorld;
        out[1] = toWorld * local;
    }
};

// A mesh group draws, lit, shadowed and blended, what mesh renderers on objects at its joints draw.
TEST_F(RenderTest, AMeshGroupDrawsWhatRenderersOnItsJointsWouldDraw) {
    auto frame = [&](bool grouped) {
        engine_ = std::make_unique<Engine>(CAMP_FIXTURES_DIR "/levels");
        camera_ = AddCamera("MainCamera", {2, 4, -5}, kSky);
        GameObject* sun = engine_->scene().CreateObject("Sun");
        sun->transform.SetEulerAngles({50, 30, 0});
        sun->AddComponent<DirectionalLight>();
        AddMesh(MeshShape::Plane, {0, 0, 0}, {20, 1, 20}, {0.3f, 0.6f, 0.3f, 1});
        GameObject* model = engine_->scene().CreateObject("Model");
        model->transform.SetPosition({0.5f, 0, 0.5f});
        model->transform.SetRotation(math::FromEuler({0, 25, 0}));
        if (grouped) {
            model->AddComponent<TwoJointed>();
        } else {
            GameObject* joint = engine_->scene().CreateObject("Joint", &model->transform);
            joint->transform.SetLocalPosition(TwoJointed::kJointAt);
            joint->transform.SetLocalRotation(TwoJointed::kJointTurn);
            for (const MeshGroup::Part& p : TwoJointed::Layout()) {
                GameObject* o =
                    engine_->scene().CreateObject("Part", p.frame ? &joint->transform : &model->transform);
                auto* r = o->AddComponent<MeshRenderer>();
                r->center = p.center;
                r->size = p.size;
                r->color = p.color;
                r->emission = p.emission;
            }
        }
        Image img = Render();
        return std::pair{img, renderer_->stats()};
    };
    auto [parts, partStats] = frame(false);
    auto [group, groupStats] = frame(true);
    ASSERT_EQ(group.rgba.size(), parts.rgba.size());
    int differing = 0, notSky = 0;
    for (size_t i = 0; i < parts.rgba.size(); ++i) differing += std::abs(group.rgba[i] - parts.rgba[i]) > 2;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) notSky += !Near(group.At(x, y), kSky);
    EXPECT_EQ(differing, 0);
    EXPECT_GT(notSky, kWidth * kHeight / 4);
    EXPECT_EQ(groupStats.meshes, partStats.meshes);  // the ground and the three parts drawn
    EXPECT_EQ(groupStats.casters, partStats.casters);
    EXPECT_EQ(groupStats.drawCalls, partStats.drawCalls);
}

// Culling keeps what only reaches into the view from outside it: a box centred past the side edge, a pole
// whose middle is above the top edge, and the shadow of a wall behind the camera.
TEST_F(RenderTest, MeshesReachingIntoTheViewAndShadowsCastFromOutsideItAreKept) {
    GameObject* sun = engine_->scene().CreateObject("Sun");
    sun->transform.SetEulerAngles({45, 0, 0});  // the light falls forward, away from the camera
    sun->AddComponent<DirectionalLight>();
    AddMesh(MeshShape::Box, {0, -0.5f, 0}, {80, 1, 80}, {0.8f, 0.8f, 0.8f, 1});
    AddMesh(MeshShape::Box, {-4.5f, 1, 0}, {2, 2, 2}, {1, 0, 0, 1}, 1);
    AddMesh(MeshShape::Box, {1.5f, 15, 5}, {1, 20, 1}, {0, 1, 0, 1}, 1);
    auto count = [](const Image& img, vec4 color) {
        int n = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) n += Near(img.At(x, y), color, 20);
        return n;
    };
    auto brightness = [](const Image& img) {
        long sum = 0;
        for (int y = 0; y < img.height / 2; ++y)
            for (int x = 0; x < img.width; ++x) sum += img.At(x, y)[0];
        return sum;
    };
    Image open = Render();
    EXPECT_GT(count(open, {1, 0, 0, 1}), 20) << "the box past the edge";
    EXPECT_GT(count(open, {0, 1, 0, 1}), 20) << "the tall pole";
    const int drawn = renderer_->stats().meshes;

    AddMesh(MeshShape::Box, {0, 10, -14}, {40, 20, 1}, {0.5f, 0.5f, 0.5f, 1});
    Image shaded = Render();
    EXPECT_EQ(renderer_->stats().meshes, drawn) << "the wall is not in view";
    EXPECT_LT(brightness(shaded), brightness(open) * 0.8) << "but its shadow is";
}

// Where a small glowing box lands against where the camera says it lands, also with the scene drawn at a
// lower render resolution and scaled up.
TEST_F(RenderTest, MeshesLandWhereTheCameraProjectsThem) {
    camera_->backgroundColor = {0, 0, 0, 1};
    MeshRenderer* marker = AddMesh(MeshShape::Box, {0, 0, 0}, vec3(0.25f), {1, 0, 0, 1}, 1);
    struct Case {
        vec3 world;
        int renderWidth;
    };
    const Case cases[] = {{{0, 0, 0}, 0}, {{2.5f, 1, 3}, 0}, {{-3, -1.5f, -2}, 0}, {{2, 2, 1}, kWidth / 2}};
    for (const Case& c : cases) {
        marker->transform().SetPosition(c.world);
        Screen::SetResolution(c.renderWidth, c.renderWidth * kHeight / kWidth, false);
        Image img = Render();
        double sx = 0, sy = 0, n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (img.At(x, y)[0] > 128) {
                    sx += x + 0.5;
                    sy += y + 0.5;
                    ++n;
                }
        ASSERT_GT(n, 0) << "marker at " << c.world.x << "," << c.world.y << "," << c.world.z;
        vec3 expected = camera_->WorldToScreenPoint(c.world);
        EXPECT_NEAR(sx / n, expected.x, 2.0) << "x of " << c.world.x << "," << c.world.y << "," << c.world.z;
        EXPECT_NEAR(sy / n, expected.y, 2.0) << "y of " << c.world.x << "," << c.world.y << "," << c.world.z;
    }
}

TEST_F(RenderTest, ALaterCameraDrawsIntoItsCornerViewport) {
    Camera* map = AddCamera("Untagged", {0, 30, 0}, {1, 0, 1, 1});
    map->viewportRect = {0.7f, 0.8f, 0.25f, 0.15f};
    map->depth = 1;
    Image img = Render();
    EXPECT_TRUE(
        Near(img.At(static_cast<int>(kWidth * 0.82f), static_cast<int>(kHeight * 0.87f)), {1, 0, 1, 1}));
    EXPECT_TRUE(Near(img.At(static_cast<int>(kWidth * 0.5f), static_cast<int>(kHeight * 0.87f)), kSky));
}

// A camera draws only the layers of its culling mask: map markers on their own layer show in the map's
// corner and nowhere in the main view, and leaving a layer out costs no extra draw call.
TEST_F(RenderTest, ACameraDrawsOnlyTheLayersOfItsCullingMask) {
    AddMesh(MeshShape::Sphere, {-2, 0, 0}, {1, 1, 1}, {0.2f, 0.3f, 0.9f, 1}, 1);  // on layer 0
    MeshRenderer* marker = AddMesh(MeshShape::Sphere, {0, 0, 0}, {3, 3, 3}, {1, 0, 0, 1}, 1);
    marker->gameObject().SetLayer(9);
    Camera* map = AddCamera("Untagged", {0, 30, 0}, {0, 0, 0, 1});
    map->viewportRect = {0.6f, 0.7f, 0.4f, 0.3f};
    map->depth = 1;
    Render();
    int everything = renderer_->stats().drawCalls;

    camera_->cullingMask = ~(1 << 9);
    map->cullingMask = 1 << 9;
    Image img = Render();
    int redMain = 0, redMap = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            bool inMap = x >= kWidth * 0.6f && y >= kHeight * 0.7f;
            if (Near(img.At(x, y), {1, 0, 0, 1}, 20)) ++(inMap ? redMap : redMain);
        }
    EXPECT_EQ(redMain, 0);
    EXPECT_GT(redMap, 20);
    EXPECT_EQ(renderer_->stats().drawCalls, everything);
}

// The level's air: the sky runs from the horizon colour up to the zenith colour, what is far fades into
// the horizon colour and what is near keeps its own, and a view that looks down draws no sky at all.
TEST_F(RenderTest, TheSkyAndTheHazeOfTheMainViewCostNothingWhenTheViewLooksDown) {
    auto add = [&] {
        Atmosphere* a = engine_->scene().CreateObject("Air")->AddComponent<Atmosphere>();
        a->skyHorizon = {0.9f, 0.5f, 0.4f, 1};
        a->skyZenith = {0.1f, 0.2f, 0.9f, 1};
        a->fogStart = 10;
        a->fogEnd = 400;
        return a;
    };
    AddMesh(MeshShape::Box, {0, 0, 0}, {2, 2, 2}, {0.9f, 0.8f, 0.1f, 1}, 1);
    camera_->transform().SetPosition({0, 20, -20});
    camera_->transform().LookAt({0, 0, 0});
    Render();
    int plain = renderer_->stats().drawCalls;
    add();
    Image down = Render();
    EXPECT_EQ(renderer_->stats().drawCalls, plain);
    EXPECT_TRUE(Near(down.At(2, 2), {0.9f, 0.5f, 0.4f, 1})) << "the clear is the horizon's colour";

    camera_->transform().SetPosition({0, 0.3f, -5});
    camera_->transform().LookAt({0, 0.3f, 10});
    AddMesh(MeshShape::Box, {50, 0, 205}, {60, 60, 2}, {0.9f, 0.8f, 0.1f, 1}, 1);  // far to the right
    Image level = Render();
    EXPECT_EQ(renderer_->stats().drawCalls, plain + 1);
    EXPECT_TRUE(Near(level.At(kWidth / 2, kHeight - 2), {0.1f, 0.2f, 0.9f, 1}, 6)) << "zenith at the top";
    EXPECT_TRUE(Near(level.At(kWidth / 2, kHeight / 2), {0.9f, 0.8f, 0.1f, 1}, 6)) << "the near box, unhazed";
    // Half way from the haze's start to its end: half the box's colour, half the horizon's.
    EXPECT_TRUE(Near(level.At(kWidth - 3, kHeight / 2), {0.9f, 0.65f, 0.25f, 1}, 8)) << "the far box, hazed";
}

// Surfaces measured in metres: patterned ground varies where plain ground is flat, and a floor mark shows
// its rim and icon while the ground shows through between them.
TEST_F(RenderTest, PatternedGroundVariesAndAFloorMarkShowsItsRimAndIcon) {
    camera_->transform().SetPosition({0, 12, 0.01f});
    camera_->transform().LookAt({0, 0, 0});
    MeshRenderer* ground = AddMesh(MeshShape::Box, {0, -0.5f, 0}, {40, 1, 40}, {0.3f, 0.5f, 0.2f, 1}, 1);
    auto spread = [&] {
        Image img = Render();
        int lo = 255, hi = 0;
        for (int y = 0; y < kHeight; y += 3)
            for (int x = 0; x < kWidth; x += 3)
                lo = std::min(lo, +img.At(x, y)[1]), hi = std::max(hi, +img.At(x, y)[1]);
        return hi - lo;
    };
    EXPECT_LE(spread(), 1);
    ground->pattern = MeshPattern::Grass;
    EXPECT_GT(spread(), 12);

    ground->pattern = MeshPattern::None;
    ground->color = {0, 0, 0, 1};
    MeshRenderer* mark =
        AddMesh(MeshShape::Cylinder, {0, 0.02f, 0}, {4, 0.05f, 4}, {0.2f, 0.9f, 0.3f, 0.9f}, 1);
    mark->pattern = MeshPattern::HealMark;
    Image img = Render();
    // Screen pixels per metre at the ground, from where the mark's centre and its edge land.
    vec2 centre(kWidth / 2.0f, kHeight / 2.0f);
    float perMetre = kHeight / (2 * 12 * std::tan(glm::radians(30.0f)));
    auto at = [&](float dx, float dz) {
        return img.At(static_cast<int>(centre.x + dx * perMetre), static_cast<int>(centre.y + dz * perMetre));
    };
    EXPECT_GT(at(0, 0)[1], 200) << "the cross, lit up";
    EXPECT_GT(at(1.7f, 0)[1], 150) << "the rim";
    EXPECT_LT(at(1.0f, 1.0f)[1], 120) << "between them the ground shows through the faint fill";
    EXPECT_LT(at(2.5f, 0)[1], 5) << "outside the mark";
}

// Additive shapes and particles add their light to what lies behind: over a dark box they lift its colour
// by theirs and never cover it, they hide nothing behind them, and nothing else in the frame changes.
TEST_F(RenderTest, AdditiveShapesAndParticlesAddTheirLightWithoutCoveringWhatIsBehind) {
    camera_->transform().SetPosition({0, 0, -10});
    camera_->transform().LookAt({0, 0, 0});
    AddMesh(MeshShape::Box, {0, 0, 0}, {20, 20, 0.2f}, {0.2f, 0.1f, 0.4f, 1}, 1);  // a flat unlit backdrop
    Image before = Render();
    MeshRenderer* glow = AddMesh(MeshShape::Box, {0, 0, -2}, {2, 2, 0.1f}, {0.5f, 0.3f, 0.1f, 1}, 1);
    glow->blend = BlendMode::Additive;
    FrameDrawLists lists;
    Billboard spark;
    spark.position = {3, 0, -2};
    spark.size = 1.5f;
    spark.color = {0.4f, 0.4f, 0, 1};
    spark.additive = true;
    lists.billboards.push_back(spark);
    Image after = Render(lists);
    const int cx = kWidth / 2, cy = kHeight / 2;
    EXPECT_TRUE(Near(before.At(cx, cy), {0.2f, 0.1f, 0.4f, 1}));
    EXPECT_TRUE(Near(after.At(cx, cy), {0.7f, 0.4f, 0.5f, 1}, 4))
        << "the glow's colour added to the backdrop's";
    // The spark: the reddest pixel of the centre row away from the glow.
    int sparkRed = 0, sparkBlue = 0;
    for (int x = 0; x < kWidth; ++x) {
        if (std::abs(x - cx) < kWidth / 6) continue;
        const unsigned char* px = after.At(x, cy);
        if (px[0] > sparkRed) sparkRed = px[0], sparkBlue = px[2];
    }
    EXPECT_GT(sparkRed, 130) << "the spark adds its red";
    EXPECT_GT(sparkBlue, 95) << "... over the backdrop's blue, which stays";
    // Away from both, the frame is as it was.
    EXPECT_EQ(std::vector<unsigned char>(before.At(0, kHeight - 1), before.At(0, kHeight - 1) + 4 * kWidth),
              std::vector<unsigned char>(after.At(0, kHeight - 1), after.At(0, kHeight - 1) + 4 * kWidth));
}

TEST_F(RenderTest, WritesTheFrameAsAPng) {
    Render();
    std::string path = (std::filesystem::temp_directory_path() / "camp-render-test.png").string();
    std::string error;
    ASSERT_TRUE(renderer_->WritePng(path, &error)) << error;
    std::ifstream in(path, std::ios::binary);
    char magic[8] = {};
    in.read(magic, 8);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    std::filesystem::remove(path);
    EXPECT_FALSE(renderer_->WritePng("/nonexistent-folder/x.png", &error));
    EXPECT_NE(error.find("/nonexistent-folder/x.png"), std::string::npos);
}

}  // namespace
}  // namespace camp
