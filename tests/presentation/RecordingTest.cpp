// The recording tool as the play scene configures it: its keys hide and show, play the end card and
// effects, move the camera, and the hand follows a finger; only while the scene is being tested.
#include "core/GameManager.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Time.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiDraw.h"
#include "player/PlayerController.h"
#include "presentation/PlaySceneFixture.h"
#include "presentation/RecordingController.h"

namespace camp::test {
namespace {

class RecordingTest : public PlaySceneFixture {
protected:
    void SetUp() override {
        PlaySceneFixture::SetUp();
        Load();
        tool = engine->scene().FindObjectOfType<RecordingController>();
        ASSERT_TRUE(tool);
        ASSERT_FALSE(tool->gameobjectsToHide.empty());
        ASSERT_TRUE(tool->endImage && tool->handImage);
        GameManager::instance->isTesting = true;
    }
    void Key(const std::string& key, int frames = 1) {
        engine->input().TapKey(key);
        engine->RunFrames(frames);
    }
    void Seconds(float s) { engine->RunFrames(static_cast<int>(s * 60 + 0.5f)); }
    // Out of the picture: a part of the interface is left out of the drawing, a world object switched off.
    bool Hidden() const {
        for (auto& o : tool->gameobjectsToHide) {
            const RectTransform* rt = o->GetComponent<RectTransform>();
            if (rt ? rt->drawn : o->activeSelf()) return false;
        }
        return true;
    }
    // What the screen would show of the interface this frame.
    std::vector<std::string> DrawnTexts() const {
        std::vector<UiDrawCommand> list;
        BuildUiDrawList(engine->scene(), list);
        std::vector<std::string> out;
        for (const UiDrawCommand& c : list)
            if (c.kind == UiDrawCommand::Kind::Text) out.push_back(c.text);
        return out;
    }
    GameObject& Hand() const { return tool->handImage->gameObject(); }
    RecordingController* tool = nullptr;
};

TEST_F(RecordingTest, HideAtOnceAfterShowAndTheLateHideFindsThemHidden) {
    Key(tool->hidingButton);
    EXPECT_TRUE(Hidden());
    Key(tool->showHidingButton);
    EXPECT_FALSE(Hidden());
    Seconds(tool->hideTimer * 0.5f);
    Key(tool->hidingButton);
    EXPECT_TRUE(Hidden());
    Seconds(tool->hideTimer);  // the hide scheduled by the show runs and changes nothing
    EXPECT_TRUE(Hidden());

    Key(tool->showHidingButton);
    Seconds(tool->hideTimer * 0.5f);
    EXPECT_FALSE(Hidden());
    Seconds(tool->hideTimer * 0.5f + 0.1f);
    EXPECT_TRUE(Hidden());
}

// The footage shows the game as it plays: the hidden HUD is only out of the picture, so the stick under it
// still steers and nothing the game keeps changes.
TEST_F(RecordingTest, TheHiddenHudLeavesThePictureButTheStickStillSteers) {
    GameObject* hud = MainCanvas::instance->hudPanel.Get();
    ASSERT_TRUE(hud);
    ASSERT_NE(std::find(tool->gameobjectsToHide.begin(), tool->gameobjectsToHide.end(), Ref<GameObject>(hud)),
              tool->gameobjectsToHide.end());
    const std::string currency = MainCanvas::instance->currencyText->text;
    auto shows = [&](const std::string& text) {
        auto texts = DrawnTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    ASSERT_TRUE(shows(currency));
    Camera* map = nullptr;
    for (Camera* c : engine->scene().FindObjectsOfType<Camera>())
        if (c != Camera::main()) map = c;
    ASSERT_TRUE(map);
    ASSERT_GT(map->viewportRect.z, 0);

    Key(tool->hidingButton);
    EXPECT_FALSE(shows(currency));
    EXPECT_EQ(map->viewportRect.z, 0);  // the map goes with its frame
    EXPECT_TRUE(hud->activeInHierarchy());

    PlayerController* player = PlayerController::instance;
    const vec3 before = player->transform().position();
    Input& in = engine->input();
    in.TouchDown(0, {360, 400});
    engine->RunFrames(2);
    in.TouchMove(0, {360, 600});
    Seconds(1);
    EXPECT_GT(glm::distance(player->transform().position(), before), 1.0f);
    EXPECT_TRUE(GameManager::instance->HasStarted());
    in.TouchUp(0, {360, 600});
    engine->RunFrames(2);

    // Nor can it be touched: a tap where the hidden pause button sits presses nothing, and the hand shows.
    vec2 pause = engine->scene().Find("Pause Button")->GetComponent<RectTransform>()->screenRect().center();
    in.TouchDown(0, pause);
    engine->RunFrames(1);
    EXPECT_TRUE(Hand().activeSelf());
    in.TouchUp(0, pause);
    engine->RunFrames(2);
    EXPECT_EQ(Time::timeScale(), 1);

    Key(tool->showHidingButton);
    EXPECT_TRUE(shows(MainCanvas::instance->currencyText->text));
    EXPECT_GT(map->viewportRect.z, 0);
    in.TouchDown(0, pause);  // shown again, the button is pressed as before
    in.TouchUp(0, pause);
    engine->RunFrames(2);
    EXPECT_EQ(Time::timeScale(), 0);
}

TEST_F(RecordingTest, TheEndCardGrowsToFullSizeThenShrinksToNothing) {
    Transform& card = tool->endImage->transform();
    EXPECT_EQ(card.localScale(), vec3(0));
    Key(tool->endButton);
    Seconds(tool->endTimer);
    EXPECT_NEAR(card.localScale().x, 1, 0.05f);
    Seconds(tool->endTimer + 0.05f);
    EXPECT_NEAR(card.localScale().x, 0, 1e-4f);
    EXPECT_TRUE(card.gameObject().activeSelf());  // it is shrunk, not hidden
}

TEST_F(RecordingTest, TheCameraMovesToThePreparedShotAndEffectsPlay) {
    Transform& cam = Camera::main()->transform();
    Key(tool->cameraTransitionButton);
    Seconds(tool->cameraTransitionTimer * 0.5f);
    // Half-way there, whatever the rig does about it each physics step.
    EXPECT_LT(cam.localPosition().y, 20.0f);
    for (auto [key, effect] : {std::pair{&tool->particleSystemButton1, &tool->particleSystem1},
                               {&tool->particleSystemButton2, &tool->particleSystem2},
                               {&tool->particleSystemButton3, &tool->particleSystem3}}) {
        ASSERT_TRUE(*effect);
        EXPECT_FALSE((*effect)->isAlive());
        Key(*key, 2);
        EXPECT_TRUE((*effect)->isAlive()) << *key;
    }
}

TEST_F(RecordingTest, OnClickTheHandFollowsAFingerButNotOneThatStartsOnAControl) {
    ASSERT_EQ(tool->getHandTutorial, RecordingController::HandTutorial::OnClick);
    ASSERT_TRUE(tool->isHandUsed);
    Input& in = engine->input();
    EXPECT_FALSE(Hand().activeSelf());
    in.TouchDown(0, {400, 700});
    engine->RunFrames(1);
    EXPECT_TRUE(Hand().activeSelf());
    in.TouchMove(0, {450, 760});
    engine->RunFrames(1);
    EXPECT_EQ(vec2(tool->handImage->gameObject().GetComponent<RectTransform>()->position()), vec2(450, 760));
    in.TouchUp(0, {450, 760});
    engine->RunFrames(2);
    EXPECT_FALSE(Hand().activeSelf());

    GameObject* button = engine->scene().Find("Sound Button");
    ASSERT_TRUE(button);
    vec2 at = button->GetComponent<RectTransform>()->screenRect().center();
    in.TouchDown(0, at);
    engine->RunFrames(1);
    EXPECT_FALSE(Hand().activeSelf());
    in.TouchUp(0, at);
    engine->RunFrames(1);
}

// A developer aid: with testing off (a shipped build) no key and no finger does anything; with the hand
// off, the tool never touches it.
TEST_F(RecordingTest, NothingHappensOutsideTestingOrWithTheHandOff) {
    GameManager::instance->isTesting = false;
    Key(tool->hidingButton);
    EXPECT_FALSE(Hidden());
    Key(tool->endButton);
    Seconds(tool->endTimer);
    EXPECT_EQ(tool->endImage->transform().localScale(), vec3(0));
    engine->input().TouchDown(0, {400, 700});
    engine->RunFrames(1);
    EXPECT_FALSE(Hand().activeSelf());
    engine->input().TouchUp(0, {400, 700});
    engine->RunFrames(1);

    GameManager::instance->isTesting = true;
    tool->isHandUsed = false;
    tool->getHandTutorial = RecordingController::HandTutorial::NotVisible;
    Hand().SetActive(true);
    engine->RunFrames(2);
    EXPECT_TRUE(Hand().activeSelf());
}

}  // namespace
}  // namespace camp::test
