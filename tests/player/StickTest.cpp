// The floating stick and the touch queries it rests on.
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include "core/GameFixture.h"
#include "platform/ui/InputActions.h"
#include "platform/ui/RectTransform.h"
#include "player/InputManager.h"
#include "player/OnScreenStickCustom.h"

namespace camp::test {
namespace {

class StickTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        engine->LoadSceneNow("Movement");
        engine->RunFrames(2);
        knob = engine->scene().Find("Knob")->GetComponent<RectTransform>();
        ring = engine->scene().Find("Ring");
        stick = engine->scene().Find("Stick")->GetComponent<RectTransform>();
    }
    vec2 Value() const { return InputControls::Read("<Gamepad>/leftStick"); }
    void Frames(int n = 1) { engine->RunFrames(n); }

    RectTransform* knob = nullptr;
    GameObject* ring = nullptr;
    RectTransform* stick = nullptr;
};

TEST_F(StickTest, TheKnobFollowsTheFingerUpToTheRange) {
    Input& in = engine->input();
    in.TouchDown(0, {300, 300});
    Frames();
    EXPECT_EQ(ring->transform.localScale(), vec3(1));
    EXPECT_EQ(vec2(stick->position()), vec2(300, 300));  // the stick lands under the finger
    in.TouchMove(0, {600, 300});                         // 300 right with a range of 200
    Frames();
    EXPECT_NEAR(Value().x, 1, 1e-5);
    EXPECT_NEAR(Value().y, 0, 1e-5);
    EXPECT_NEAR(knob->anchoredPosition().x, 200, 1e-3);
    in.TouchMove(0, {300, 400});  // 100 up
    Frames();
    EXPECT_NEAR(Value().x, 0, 1e-5);
    EXPECT_NEAR(Value().y, 0.5f, 1e-5);
    EXPECT_EQ(vec2(stick->position()), vec2(300, 300));  // the origin stays at the touch-down point

    in.TouchUp(0, {300, 400});
    Frames();
    EXPECT_EQ(Value(), vec2(0, 0));
    EXPECT_EQ(ring->transform.localScale(), vec3(0));
    EXPECT_EQ(stick->anchoredPosition(), vec2(0, 256));
    EXPECT_EQ(knob->anchoredPosition(), vec2(0, 0));
}

TEST_F(StickTest, TheRingAndKnobShowWhereTheFingerCameDownFromTheFirstFrame) {
    // Near the rest point, far from it on either side, and low enough that a mirrored ring would leave
    // the screen; all within the stick's hit area (the lower part of the screen).
    RectTransform* ringRect = ring->GetComponent<RectTransform>();
    for (vec2 at : {vec2(380, 270), vec2(500, 650), vec2(360, 40), vec2(30, 600), vec2(700, 20)}) {
        Input& in = engine->input();
        in.TouchDown(0, at);
        Frames();  // the finger has not moved yet
        EXPECT_EQ(vec2(ringRect->position()), at) << at.x << "," << at.y;
        EXPECT_EQ(vec2(stick->position()), at) << at.x << "," << at.y;
        EXPECT_NEAR(glm::distance(vec2(knob->position()), at), 0, 1e-3) << at.x << "," << at.y;
        EXPECT_EQ(Value(), vec2(0, 0));
        in.TouchUp(0, at);
        Frames();
    }
}

TEST_F(StickTest, AFingerThatMovesInTheFrameItComesDownSteersAtOnce) {
    Input& in = engine->input();
    in.TouchDown(0, {300, 300});
    in.TouchMove(0, {300, 500});  // both before one frame, then held still
    Frames(3);
    EXPECT_EQ(vec2(stick->position()), vec2(300, 300));
    EXPECT_NEAR(Value().y, 1, 1e-5);
}

TEST_F(StickTest, WithTwoFingersTheStickStaysPutButTheKnobStillFollows) {
    Input& in = engine->input();
    in.TouchDown(5, {650, 1450});  // a second finger resting on the upper screen
    Frames();
    in.TouchDown(0, {300, 300});
    Frames();
    EXPECT_EQ(ring->transform.localScale(), vec3(0));  // not shown: it is never placed with two fingers
    EXPECT_EQ(stick->anchoredPosition(), vec2(0, 256));
    in.TouchMove(0, {400, 300});
    Frames();
    EXPECT_GT(Value().x, 0);
}

TEST_F(StickTest, FingerPhasesIgnoreTheUiOnlyWhenAsked) {
    auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16);
    auto old = spdlog::default_logger();
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("test", sink));
    InputManager* im = InputManager::instance;
    EXPECT_EQ(im->GetFingerPhase(0, true), TouchPhase::None);
    EXPECT_TRUE(sink->last_formatted().empty());  // no finger: no log line

    RectTransform* button = engine->scene().Find("Button")->GetComponent<RectTransform>();
    engine->input().TouchDown(0, button->screenRect().center());
    Frames();
    EXPECT_EQ(im->GetFingersCount(), 1);
    EXPECT_EQ(im->GetFingerPhase(0, false), TouchPhase::None);  // on a button
    EXPECT_EQ(im->GetFingerPhase(0, true), TouchPhase::Began);
    EXPECT_EQ(im->GetFingerPhase(1, true), TouchPhase::None);
    auto lines = sink->last_formatted();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Error: There is no active fingers for you to get the phase"), std::string::npos);
    spdlog::set_default_logger(old);
}

}  // namespace
}  // namespace camp::test
