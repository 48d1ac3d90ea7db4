// Fingers, the "Move" action, UI rectangles on a scaled canvas, and UI pointer events: what the stick
// and the buttons of the game stand on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/Engine.h"
#include "platform/scene/Screen.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputActions.h"
#include "platform/ui/RectTransform.h"

namespace camp {
namespace {

std::string Phases(const std::vector<Touch>& touches) {
    std::string s;
    for (const Touch& t : touches) s += std::to_string(t.fingerId) + ":" + std::to_string(int(t.phase)) + " ";
    return s;
}

TEST(TouchTest, PhasesThroughADrag) {
    Input in;
    in.touches().Enable();
    in.TouchDown(0, {10, 20});
    in.BeginFrame();
    ASSERT_EQ(in.touches().activeFingerCount(), 1);
    const Touch& t = in.touches().activeTouches()[0];
    EXPECT_EQ(t.phase, TouchPhase::Began);
    EXPECT_EQ(t.startScreenPosition, vec2(10, 20));
    EXPECT_EQ(in.pointerPosition(), vec2(10, 20));

    in.TouchMove(0, {25, 20});
    in.TouchMove(0, {30, 20});
    in.BeginFrame();
    EXPECT_EQ(t.phase, TouchPhase::Moved);
    EXPECT_EQ(t.delta, vec2(20, 0));  // both moves of the frame
    EXPECT_EQ(t.screenPosition, vec2(30, 20));
    EXPECT_EQ(t.startScreenPosition, vec2(10, 20));

    in.BeginFrame();
    EXPECT_EQ(t.phase, TouchPhase::Stationary);
    EXPECT_EQ(t.delta, vec2(0, 0));

    in.TouchUp(0, {30, 50});
    in.BeginFrame();
    EXPECT_EQ(t.phase, TouchPhase::Ended);
    EXPECT_EQ(t.screenPosition, vec2(30, 50));
    in.BeginFrame();
    EXPECT_EQ(in.touches().activeFingerCount(), 0);
}

TEST(TouchTest, FingersKeepTheirOrderAndAQuickTapStillBegins) {
    Input in;
    in.touches().Enable();
    in.TouchDown(5, {1, 1});
    in.BeginFrame();
    in.TouchDown(2, {2, 2});
    in.BeginFrame();
    EXPECT_EQ(Phases(in.touches().activeTouches()), "5:5 2:1 ");
    in.TouchUp(5, {1, 1});
    in.BeginFrame();
    EXPECT_EQ(Phases(in.touches().activeTouches()), "5:3 2:5 ");
    in.BeginFrame();
    EXPECT_EQ(Phases(in.touches().activeTouches()), "2:5 ");

    // Down and up between two frames, then down again at once: every phase gets its own frame.
    in.TouchDown(7, {3, 3});
    in.TouchUp(7, {3, 3});
    in.TouchDown(7, {4, 4});
    in.TouchMove(9, {0, 0});  // never went down: ignored
    std::vector<std::string> seen;
    for (int frame = 0; frame < 4; ++frame) {
        in.BeginFrame();
        seen.push_back(Phases(in.touches().activeTouches()));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"2:5 7:1 ", "2:5 7:3 ", "2:5 7:1 ", "2:5 7:5 "}));

    in.TouchCancel(2);
    in.BeginFrame();
    EXPECT_EQ(Phases(in.touches().activeTouches()), "2:4 7:5 ");
}

TEST(TouchTest, AnOffTrackerReportsNoFingersButKeepsFollowingThem) {
    Input in;
    EXPECT_FALSE(in.touches().enabled());  // the game's input manager switches it on
    in.TouchDown(0, {10, 10});
    in.BeginFrame();
    EXPECT_EQ(in.touches().activeFingerCount(), 0);
    EXPECT_EQ(in.touches().allTouches().size(), 1u);
    in.TouchMove(0, {40, 10});
    in.BeginFrame();
    in.touches().Enable();
    ASSERT_EQ(in.touches().activeFingerCount(), 1);
    EXPECT_EQ(in.touches().activeTouches()[0].screenPosition, vec2(40, 10));
    in.touches().Disable();
    EXPECT_EQ(in.touches().activeFingerCount(), 0);
}

class NoRefs : public JsonReadContext {
public:
    GameObject* ResolveObject(const std::string& id) override { throw FieldError("no object " + id); }
    GameObject* ResolveTemplate(const std::string& name) override { throw FieldError("no template " + name); }
    Json LoadDataFile(const std::string& name) override { throw FieldError("no data " + name); }
};

TEST(InputActionTest, MoveReadsTheStickControlOrTheKeysWhicheverIsPushedFurther) {
    Engine engine{CAMP_FIXTURES_DIR "/levels"};
    GameObject* player = engine.scene().CreateObject("player");
    auto* input = player->AddComponent<PlayerInput>();
    NoRefs ctx;
    Fields<PlayerInput>::ReadJson(*input, Json::parse(R"({"actions": {"Move": ["<Gamepad>/leftStick",
                                  "<Keyboard>/wasd"]}})"),
                                  ctx);
    EXPECT_EQ(input->FindAction("Jump"), nullptr);
    InputAction* move = input->FindAction("Move");
    ASSERT_NE(move, nullptr);
    auto near = [](vec2 a, vec2 b) { return glm::length(a - b) < 1e-5f; };

    InputControls::Write("<Gamepad>/leftStick", {0.3f, -0.4f});
    EXPECT_TRUE(near(move->ReadValue(), {0.3f, -0.4f}));
    engine.input().PressKey("W");
    engine.input().PressKey("Right");
    engine.RunFrames(1);
    EXPECT_TRUE(near(move->ReadValue(), {0.70710678f, 0.70710678f}));  // a diagonal is no faster
    InputControls::Write("<Gamepad>/leftStick", {1, 0});
    EXPECT_TRUE(near(move->ReadValue(), {1, 0}));  // equals: the first binding
    engine.input().ReleaseKey("Right");
    engine.input().PressKey("S");
    InputControls::Write("<Gamepad>/leftStick", {0, 0});
    engine.RunFrames(1);
    EXPECT_TRUE(near(move->ReadValue(), {0, 0}));  // W and S cancel

    for (const char* bad : {R"({"actions": {"Move": ["leftStick"]}})",
                            R"({"actions": {"Move": "<Gamepad>/x"}})", R"({"actions": ["Move"]})"}) {
        try {
            Fields<PlayerInput>::ReadJson(*input, Json::parse(bad), ctx);
            ADD_FAILURE() << bad;
        } catch (const FieldError& e) {
            EXPECT_EQ(e.path().rfind("actions", 0), 0u) << bad << ": " << e.path();
        }
    }
}

class RectTest : public ::testing::Test {
protected:
    RectTest() {
        Screen::SetSize(1080, 2340);
        canvasObject = engine.scene().CreateObject("canvas");
        canvas = canvasObject->AddComponent<Canvas>();
    }
    ~RectTest() override { Screen::SetSize(720, 1560); }
    RectTransform* Rect(const char* name, Transform* parent, vec2 size, vec2 anchored) {
        auto* r = engine.scene().CreateObject(name, parent)->AddComponent<RectTransform>();
        r->SetSizeDelta(size);
        r->SetAnchoredPosition(anchored);
        return r;
    }

    Engine engine{CAMP_FIXTURES_DIR "/levels"};
    GameObject* canvasObject;
    Canvas* canvas;
};

void ExpectNear(vec2 a, vec2 b) {
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
}

TEST_F(RectTest, ScaleFactorBlendsWidthAndHeightInLogSpace) {
    struct Case {
        int w, h;
        float match, scale;
    } cases[] = {
        {1080, 2340, 0, 1.5f}, {1440, 1560, 0.5f, 1.41421356f}, {1440, 1560, 1, 1}, {720, 1560, 0, 1}};
    for (auto c : cases) {
        Screen::SetSize(c.w, c.h);
        canvas->matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-5f) << c.w << "x" << c.h << " match " << c.match;
    }
}

TEST_F(RectTest, MatchingTheShorterSideKeepsTheLongerSideAtItsFloor) {
    canvas->matchShorterSide = true;
    canvas->minimumLongerSide = 1560;
    struct Case {
        int w, h;
        float scale;
    } cases[] = {{1080, 2340, 1.5f}, {2340, 1080, 1.5f}, {768, 1024, 1024.0f / 1560}, {720, 1560, 1}};
    for (auto c : cases) {
        Screen::SetSize(c.w, c.h);
        EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-5f) << c.w << "x" << c.h;
    }
    canvas->minimumLongerSide = 0;  // no floor: the shorter side alone
    Screen::SetSize(768, 1024);
    EXPECT_NEAR(canvas->scaleFactor(), 768.0f / 720, 1e-5f);
}

TEST_F(RectTest, ACornerPanelMapsToScreenPixelsAndFollowsAResize) {
    // Top-right corner, 20 units in: at 1.5 px per unit that is 30 px from the screen's corner.
    RectTransform* panel = Rect("panel", &canvasObject->transform, {200, 100}, {-20, -20});
    panel->SetAnchors({1, 1}, {1, 1});
    panel->SetPivot({1, 1});
    UiRect r = panel->screenRect();
    ExpectNear(r.min, {750, 2160});
    ExpectNear(r.size, {300, 150});
    vec2 local;
    ASSERT_TRUE(ScreenPointToLocalPointInRectangle(*panel, {900, 2235}, nullptr, local));
    ExpectNear(local, {-100, -50});

    // A knob placed at a screen position gets the matching anchored position; moving its Transform by
    // code does too.
    RectTransform* knob = Rect("knob", &panel->transform(), {50, 50}, {0, 0});
    knob->SetPosition({930, 2250, 0});
    ExpectNear(vec2(knob->position()), {930, 2250});
    ExpectNear(knob->anchoredPosition(), {20, 10});
    knob->transform().SetLocalPosition({0, 0, 0});
    ExpectNear(knob->anchoredPosition(), {100, 50});

    // A shorter screen: the panel stays in the corner, the knob stays put against it.
    Screen::SetSize(720, 1280);
    ExpectNear(panel->screenRect().max(), {700, 1260});
    ExpectNear(vec2(knob->position()), {700, 1260});  // on the panel's pivot, as before
    ExpectNear(panel->anchoredPosition(), {-20, -20});
}

TEST_F(RectTest, AReparentedRectangleIsAnchoredInItsNewParent) {
    // A badge anchored to its parent's top-right corner, first on a left panel, then on a right one.
    RectTransform* left = Rect("left", &canvasObject->transform, {200, 100}, {-200, 0});
    RectTransform* right = Rect("right", &canvasObject->transform, {300, 200}, {200, 0});
    RectTransform* badge = Rect("badge", &left->transform(), {20, 20}, {0, 0});
    badge->SetAnchors({1, 1}, {1, 1});
    badge->SetAnchoredPosition({0, 0});
    // Canvas 720x1560 units at 1.5 px a unit; the left panel's corner is at (-100, 50) from the centre.
    ExpectNear(vec2(badge->position()), {540 + 1.5f * -100, 1170 + 1.5f * 50});

    badge->transform().SetParent(&right->transform(), false);
    ExpectNear(badge->anchoredPosition(), {0, 0});
    ExpectNear(vec2(badge->position()), {540 + 1.5f * 350, 1170 + 1.5f * 100});
    // The new parent grows: the badge keeps to its corner; the old parent's changes no longer move it.
    right->SetSizeDelta({400, 200});
    left->SetSizeDelta({100, 100});
    ExpectNear(vec2(badge->position()), {540 + 1.5f * 400, 1170 + 1.5f * 100});
    // Straight onto the canvas: anchored to the canvas's corner now.
    badge->transform().SetParent(&canvasObject->transform, false);
    ExpectNear(vec2(badge->position()), {1080, 2340});
}

TEST_F(RectTest, ScaleZeroCannotBeHitOrConverted) {
    RectTransform* panel = Rect("panel", &canvasObject->transform, {200, 100}, {0, 0});
    EXPECT_TRUE(RectangleContainsScreenPoint(*panel, {540, 1170}));
    panel->transform().SetLocalScale({0, 0, 0});
    vec2 local;
    EXPECT_FALSE(ScreenPointToLocalPointInRectangle(*panel, {540, 1170}, nullptr, local));
    EXPECT_FALSE(RectangleContainsScreenPoint(*panel, {540, 1170}));
}

std::vector<std::string> gEvents;

// Logs the pointer events it hears as "object:event".
class Recorder : public Component {
public:
    PointerEvent last;

private:
    void Log(const char* what, const PointerEvent& e) {
        gEvents.push_back(gameObject().name + ":" + what);
        last = e;
    }
    void OnPointerDown(const PointerEvent& e) override { Log("down", e); }
    void OnDrag(const PointerEvent& e) override { Log("drag", e); }
    void OnPointerUp(const PointerEvent& e) override { Log("up", e); }
    void OnPointerClick(const PointerEvent& e) override { Log("click", e); }
};
class Control : public Recorder, public PointerHandler {};

class UiEventTest : public ::testing::Test {
protected:
    UiEventTest() {
        gEvents.clear();
        Screen::SetSize(720, 1560);
        engine.scene().CreateObject("events")->AddComponent<EventSystem>();
        // Made first but sorted above the main canvas.
        Transform* over = Canvas("overlay", 1);
        Transform* main = Canvas("main", 0);
        back = Ui("Back", main, {720, 1000}, {0, 0});
        back->gameObject().AddComponent<Recorder>();
        auto* button = Ui("Button", &back->transform(), {200, 100}, {0, 0});
        buttonControl = button->gameObject().AddComponent<Control>();
        Ui("Icon", &button->transform(), {50, 50}, {0, 0});
        Ui("Label", main, {100, 100}, {0, 0})->gameObject().GetComponent<Image>()->raycastTarget = false;
        Ui("Hidden", main, {300, 300}, {0, 0})->transform().SetLocalScale({0, 0, 0});
        Ui("Off", main, {300, 300}, {0, 0})->gameObject().SetActive(false);
        Ui("Overlay", over, {100, 100}, {0, 600});
    }
    Transform* Canvas(const char* name, int order) {
        GameObject* o = engine.scene().CreateObject(name);
        o->AddComponent<camp::Canvas>()->sortingOrder = order;
        return &o->transform;
    }
    RectTransform* Ui(const char* name, Transform* parent, vec2 size, vec2 anchored) {
        GameObject* o = engine.scene().CreateObject(name, parent);
        auto* r = o->AddComponent<RectTransform>();
        r->SetSizeDelta(size);
        r->SetAnchoredPosition(anchored);
        o->AddComponent<Image>();
        return r;
    }
    std::string HitAt(vec2 p) {
        GameObject* o = EventSystem::RaycastTopmost(engine.scene(), p);
        return o ? o->name : "none";
    }

    Engine engine{CAMP_FIXTURES_DIR "/levels"};
    RectTransform* back;
    Control* buttonControl;
};

TEST_F(UiEventTest, TheTopmostRaycastTargetIsHit) {
    EXPECT_EQ(HitAt({360, 780}), "Icon");    // the child over its parent; not the label, hidden or off
    EXPECT_EQ(HitAt({270, 780}), "Button");  // beside the icon
    EXPECT_EQ(HitAt({100, 400}), "Back");
    EXPECT_EQ(HitAt({360, 1380}), "Overlay");  // the higher canvas
    EXPECT_EQ(HitAt({100, 1450}), "none");
}

TEST_F(UiEventTest, EventsGoToTheElementThatGotThePress) {
    Input& in = engine.input();
    in.TouchDown(0, {360, 780});  // on the icon: the button, its handler, hears it
    in.TouchDown(1, {100, 1450});
    engine.RunFrames(1);
    EXPECT_EQ(gEvents, (std::vector<std::string>{"Button:down"}));
    EventSystem* events = EventSystem::current();
    ASSERT_NE(events, nullptr);
    EXPECT_TRUE(events->IsPointerOverGameObject());
    EXPECT_TRUE(events->IsPointerOverGameObject(0));
    EXPECT_FALSE(events->IsPointerOverGameObject(1));

    in.TouchMove(0, {100, 400});
    engine.RunFrames(1);
    in.TouchUp(0, {100, 400});
    in.TouchUp(1, {100, 1450});
    engine.RunFrames(1);
    // Dragged off and released over the back: up, but no click, and nothing for the back.
    EXPECT_EQ(gEvents, (std::vector<std::string>{"Button:down", "Button:drag", "Button:up"}));
    EXPECT_EQ(buttonControl->last.pressPosition, vec2(360, 780));
    EXPECT_EQ(buttonControl->last.position, vec2(100, 400));
    EXPECT_EQ(buttonControl->last.pointerId, 0);

    // A tap by name: down in one frame, up and click in the next. An object with no handler up its
    // line hears its own events.
    gEvents.clear();
    EXPECT_TRUE(EventSystem::Tap(engine, "Icon"));
    EXPECT_TRUE(EventSystem::Tap(engine, "Back"));  // lands beneath the button, so the button has it
    engine.RunFrames(2);
    EXPECT_EQ(gEvents, (std::vector<std::string>{"Button:down", "Button:down", "Button:up", "Button:click",
                                                 "Button:up", "Button:click"}));
    gEvents.clear();
    in.TouchDown(3, {100, 400});
    engine.RunFrames(1);
    EXPECT_EQ(gEvents, (std::vector<std::string>{"Back:down"}));
    EXPECT_FALSE(EventSystem::Tap(engine, "Off"));
    EXPECT_FALSE(EventSystem::Tap(engine, "Nope"));
}

}  // namespace
}  // namespace camp
