// The game manager: resolution, the properties' side effects, test keys, restart and the overlay text.
#include "camps/LevelManager.h"
#include "core/GameFixture.h"
#include "platform/io/NumberFormat.h"
#include "platform/scene/Gui.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/InputActions.h"
#include "presentation/MainCanvas.h"

namespace camp::test {
namespace {

using GameManagerTest = GameFixture;

// The height is the target width times the screen's height over its width: 2340 x 720 / 1080 =
// 1560, and 1334 x 720 / 750 = 1280.64, which rounds to 1281.
TEST_F(GameManagerTest, RenderResolutionKeepsTheScreenShapeAtTheTargetWidth) {
    struct Case {
        // An expected size of 0 by 0 means that no resolution was requested.
        int w, h, expectW, expectH;
    };
    const Case cases[] = {
        {1080, 2340, 720, 1560}, {1440, 2561, 720, 1280},  // 1280.5: the half goes to the even neighbour
        {750, 1334, 720, 1281},  {720, 1280, 0, 0},        // not wider than the target: no request
        {600, 1000, 0, 0},
    };
    LoadBattle();
    GameManager* gm = GameManager::instance;
    for (const Case& c : cases) {
        Screen::SetSize(c.w, c.h);
        // Cleared before each case, so a size left by the previous one cannot pass for a new
        // request.
        Screen::SetResolution(0, 0, false);
        // Zeroed too, which shows that the call sets 60 frames a second even where it leaves the
        // resolution alone.
        Screen::SetTargetFrameRate(0);
        gm->SetScreenResolution(720);
        EXPECT_EQ(Screen::renderWidth(), c.expectW) << c.w << "x" << c.h;
        EXPECT_EQ(Screen::renderHeight(), c.expectH) << c.w << "x" << c.h;
        EXPECT_EQ(Screen::targetFrameRate(), 60);
    }
}

TEST_F(GameManagerTest, PropertiesShowAndHideTheirPanels) {
    LoadBattle();
    engine->RunFrames(1);
    GameManager* gm = GameManager::instance;
    GameObject* tutorial = MainCanvas::instance->controlsTutorialPanel.Get();
    // The panel is still up here because the game has not started; this call leaves it so, and
    // only true takes it down.
    gm->SetHasStarted(false);
    EXPECT_TRUE(tutorial->activeSelf());
    gm->SetHasStarted(true);
    EXPECT_FALSE(tutorial->activeSelf());
    gm->SetHasStarted(false);
    EXPECT_FALSE(tutorial->activeSelf());  // false shows nothing again

    // Loading may already have asked for saves, so the checks count from this number.
    int saves = Count("saveRequested");
    gm->SetHasLost(true);
    EXPECT_FALSE(MainCanvas::instance->hudPanel->activeSelf());
    EXPECT_TRUE(MainCanvas::instance->losingPanel->activeSelf());
    gm->SetHasLost(false);
    EXPECT_EQ(Count("saveRequested"), saves + 2);  // false saves just as true does

    gm->SoundButton();
    EXPECT_FALSE(gm->isSoundOn);
    // The first toggle is the icon for on and the second the icon for off; just one of them is
    // active at a time.
    EXPECT_FALSE(gm->soundToggles[0]->activeSelf());
    EXPECT_TRUE(gm->soundToggles[1]->activeSelf());
    gm->HapticButton();
    EXPECT_FALSE(gm->isHapticOn);
    // The switch must reach the haptics themselves, not only the manager's own flag.
    EXPECT_FALSE(Haptics::IsEnabled());
    // Two saves from setting the loss and taking it back, then one from each button.
    EXPECT_EQ(Count("saveRequested"), saves + 4);
}

TEST_F(GameManagerTest, TestKeysActOnlyWhileTesting) {
    LoadBattle();
    engine->RunFrames(1);
    GameManager* gm = GameManager::instance;
    gm->isTesting = false;
    // Zero is a marker: if it is still zero after the frames below, the frame time was not being
    // measured.
    gm->deltaTime = 0;
    for (const char* k : {"M", "4", "1"}) engine->input().TapKey(k);
    engine->RunFrames(2);
    // The scene starts with 40, so the M key has added nothing.
    EXPECT_EQ(gm->currency, 40);
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_EQ(gm->deltaTime, 0);

    gm->isTesting = true;
    engine->input().TapKey("M");
    engine->RunFrames(2);
    // The same key now adds 1000 to the 40.
    EXPECT_EQ(gm->currency, 1040);
    engine->input().TapKey("4");
    engine->RunFrames(2);
    // The second tap comes after frames of its own, so it counts separately; together the two take
    // the time scale from 1 to 3.
    engine->input().TapKey("4");
    engine->RunFrames(2);
    EXPECT_EQ(Time::timeScale(), 3);
    EXPECT_GT(gm->deltaTime, 0);
    engine->input().TapKey("1");
    engine->RunFrames(2);
    // A single tap takes the scale from 3 straight to 0.
    EXPECT_EQ(Time::timeScale(), 0);
}

TEST_F(GameManagerTest, RestartReloadsTheSceneAndKeepsTheManagersAndRecord) {
    LoadBattle();
    engine->RunFrames(1);
    GameManager* gm = GameManager::instance;
    SaveManager* sm = SaveManager::instance;
    // The loss and the disabled input are left in place on purpose: the manager survives the
    // reload, so the restart has to reset them itself.
    gm->SetHasLost(true);
    gm->gameInputEnabled = false;
    // Unlike the two settings above, this is progress and must come through the restart unchanged.
    sm->activeSave.playerSaveData->objectiveNumber = 3;
    GameObject* oldPlayer = engine->scene().Find("Player");
    // The reference turns false once its object is destroyed, whereas the plain pointer would
    // dangle and must not be used after the reload.
    Ref<GameObject> oldPlayerRef = oldPlayer;
    gm->RestartFunction();
    // Gives the reload time to happen; the checks below look at the new scene.
    engine->RunFor(0.5);
    // The same object as before, not an equal new one, so pointers taken before the restart stay
    // valid.
    EXPECT_EQ(GameManager::instance, gm);
    EXPECT_EQ(SaveManager::instance, sm);
    EXPECT_FALSE(oldPlayerRef);  // the old scene's objects are gone
    EXPECT_TRUE(engine->scene().Find("Player"));
    EXPECT_FALSE(gm->hasLost);
    EXPECT_TRUE(gm->gameInputEnabled);
    EXPECT_EQ(sm->activeSave.playerSaveData->objectiveNumber, 3);
    // Exactly one manager of each kind: the reloaded copies removed themselves.
    EXPECT_EQ(engine->scene().FindObjectsOfType<GameManager>().size(), 1u);
    EXPECT_EQ(engine->scene().FindObjectsOfType<SaveManager>().size(), 1u);
}

// The shipped play scene: its sound and haptics buttons are bound to the scene's own game manager,
// which a restart's reload replaces with the one that survives.
TEST(GameManagerRestart, ButtonsAndIconsWorkAfterAnyNumberOfRestarts) {
    // The process id keeps runs going on at the same time out of each other's folder.
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("camp-restart-" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(dir);
    SimOptions options;
    options.scene = "Battle Scene";
    options.dataDir = dir;
    {
        // Lives in a block of its own, so the simulation is gone before its data folder is
        // deleted.
        Simulation sim(options);
        sim.Start();
        sim.Run(1);
        // Three rounds: before any restart, after one and after two. A binding lost only on the
        // second reload would show in the last.
        for (int restart = 0; restart <= 2; ++restart) {
            GameManager* gm = GameManager::instance;
            // Two presses try each switch in both directions and leave it as it was.
            for (int press = 0; press < 2; ++press) {
                const bool sound = gm->isSoundOn, haptics = gm->isHapticOn;
                // Tapped by name through the event system and not called on the manager, because
                // the buttons' binding is what is being tested.
                ASSERT_TRUE(EventSystem::Tap(sim.engine(), "Sound Button")) << restart;
                ASSERT_TRUE(EventSystem::Tap(sim.engine(), "Haptics Button")) << restart;
                sim.Run(0.1);
                EXPECT_NE(gm->isSoundOn, sound) << "restart " << restart;
                EXPECT_NE(gm->isHapticOn, haptics) << "restart " << restart;
                // The icons on screen are this scene's and show the switches.
                for (auto* toggles : {&gm->soundToggles, &gm->hapticsToggles}) {
                    // Comparing addresses tells which of the two lists this is, and so which
                    // switch its icons must match.
                    const bool on = toggles == &gm->soundToggles ? gm->isSoundOn : gm->isHapticOn;
                    ASSERT_EQ(toggles->size(), 2u);
                    // The manager outlives the scene but the icons do not, so after a restart
                    // these references must have been pointed at the new scene's icons.
                    ASSERT_TRUE((*toggles)[0] && (*toggles)[1]) << "restart " << restart;
                    EXPECT_EQ((*toggles)[0]->activeSelf(), on) << "restart " << restart;
                    EXPECT_EQ((*toggles)[1]->activeSelf(), !on) << "restart " << restart;
                }
            }
            gm->RestartFunction();
            sim.Run(1);
            ASSERT_EQ(GameManager::instance, gm);
        }
    }
    std::filesystem::remove_all(dir);
}

// The shipped play scene shows its "+1000" button only to a developer; to a player it would do nothing.
TEST(GameManagerTestingControls, TheTestCurrencyButtonShowsOnlyWhileTesting) {
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("camp-testing-" + std::to_string(::getpid()))).string();
    for (bool testing : {false, true}) {
        // Emptied for each pass, so that nothing saved without testing carries over to the pass
        // with it.
        std::filesystem::remove_all(dir);
        SimOptions options;
        options.scene = "Battle Scene";
        options.dataDir = dir;
        options.testing = testing;
        Simulation sim(options);
        sim.Start();
        sim.Run(0.5);
        GameObject* button = sim.engine().scene().Find("Test Currency Button");
        // A button that is missing and one that is hidden count the same: the player sees neither.
        EXPECT_EQ(button && button->activeInHierarchy(), testing) << "testing " << testing;
        GameManager::instance->RestartFunction();  // the reloaded scene decides the same way
        sim.Run(1);
        // Looked up again because the reload replaced the scene's objects; the earlier pointer no
        // longer belongs to a live one.
        button = sim.engine().scene().Find("Test Currency Button");
        EXPECT_EQ(button && button->activeInHierarchy(), testing) << "after a restart, testing " << testing;
    }
    std::filesystem::remove_all(dir);
}

TEST_F(GameManagerTest, WhileTestingOnlyTheArrowKeysSteer) {
    LoadBattle();
    engine->RunFrames(1);
    // An action made just for this test, bound to the keyboard move path, so the steering is read
    // without moving a player.
    InputAction move;
    move.bindings = {std::string(KeyboardMovePath)};
    struct Case {
        bool testing;
        const char* key;
        vec2 steers;
    };
    // Letters steer only outside testing, which leaves them free as test keys; the arrows steer in
    // both modes.
    const Case cases[] = {
        {true, "D", {0, 0}},  {true, "W", {0, 0}},  {true, "Right", {1, 0}},  {true, "Up", {0, 1}},
        {false, "D", {1, 0}}, {false, "W", {0, 1}}, {false, "Left", {-1, 0}},
    };
    for (const Case& c : cases) {
        GameManager::instance->isTesting = c.testing;
        engine->input().PressKey(c.key);
        engine->RunFrames(1);
        EXPECT_EQ(move.ReadValue(engine->input()), c.steers) << c.key << " testing " << c.testing;
        // Released and given a frame, or the key would still be held in the next case and add to
        // its direction.
        engine->input().ReleaseKey(c.key);
        engine->RunFrames(1);
    }
}

TEST_F(GameManagerTest, PauseStopsGameTimeAndInput) {
    LoadBattle();
    engine->RunFrames(1);
    GameManager::instance->PauseFunction();
    // A pause has two halves, stopped time and disabled input, and resuming must undo both.
    EXPECT_EQ(Time::timeScale(), 0);
    EXPECT_FALSE(GameManager::instance->gameInputEnabled);
    GameManager::instance->ResumeFunction();
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_TRUE(GameManager::instance->gameInputEnabled);
}

TEST_F(GameManagerTest, FrameTimeOverlay) {
    LoadBattle();
    engine->RunFrames(1);
    GameManager* gm = GameManager::instance;
    gm->deltaTime = 1.0f / 60.0f;
    // 1/60 s is 16.67 ms, shown with one decimal as 16.7.
    EXPECT_EQ(gm->FrameTimeText(), "16.7 ms (60 fps )");
    NumberCulture::SetCurrent(NumberCulture(","));
    EXPECT_EQ(gm->FrameTimeText(), "16,7 ms (60 fps )");
    // The number culture is shared by the whole process, so it is put back before other tests
    // format numbers.
    NumberCulture::FollowProcessLocale();

    gm->isShowingFPS = true;
    // The labels come from drawing a frame, so one has to run after the overlay is switched on.
    engine->RunFrames(1);
    bool found = false;
    for (auto& l : Gui::labels()) {
        // Other labels may be on screen; the overlay's is known by this piece of its text.
        if (l.text.find(" ms (") == std::string::npos) continue;
        found = true;
        // Two hundredths of the 1560 screen height that the fixture sets. Whole-number division
        // makes it 31, not 31.2.
        EXPECT_EQ(l.style.fontSize, 1560 * 2 / 100);
        EXPECT_EQ(l.style.alignment, TextAnchor::LowerLeft);
        EXPECT_EQ(l.style.textColor, vec4(0, 0, 0, 1));
    }
    // Without this the test would pass when no overlay was drawn, as the loop would have checked
    // nothing.
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace camp::test
