// The play scene's HUD at every supported screen, standing up and lying down: no panel, banner or button
// overlaps another, none leaves the screen, and nothing spills out of the panel that holds it. Panels are
// found by walking the canvas, so a panel added to the level is checked without touching this file.
#include <fmt/format.h>

#include "camps/CampController.h"
#include "camps/UnlockableFence.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Time.h"
#include "platform/ui/Image.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "player/AmmoArea.h"
#include "player/HealArea.h"
#include "player/PlayerController.h"
#include "presentation/MainCanvas.h"
#include "presentation/HudWarnings.h"
#include "presentation/InvasionAlarm.h"
#include "presentation/LevelCompletePanel.h"
#include "presentation/PauseController.h"
#include "presentation/PlaySceneFixture.h"
#include "presentation/WeaponPanel.h"
#include "presentation/WorldLabel.h"
#include "progression/UpgradeArea.h"

namespace camp::test {
namespace {

struct Panel {
    std::string name;
    UiRect rect;
    const GameObject* object;
};

bool Overlap(const UiRect& a, const UiRect& b) {
    const float eps = 0.5f;  // touching edges are fine
    return a.min.x + eps < b.max().x && b.min.x + eps < a.max().x && a.min.y + eps < b.max().y &&
           b.min.y + eps < a.max().y;
}

bool Inside(const UiRect& inner, const UiRect& outer) {
    const float eps = 0.5f;
    return inner.min.x >= outer.min.x - eps && inner.min.y >= outer.min.y - eps &&
           inner.max().x <= outer.max().x + eps && inner.max().y <= outer.max().y + eps;
}

bool Squashed(const GameObject& o) {
    glm::mat4 m = o.transform.localToWorldMatrix();
    return glm::length(vec3(m[0])) < 1e-4f || glm::length(vec3(m[1])) < 1e-4f;
}

// What the player sees of an element: an image that is not see-through, a label with words, a bar.
bool Shows(const GameObject& o) {
    for (const Image* i : o.GetComponents<Image>())
        if (i->isActiveAndEnabled() && i->color.w > 0.01f) return true;
    for (const Text* t : o.GetComponents<Text>())
        if (t->isActiveAndEnabled() && !t->text.empty()) return true;
    const ProgressBar* bar = o.GetComponent<ProgressBar>();
    return bar && bar->isActiveAndEnabled();
}

class HudLayoutTest : public PlaySceneFixture {
protected:
    // Panels are the outermost elements that show something; a full-screen backdrop (the pause and
    // losing overlays, the transition fade) is looked through to the panels it carries. Floating health
    // bars, reward popups and price labels follow the world and are not part of the layout.
    void Collect(const GameObject& o, std::vector<Panel>& out) const {
        if (!o.activeInHierarchy() || Squashed(o)) return;
        const MainCanvas& canvas = *MainCanvas::instance;
        if (&o == canvas.healthPanel.Get() || &o == canvas.popupPanel.Get() || o.GetComponent<WorldLabel>())
            return;
        // The arrow toward the ammunition follows the world too, under every panel.
        for (const HudWarnings* w : o.scene().FindObjectsOfType<HudWarnings>())
            if (&o == w->ammoArrow.Get()) return;
        const RectTransform* rt = o.GetComponent<RectTransform>();
        if (rt && !o.GetComponent<Canvas>() && Shows(o)) {
            UiRect r = rt->screenRect();
            if (!Inside(Screen(), r)) {
                out.push_back({o.name, r, &o});
                return;
            }
        }
        for (const Transform* c : o.transform.children()) Collect(c->gameObject(), out);
    }

    static UiRect Screen() {
        return {{0, 0},
                {static_cast<float>(camp::Screen::width()), static_cast<float>(camp::Screen::height())}};
    }

    // Every visible element under a panel stays within it.
    static void ExpectContentInside(const Panel& p, const GameObject& o, const std::string& where) {
        for (const Transform* c : o.transform.children()) {
            const GameObject& child = c->gameObject();
            if (!child.activeInHierarchy() || Squashed(child)) continue;
            const RectTransform* rt = child.GetComponent<RectTransform>();
            if (rt && Shows(child)) {
                EXPECT_TRUE(Inside(rt->screenRect(), p.rect))
                    << child.name << " spills out of " << p.name << " " << where;
            }
            ExpectContentInside(p, child, where);
        }
    }

    void ExpectClearLayout(const std::string& where) {
        std::vector<Panel> panels;
        Collect(MainCanvas::instance->gameObject(), panels);
        ASSERT_FALSE(panels.empty()) << where;
        for (size_t i = 0; i < panels.size(); ++i) {
            EXPECT_TRUE(Inside(panels[i].rect, Screen())) << panels[i].name << " leaves the screen " << where;
            ExpectContentInside(panels[i], *panels[i].object, where);
            for (size_t j = i + 1; j < panels.size(); ++j)
                EXPECT_FALSE(Overlap(panels[i].rect, panels[j].rect))
                    << panels[i].name << " overlaps " << panels[j].name << " " << where;
        }
    }

    static void Show(const Ref<GameObject>& o) {
        if (o) o->SetActive(true);
    }
};

struct Resolution {
    int width, height;
};
const Resolution kResolutions[] = {{720, 1560}, {1080, 2340}, {1170, 2532}, {768, 1024}, {1560, 720}, {2340, 1080}};

// Each moment shows a different set of panels at once; together they reach every panel of the HUD. They
// run in order on one load, each undoing what it showed, and losing comes last.
TEST_F(HudLayoutTest, NoPanelOverlapsAnotherAtAnyScreenOrMoment) {
    for (const Resolution& res : kResolutions) {
        Load(res.width, res.height);
        MainCanvas& canvas = *MainCanvas::instance;
        WeaponPanel* weapons = WeaponPanel::instance;
        ASSERT_TRUE(weapons);
        GameManager& gm = *GameManager::instance;
        auto check = [&](const char* moment, int frames = 2) {
            engine->RunFrames(frames);
            ExpectClearLayout(fmt::format("at {}x{}, {}", res.width, res.height, moment));
        };
        check("first look");

        gm.SetHasStarted(true);
        Show(weapons->riflePanel);
        Show(weapons->dronePanel);
        Show(canvas.upgradesPanel);
        check("shopping, fully armed");
        canvas.upgradesPanel->SetActive(false);

        // Out of rounds: the prompt over the weapons, and in the shop the sheet beside what is left.
        PlayerController::instance->currentPistolAmmo = 0;
        check("out of rounds");
        Show(canvas.upgradesPanel);
        check("shopping, out of rounds");
        canvas.upgradesPanel->SetActive(false);
        PlayerController::instance->currentPistolAmmo = 12;

        // The banner punches in at 112% about 0.14 s in: checked at its largest.
        InvasionAlarm* alarm = canvas.gameObject().GetComponent<InvasionAlarm>();
        ASSERT_TRUE(alarm);
        // A player who never touched the screen still has the "drag anywhere" prompt up when the
        // countdown runs out.
        gm.playingState = PlayingState::Invaded;
        canvas.CheckInvasionUi(true, 12);
        Show(canvas.controlsTutorialPanel);
        check("invasion banner", 9);
        EXPECT_TRUE(alarm->isBannerShown());
        engine->RunFor(alarm->bannerSeconds);
        Show(canvas.invasionStartedPanel);
        check("invasion starting");
        canvas.invasionStartedPanel->SetActive(false);
        canvas.controlsTutorialPanel->SetActive(false);
        gm.playingState = PlayingState::Exploring;

        // The objective banner pops back at 110% about 0.3 s in: checked at its largest.
        canvas.CheckInvasionUi(false, 0);
        Show(canvas.invasionEndedPanel);
        check("invasion ending", 18);
        canvas.invasionEndedPanel->SetActive(false);

        LevelCompletePanel* done = canvas.gameObject().GetComponent<LevelCompletePanel>();
        ASSERT_TRUE(done);
        Show(done->panel);
        check("level complete");
        done->AskNewGame();
        check("level complete, asking");
        done->panel->SetActive(false);

        PauseController* pause = canvas.gameObject().GetComponent<PauseController>();
        ASSERT_TRUE(pause);
        pause->Pause();
        check("paused");
        pause->Resume();

        gm.SetHasLost(true);
        check("lost");
    }
}

// The map view takes its frame's inside on every screen, so the frame never hides the view or the view
// the HUD, and the main view never draws what only the map should.
TEST_F(HudLayoutTest, TheMapDrawsInsideItsFrameAndOnlyItDrawsMarkers) {
    for (const Resolution& res : kResolutions) {
        Load(res.width, res.height);
        GameObject* mapCamera = engine->scene().Find("Map Camera");
        GameObject* frame = engine->scene().Find("Map Frame");
        ASSERT_TRUE(mapCamera && frame);
        const Camera* map = mapCamera->GetComponent<Camera>();
        vec2 size(static_cast<float>(res.width), static_cast<float>(res.height));
        UiRect view{vec2(map->viewportRect.x, map->viewportRect.y) * size,
                    vec2(map->viewportRect.z, map->viewportRect.w) * size};
        UiRect framed = frame->GetComponent<RectTransform>()->screenRect();
        EXPECT_GT(view.size.x, 100) << res.width;
        EXPECT_TRUE(Inside(view, framed)) << res.width << "x" << res.height;
        EXPECT_NEAR(view.size.x, view.size.y, 1) << "the map stays square";
        bool landscape = res.width > res.height;
        EXPECT_EQ(framed.center().x > size.x / 2, landscape)
            << "top-left standing up, bottom-right lying down";
        EXPECT_EQ(framed.center().y > size.y / 2, !landscape);

        const Camera* main = Camera::main();
        ASSERT_TRUE(main);
        int markers = 0;
        for (GameObject* o : engine->scene().objects()) {
            if (o->name != "Map Marker") continue;
            ++markers;
            EXPECT_TRUE(map->Draws(o->layer()));
            EXPECT_FALSE(main->Draws(o->layer()));
        }
        EXPECT_GT(markers, 0);
    }
    // The survivor, every camp, zone and fence, open or not yet, carries an icon only the map draws.
    const Camera* map = engine->scene().Find("Map Camera")->GetComponent<Camera>();
    auto marked = [&](const GameObject& o) {
        for (const Transform* c : o.transform.children())
            if (map->Draws(c->gameObject().layer()) && !Camera::main()->Draws(c->gameObject().layer()) &&
                c->gameObject().name.starts_with("Map "))
                return true;
        return false;
    };
    int kinds[6] = {};
    for (GameObject* o : engine->scene().objects()) {
        int kind = o->GetComponent<PlayerController>()  ? 0
                   : o->GetComponent<CampController>()  ? 1
                   : o->GetComponent<HealArea>()        ? 2
                   : o->GetComponent<AmmoArea>()        ? 3
                   : o->GetComponent<UpgradeArea>()     ? 4
                   : o->GetComponent<UnlockableFence>() ? 5
                                                        : -1;
        if (kind < 0) continue;
        ++kinds[kind];
        EXPECT_TRUE(marked(*o)) << o->name << " has no map icon";
    }
    for (int n : kinds) EXPECT_GT(n, 0);
}

// Escape pauses in the window and in the sim alike, through the same key path; the overlay's button
// resumes. A survivor who has died is not paused: resuming would hand back the controls.
// Standing anywhere at the fence, the survivor's floating bar stays in view: the price label keeps off
// it, and sits where it belongs over the fence when the survivor is not in the way.
TEST_F(HudLayoutTest, TheFencePriceLabelNeverCoversTheSurvivorsBar) {
    const vec3 spots[] = {{0, 0, -3}, {0, 0, -1.2f}, {0, 0, 0.8f}, {0, 0, 1.6f}, {1.5f, 0, 1.2f}, {-2, 0, 0}};
    for (const Resolution& res : kResolutions) {
        Load(res.width, res.height);
        GameObject* fence = engine->scene().Find("Fence 0");
        GameObject* label = engine->scene().Find("Fence 0 Price");
        PlayerController* player = PlayerController::instance;
        ASSERT_TRUE(fence && label && player && player->HealthBarObject());
        const RectTransform& bar = *player->HealthBarObject()->GetComponent<RectTransform>();
        const RectTransform& price = *label->GetComponent<RectTransform>();
        for (vec3 spot : spots) {
            player->transform().SetPosition(fence->transform.position() + spot);
            engine->RunFrames(90);  // the camera settles on the survivor
            player->transform().SetPosition(fence->transform.position() + spot);
            engine->RunFrames(2);
            const std::string where =
                fmt::format("at {}x{}, survivor at fence + ({}, {})", res.width, res.height, spot.x, spot.z);
            ASSERT_TRUE(label->activeInHierarchy()) << where;
            EXPECT_FALSE(Overlap(price.screenRect(), bar.screenRect())) << where;
        }
        // Out of the way, the label is right over its fence.
        player->transform().SetPosition(fence->transform.position() + vec3(0, 0, -9));
        engine->RunFrames(90);
        const WorldLabel& pin = *label->transform.parent()->gameObject().GetComponent<WorldLabel>();
        vec3 over = Camera::main()->WorldToScreenPoint(fence->transform.position() + pin.offset);
        EXPECT_LT(glm::distance(vec2(pin.transform().position()), vec2(over)), 0.5f) << res.width;
    }
}

TEST_F(HudLayoutTest, EscapePausesUnderTheOverlayAndTheButtonResumes) {
    Load(720, 1560);
    GameObject* overlay =
        engine->scene().Find("Main Canvas")->GetComponent<PauseController>()->pausePanel.Get();
    ASSERT_TRUE(overlay);
    EXPECT_FALSE(overlay->activeSelf());
    Input& in = engine->input();
    in.TapKey("Escape");
    engine->RunFrames(2);
    EXPECT_TRUE(overlay->activeSelf());
    EXPECT_EQ(Time::timeScale(), 0);
    EXPECT_FALSE(GameManager::instance->gameInputEnabled);

    GameObject* resume = engine->scene().Find("Resume Button");
    ASSERT_TRUE(resume);
    vec2 at = resume->GetComponent<RectTransform>()->screenRect().center();
    in.TouchDown(0, at);
    engine->RunFrames(1);
    in.TouchUp(0, at);
    engine->RunFrames(2);
    EXPECT_FALSE(overlay->activeSelf());
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_TRUE(GameManager::instance->gameInputEnabled);

    in.TapKey("Escape");
    engine->RunFrames(2);
    in.TapKey("Escape");
    engine->RunFrames(2);
    EXPECT_FALSE(overlay->activeSelf());
    EXPECT_EQ(Time::timeScale(), 1);

    GameManager::instance->SetHasLost(true);
    in.TapKey("Escape");
    engine->RunFrames(2);
    EXPECT_FALSE(overlay->activeSelf());
}

// A finger steers wherever it lands, upper screen included, unless a control is under it.
TEST_F(HudLayoutTest, TouchesSteerAnywhereButOnAControl) {
    for (const Resolution& res : kResolutions) {
        Load(res.width, res.height);
        Input& in = engine->input();
        vec2 size(static_cast<float>(res.width), static_cast<float>(res.height));
        vec2 start = size * vec2(0.5f, 0.62f);  // above the middle, where the play area is open
        in.TouchDown(0, start);
        engine->RunFrames(1);
        in.TouchMove(0, start + vec2(0, std::min(size.x, size.y) * 0.15f));
        engine->RunFrames(1);
        EXPECT_GT(in.ReadControl("<Gamepad>/leftStick").y, 0.5f) << res.width << "x" << res.height;
        in.TouchUp(0, start);
        engine->RunFrames(1);

        GameObject* pause = engine->scene().Find("Pause Button");
        ASSERT_TRUE(pause);
        vec2 at = pause->GetComponent<RectTransform>()->screenRect().center();
        in.TouchDown(0, at);
        engine->RunFrames(1);
        in.TouchMove(0, at - vec2(0, 150));
        engine->RunFrames(1);
        EXPECT_EQ(in.ReadControl("<Gamepad>/leftStick"), vec2(0, 0)) << res.width << "x" << res.height;
        in.TouchUp(0, at - vec2(0, 150));
        engine->RunFrames(1);
    }
}

}  // namespace
}  // namespace camp::test
