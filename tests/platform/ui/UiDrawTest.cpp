// The UI as the renderer receives it: draw order and what is left out, looks in screen pixels, button
// tints and clicks through the event system, bars, and clips posing elements.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/animation/Animator.h"
#include "platform/animation/ClipTracks.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiDraw.h"

namespace camp {
namespace {

class Counter : public Component {
public:
    int hits = 0;
    void Hit() { ++hits; }
    static void Operations(camp::Operations<Counter>& o) { o("Hit", &Counter::Hit); }
};

class UiDrawTest : public ::testing::Test {
protected:
    UiDrawTest() {
        RegisterComponent<Counter>("UiDrawTestCounter");
        Screen::SetSize(720, 1560);
    }
    ~UiDrawTest() override { Screen::SetSize(720, 1560); }

    Transform* MakeCanvas(const char* name, int order) {
        GameObject* o = engine.scene().CreateObject(name);
        o->AddComponent<Canvas>()->sortingOrder = order;
        return &o->transform;
    }
    RectTransform* Ui(const char* name, Transform* parent, vec2 size, vec2 anchored = {0, 0}) {
        auto* r = engine.scene().CreateObject(name, parent)->AddComponent<RectTransform>();
        r->SetSizeDelta(size);
        r->SetAnchoredPosition(anchored);
        return r;
    }
    // An image whose red channel names it, so a draw list reads back as element names.
    Image* Named(RectTransform* r, float id) {
        Image* image = r->gameObject().AddComponent<Image>();
        image->color = {id, 1, 1, 1};
        names[id] = r->gameObject().name;
        return image;
    }
    std::vector<UiDrawCommand> Draw() {
        std::vector<UiDrawCommand> out;
        BuildUiDrawList(engine.scene(), out);
        return out;
    }
    std::string Order(const std::vector<UiDrawCommand>& list) {
        std::string s;
        for (const UiDrawCommand& c : list) s += (names.count(c.color.x) ? names[c.color.x] : "?") + " ";
        return s;
    }

    UiAnimationModule clips;  // outlives the engine, which tells its modules when it goes
    Engine engine{CAMP_FIXTURES_DIR "/levels"};
    std::map<float, std::string> names;
};

void ExpectNear(vec2 a, vec2 b) {
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
}

TEST_F(UiDrawTest, DrawOrderIsHitOrderAndHiddenElementsAreLeftOut) {
    Transform* over = MakeCanvas("overlay", 1);  // made first, sorted above
    Transform* main = MakeCanvas("main", 0);
    Named(Ui("Over", over, {10, 10}), 0.1f);
    RectTransform* back = Ui("Back", main, {500, 500});
    Named(back, 0.2f);
    Named(Ui("Child", &back->transform(), {10, 10}), 0.3f);
    RectTransform* off = Ui("Off", main, {10, 10});
    Named(off, 0.4f);
    Named(Ui("OffChild", &off->transform(), {10, 10}), 0.5f);
    off->gameObject().SetActive(false);
    RectTransform* flat = Ui("Flat", main, {10, 10});
    Named(flat, 0.6f);
    Named(Ui("FlatChild", &flat->transform(), {10, 10}), 0.7f);
    flat->transform().SetLocalScale({0, 0, 1});
    RectTransform* bare = Ui("Bare", main, {10, 10});  // its image is switched off, its child still shows
    Named(bare, 0.8f)->SetEnabled(false);
    Named(Ui("BareChild", &bare->transform(), {10, 10}), 0.9f);
    Named(Ui("Later", main, {10, 10}), 1.0f);
    GameObject* hiddenCanvas = engine.scene().CreateObject("hidden canvas");
    hiddenCanvas->AddComponent<Canvas>()->sortingOrder = 5;
    Named(Ui("InHidden", &hiddenCanvas->transform, {10, 10}), 0.05f);
    hiddenCanvas->SetActive(false);

    EXPECT_EQ(Order(Draw()), "Back Child BareChild Later Over ");

    // Zero scale on one axis is as flat as zero on both; a zero z scale is not.
    flat->transform().SetLocalScale({1, 0, 1});
    EXPECT_EQ(Order(Draw()), "Back Child BareChild Later Over ");
    flat->transform().SetLocalScale({1, 1, 0});
    EXPECT_EQ(Order(Draw()), "Back Child Flat FlatChild BareChild Later Over ");
}

TEST_F(UiDrawTest, LooksAreInScreenPixels) {
    Screen::SetSize(1080, 2340);  // 1.5 pixels per UI unit
    Transform* main = MakeCanvas("main", 0);
    auto look = [&](const char* name, ImageShape shape, vec2 anchored) {
        Image* image = Ui(name, main, {100, 40}, anchored)->gameObject().AddComponent<Image>();
        image->shape = shape;
        image->cornerRadius = 10;
        image->outlineThickness = 4;
        image->icon = UiIcon::Heart;
        return image;
    };
    look("solid", ImageShape::Solid, {0, 0});
    look("rounded", ImageShape::Rounded, {0, 0});
    look("outline", ImageShape::Outline, {0, 0});
    look("icon", ImageShape::Icon, {0, 0})->color = {1, 0, 0, 1};
    RectTransform* slider = Ui("slider", main, {100, 40}, {0, 0});
    auto* s = slider->gameObject().AddComponent<Slider>();
    s->minValue = 10;
    s->maxValue = 20;
    s->SetValue(17.5f);

    using K = UiDrawCommand::Kind;
    std::vector<UiDrawCommand> list = Draw();
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list[0].kind, K::Rect);
    EXPECT_EQ(list[1].kind, K::RoundedRect);
    EXPECT_FLOAT_EQ(list[1].radius, 15);
    EXPECT_EQ(list[2].kind, K::Outline);
    EXPECT_FLOAT_EQ(list[2].radius, 15);
    EXPECT_FLOAT_EQ(list[2].thickness, 6);
    EXPECT_EQ(list[3].kind, K::Icon);
    EXPECT_EQ(list[3].icon, UiIcon::Heart);
    EXPECT_EQ(list[3].color, vec4(1, 0, 0, 1));
    for (int i = 0; i < 5; ++i) {  // centred: 150 × 60 pixels around the screen's middle
        ExpectNear(list[i].min, {465, 1140});
        ExpectNear(list[i].size, {150, 60});
    }
    // The slider's fill covers three quarters of it from the left.
    ExpectNear(list[5].min, {465, 1140});
    ExpectNear(list[5].size, {112.5f, 60});
}

TEST_F(UiDrawTest, TextSizeFollowsTheCanvasScaleAndTheElementScale) {
    struct Case {
        int w, h;
        float match, parentScale, scale, pixels;
    } cases[] = {
        {720, 1560, 0, 1, 1, 32},      // the reference screen
        {1080, 2340, 0, 1, 1, 48},     // 1.5 × wider
        {1440, 1560, 1, 1, 1, 32},     // matching height on a wide screen
        {1080, 2340, 0, 0.5f, 3, 72},  // 32 × 1.5 × 0.5 × 3
    };
    Transform* main = MakeCanvas("main", 0);
    RectTransform* panel = Ui("panel", main, {400, 200});
    RectTransform* label = Ui("label", &panel->transform(), {200, 50});
    Text* text = label->gameObject().AddComponent<Text>();
    text->text = "Wave 3";
    text->color = {1, 1, 0, 1};
    text->alignment = TextAnchor::UpperLeft;
    text->bold = true;
    for (const Case& c : cases) {
        Screen::SetSize(c.w, c.h);
        main->gameObject().GetComponent<Canvas>()->matchWidthOrHeight = c.match;
        panel->transform().SetLocalScale(vec3(c.parentScale));
        label->transform().SetLocalScale(vec3(c.scale));
        std::vector<UiDrawCommand> list = Draw();
        ASSERT_EQ(list.size(), 1u);
        const UiDrawCommand& t = list[0];
        EXPECT_EQ(t.kind, UiDrawCommand::Kind::Text);
        EXPECT_NEAR(t.fontSize, c.pixels, 1e-3f) << c.w << "x" << c.h << " scale " << c.scale;
        float px = c.pixels / 32;  // the label's box scales with its text
        ExpectNear(t.size, vec2(200, 50) * px);
        ExpectNear(t.min, vec2(c.w, c.h) * 0.5f - vec2(100, 25) * px);
        EXPECT_EQ(t.text, "Wave 3");
        EXPECT_EQ(t.color, vec4(1, 1, 0, 1));
        EXPECT_EQ(t.alignment, TextAnchor::UpperLeft);
        EXPECT_TRUE(t.bold);
    }
}

TEST_F(UiDrawTest, AButtonIsTintedByItsStateAndClicksOnlyWhenTappedAndInteractable) {
    engine.scene().CreateObject("events")->AddComponent<EventSystem>();
    GameObject* manager = engine.scene().CreateObject("manager");
    Counter* counter = manager->AddComponent<Counter>();
    Transform* main = MakeCanvas("main", 0);
    RectTransform* rect = Ui("Restart", main, {200, 100}, {0, -300});
    Image* image = rect->gameObject().AddComponent<Image>();
    image->color = {0.5f, 1, 1, 1};
    Button* button = rect->gameObject().AddComponent<Button>();
    button->normalColor = {1, 1, 1, 1};
    button->pressedColor = {1, 0.5f, 1, 1};
    button->disabledColor = {1, 1, 0.5f, 0.5f};
    button->onClick.push_back({manager, "UiDrawTestCounter", "Hit"});
    auto label = Ui("Label", &rect->transform(), {200, 100});
    label->gameObject().AddComponent<Text>()->text = "Restart";  // over the button, not taking its touches

    auto tint = [&] { return Draw().at(0).color; };
    Input& in = engine.input();
    const vec2 centre{360, 480};
    EXPECT_EQ(tint(), vec4(0.5f, 1, 1, 1));
    in.TouchDown(0, centre);
    engine.RunFrames(1);
    EXPECT_EQ(tint(), vec4(0.5f, 0.5f, 1, 1));
    in.TouchUp(0, centre);
    engine.RunFrames(1);
    EXPECT_EQ(counter->hits, 1);
    EXPECT_EQ(tint(), vec4(0.5f, 1, 1, 1));

    for (vec2 beside : {vec2(360, 540), vec2(255, 480), vec2(470, 480)}) {  // just outside each edge
        in.TouchDown(0, beside);
        engine.RunFrames(1);
        in.TouchUp(0, beside);
        engine.RunFrames(1);
    }
    EXPECT_EQ(counter->hits, 1);

    button->interactable = false;
    EXPECT_EQ(tint(), vec4(0.5f, 1, 0.5f, 0.5f));
    ASSERT_TRUE(EventSystem::Tap(engine, "Label"));
    engine.RunFrames(2);
    EXPECT_EQ(counter->hits, 1);
    EXPECT_EQ(tint(), vec4(0.5f, 1, 0.5f, 0.5f));  // never looked pressed either
}

TEST_F(UiDrawTest, AProgressBarChangesRelativeToItsTargetClampedAndMovesThereOverFrames) {
    engine.fixedFrameTime = 0.1f;
    Transform* main = MakeCanvas("main", 0);
    RectTransform* rect = Ui("health", main, {200, 20});
    auto* bar = rect->gameObject().AddComponent<ProgressBar>();
    bar->fillSpeed = 1;  // a tenth of the bar per frame
    bar->backgroundColor = {0, 0, 0, 0.5f};
    bar->fillColor = {1, 0, 0, 1};
    auto drawnFill = [&] {
        std::vector<UiDrawCommand> list = Draw();
        EXPECT_EQ(list[0].color, bar->backgroundColor);
        ExpectNear(list[0].size, {200, 20});
        if (list.size() == 1) return 0.0f;
        EXPECT_EQ(list[1].color, bar->fillColor);
        ExpectNear(list[1].min, {260, 770});  // grows from the left edge
        return list[1].size.x / 200;
    };

    bar->SetFill(0.8f);
    bar->ChangeFill(0.5f);  // past full: stops at full
    EXPECT_FLOAT_EQ(bar->target(), 1);
    EXPECT_FLOAT_EQ(bar->fill(), 0.8f);
    engine.RunFrames(1);
    EXPECT_NEAR(drawnFill(), 0.9f, 1e-5f);
    engine.RunFrames(5);
    EXPECT_FLOAT_EQ(drawnFill(), 1);

    // Two quick hits add up against the target, not the fill that is still on its way.
    bar->ChangeFill(-0.25f);
    engine.RunFrames(1);
    bar->ChangeFill(-0.25f);
    EXPECT_FLOAT_EQ(bar->target(), 0.5f);
    EXPECT_NEAR(drawnFill(), 0.9f, 1e-5f);
    engine.RunFrames(3);
    EXPECT_NEAR(drawnFill(), 0.6f, 1e-5f);
    engine.RunFrames(10);
    EXPECT_FLOAT_EQ(drawnFill(), 0.5f);

    bar->ChangeFill(-2);
    EXPECT_FLOAT_EQ(bar->target(), 0);
    engine.RunFrames(10);
    EXPECT_EQ(drawnFill(), 0);  // an empty bar draws only its background
    bar->SetFill(1.7f);
    EXPECT_FLOAT_EQ(bar->fill(), 1);
    EXPECT_FLOAT_EQ(bar->target(), 1);
}

TEST_F(UiDrawTest, AClipPosesElementsAndLeavesThemInItsEndPose) {
    engine.AddModule(&clips);
    engine.fixedFrameTime = 0.1f;
    Transform* main = MakeCanvas("main", 0);
    RectTransform* panel = Ui("Objective", main, {600, 100});
    RectTransform* banner = Ui("Banner", &panel->transform(), {600, 100});
    banner->gameObject().AddComponent<Image>()->color = {0, 0, 1, 1};
    RectTransform* star = Ui("Star", &banner->transform(), {50, 50});
    Text* label = star->gameObject().AddComponent<Text>();
    auto* player = panel->gameObject().AddComponent<AnimationClipPlayer>();
    AnimationClip pop;
    pop.name = "Objective New Animation";
    pop.length = 0.5f;
    pop.tracks = {
        {"Banner", "scale", {{0, vec4(0)}, {0.5f, vec4(1)}}},
        {"Banner/Star", "visible", {{0, vec4(0)}, {0.25f, vec4(1)}}},
        {"Banner/Star", "color", {{0, vec4(1, 1, 1, 0)}, {0.5f, vec4(1, 1, 1, 1)}}},
        {"Banner/Star", "position", {{0, vec4(0)}, {0.5f, vec4(0, 60, 0, 0)}}},  // rises from its anchor
        {"", "color", {{0, vec4(1)}}},             // no Image or Text there: warned, skipped
        {"Banner/Nope", "scale", {{0, vec4(0)}}},  // no such object: warned, skipped
        {"Banner", "spin", {{0, vec4(0)}}},        // no such property: warned, skipped
        {"Banner", "scale", {}},                   // no keys: nothing
    };
    player->clips.push_back(pop);
    banner->transform().SetLocalScale(vec3(0));  // scaled away, as the invaded layout does
    EXPECT_TRUE(Draw().empty());

    ASSERT_TRUE(player->Play("Objective New Animation"));
    engine.RunFrames(1);
    EXPECT_NEAR(banner->transform().localScale().x, 0.2f, 1e-4f);
    EXPECT_EQ(banner->transform().localScale(), vec3(banner->transform().localScale().x));
    EXPECT_FALSE(star->gameObject().activeSelf());
    EXPECT_EQ(Draw().size(), 1u);  // the banner shows again; the star does not yet
    engine.RunFrames(1);
    EXPECT_TRUE(star->gameObject().activeSelf());
    EXPECT_NEAR(label->color.w, 0.4f, 1e-4f);
    EXPECT_NEAR(star->anchoredPosition().y, 24, 1e-3f);
    engine.RunFrames(2);
    EXPECT_NEAR(banner->transform().localScale().x, 0.8f, 1e-4f);

    // The clip runs out in the next frame: its last pose, not the one from a frame before.
    engine.RunFrames(1);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FLOAT_EQ(banner->transform().localScale().x, 1);
    EXPECT_FLOAT_EQ(label->color.w, 1);
    EXPECT_NEAR(star->anchoredPosition().y, 60, 1e-3f);
    std::vector<UiDrawCommand> list = Draw();
    ASSERT_EQ(list.size(), 2u);
    ExpectNear(list[0].size, {600, 100});

    // Once stopped, the clip lets go: code may scale the banner away again.
    banner->transform().SetLocalScale(vec3(0));
    engine.RunFrames(2);
    EXPECT_EQ(banner->transform().localScale(), vec3(0));
}

}  // namespace
}  // namespace camp
