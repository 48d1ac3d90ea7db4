/*
 * Holds the state that outlives a level and hands changes on to the interface, sound, haptics,
 * trace and save. The first copy created becomes the live instance and survives scene loads; a
 * copy arriving with a reloaded scene gives it the new icons and is destroyed. SaveManager reads
 * currency and the switches from here when saving and sets them again after loading. A restart
 * reloads the active scene, waits, and only then resets the flags. The test keys run each frame
 * but act only while isTesting is on.
 */
#include "core/GameManager.h"

#include <cmath>

#include "camps/LevelManager.h"
#include "core/SaveManager.h"
#include "platform/animation/Tween.h"
#include "platform/audio/Haptics.h"
#include "platform/audio/Sound.h"
#include "platform/io/NumberFormat.h"
#include "platform/io/Trace.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Gui.h"
#include "platform/scene/Screen.h"
#include "player/PlayerController.h"
#include "presentation/MainCanvas.h"

namespace camp {

// Null until the first OnCreate and again after the live copy is destroyed, so callers check it
// before use.
GameManager* GameManager::instance = nullptr;
// Read once, when the first copy is created; setting it later has no effect on that copy.
bool GameManager::testingRequested = false;

GameManager::~GameManager() {
    // A destroyed duplicate must leave the pointer alone, or the live manager would be lost with
    // it.
    if (instance == this) instance = nullptr;
}

void GameManager::Describe(Fields<GameManager>& f) {
    using G = GameManager;
    // playFigures and duplicate_ are not listed, as they belong to the running session and not to
    // the scene.
    f("isTesting", &G::isTesting)("saveDisabled", &G::saveDisabled)("isShowingFPS", &G::isShowingFPS)(
        "targetResolution", &G::targetResolution)("targetFps", &G::targetFps)(
        "playingState", &G::playingState)("currency", &G::currency)("hasStarted", &G::hasStarted)(
        "hasLost", &G::hasLost)("gameInputEnabled", &G::gameInputEnabled)("isSoundOn", &G::isSoundOn)(
        "soundToggles", &G::soundToggles)("isHapticOn", &G::isHapticOn)("hapticsToggles", &G::hapticsToggles)(
        "deltaTime", &G::deltaTime);
}

void GameManager::OnCreate() {
    gameObject().scene().DontDestroyOnLoad(&gameObject());
    if (!instance) {
        instance = this;
        if (testingRequested) isTesting = true;
    } else {
        // OnStart, OnFrame and OnGui return early on this flag, so the copy stays inert should
        // they still run before it is gone.
        duplicate_ = true;
        // The reloaded scene's icons are the ones on screen now: the live manager takes them over, as the
        // buttons bound to this copy reach the live one (see Button).
        instance->soundToggles = soundToggles;
        // The setters below are called with unchanged values on purpose: they switch the newly
        // adopted icons to match the live state, whatever the scene had them show.
        instance->hapticsToggles = hapticsToggles;
        instance->SetIsSoundOn(instance->isSoundOn);
        instance->SetIsHapticOn(instance->isHapticOn);
        gameObject().scene().Destroy(&gameObject());
    }
    // Reached by a duplicate too, which applies its own targetResolution and targetFps.
    SetScreenResolution(targetResolution);
}

void GameManager::OnStart() {
    if (duplicate_) return;
    if (LevelManager::instance) LevelManager::instance->ResetTimer();
}

void GameManager::OnFrame() {
    if (duplicate_) return;
    // While testing, W and D are test keys and only the arrow keys steer.
    Input::Current().SetLetterKeysSteer(!isTesting);
    Testing();
}

// ---- Properties ----

void GameManager::SetHasStarted(bool v) {
    // Compared before the assignment so that the event marks real changes only, while the tutorial
    // panel is hidden on every call with true.
    bool changed = hasStarted != v;
    hasStarted = v;
    if (v && MainCanvas::instance && MainCanvas::instance->controlsTutorialPanel)
        MainCanvas::instance->controlsTutorialPanel->SetActive(false);
    if (changed) Trace::Event("stateChanged", {{"hasStarted", v}});
}

void GameManager::SetHasLost(bool v) {
    // Unlike SetHasStarted this does not compare: each call traces and saves, also with false.
    // False does not bring the panels back; on a restart the reloaded scene does that.
    hasLost = v;
    if (v && MainCanvas::instance) {
        if (MainCanvas::instance->hudPanel) MainCanvas::instance->hudPanel->SetActive(false);
        if (MainCanvas::instance->losingPanel) MainCanvas::instance->losingPanel->SetActive(true);
    }
    Trace::Event("stateChanged", {{"hasLost", v}});
    if (SaveManager::instance) SaveManager::instance->Save();
}

static void ShowToggles(const std::vector<Ref<GameObject>>& toggles, bool on) {
    // Either icon may be absent from the list or be an empty reference; it is then skipped.
    if (toggles.size() > 0 && toggles[0]) toggles[0]->SetActive(on);
    if (toggles.size() > 1 && toggles[1]) toggles[1]->SetActive(!on);
}

void GameManager::SetIsSoundOn(bool v) {
    // Does not save, so SaveManager can call it while loading without causing a write. The button
    // handlers save after it.
    isSoundOn = v;
    ShowToggles(soundToggles, v);
    Sound::SetEnabled(v);
}

void GameManager::SetIsHapticOn(bool v) {
    isHapticOn = v;
    ShowToggles(hapticsToggles, v);
    Haptics::SetEnabled(v);
}

// ---- Buttons ----

void GameManager::SoundButton() {
    SetIsSoundOn(!IsSoundOn());
    if (SaveManager::instance) SaveManager::instance->Save();
}

void GameManager::HapticButton() {
    SetIsHapticOn(!IsHapticOn());
    if (SaveManager::instance) SaveManager::instance->Save();
}

void GameManager::RestartFunction() {
    StartRoutine(RestartingLevel());
}

void GameManager::PauseFunction() {
    Time::SetTimeScale(0);
    gameInputEnabled = false;
    Trace::Event("paused");
}

void GameManager::ResumeFunction() {
    // Goes back to normal speed, not to the speed before the pause: 0.5 set with a test key
    // becomes 1.
    Time::SetTimeScale(1);
    gameInputEnabled = true;
    Trace::Event("resumed");
}

// ---- Display ----

void GameManager::SetScreenResolution(int getResolution) {
    // Only ever scales down, by width, keeping the aspect ratio. With a target of 720, a 1080 by
    // 1920 screen becomes 720 by 1280, while one 720 wide or less is left alone.
    if (Screen::width() > getResolution) {
        float ratio = static_cast<float>(Screen::height()) / static_cast<float>(Screen::width());
        float height = ratio * static_cast<float>(getResolution);
        // Nearest integer, ties to the even neighbour (the default rounding mode).
        int h = static_cast<int>(std::nearbyint(height));
        Screen::SetResolution(getResolution, h, true);
    }
    Screen::SetTargetFrameRate(targetFps);
}

// ---- Restart ----

Routine GameManager::RestartingLevel() {
    // Tweens are stopped before the load so that none goes on driving objects of the old scene.
    Tweens::KillAll();
    Engine::Current().LoadScene(Engine::Current().activeSceneName());
    Trace::Event("restart");
    co_await Wait::Seconds(0.25);
    // Set after the wait, not before the load. This object is kept across loads, so the routine
    // can carry on in the new scene.
    playingState = PlayingState::Exploring;
    gameInputEnabled = true;
    hasStarted = false;
    // Comes after the other resets because it also writes the save.
    SetHasLost(false);
    if (LevelManager::instance) LevelManager::instance->ResetTimer();
}

// ---- Developer aids ----

void GameManager::Testing() {
    if (!isTesting) return;
    // Moves a tenth of the way to the latest frame time: from 0, frames of 0.02 s give 0.002, then
    // 0.0038. Unscaled time keeps the figure independent of pause and test speeds.
    deltaTime += (Time::unscaledDeltaTime() - deltaTime) * 0.1f;
    Input& in = Input::Current();
    auto key = [&](const char* k) {
        if (!in.GetKeyDown(k)) return false;
        Trace::Event("testKey", {{"key", k}});
        return true;
    };
    if (key("1")) Time::SetTimeScale(0);
    if (key("2")) Time::SetTimeScale(0.5f);
    if (key("3")) Time::SetTimeScale(1);
    if (key("4")) Time::SetTimeScale(Time::timeScale() + 1);
    if (key("R")) StartRoutine(RestartingLevel());
    // key() stands first in these conditions, so the press is traced even if the manager it needs
    // is absent.
    if (key("Backspace") && SaveManager::instance) SaveManager::instance->DeleteSaveData();
    if (key("W") && PlayerController::instance) PlayerController::instance->UpgradeHealth();
    if (key("M")) {
        // Writing the field directly updates no text, hence the call below; SaveManager notices
        // the difference itself and saves after its delay.
        currency += 1000;
        if (MainCanvas::instance) MainCanvas::instance->UpdateCurrencyText();
    }
    if (key("D") && PlayerController::instance) PlayerController::instance->StartGettingDamage(5);
    if (key("Space") && LevelManager::instance && PlayerController::instance) {
        // The routine is started on the level manager, so it belongs to that object and not to
        // this one.
        LevelManager* lm = LevelManager::instance;
        if (PlayerController::instance->isInvaded)
            lm->StartRoutine(lm->InvasionEnded());
        else
            lm->StartRoutine(lm->InvasionStarted());
    }
}

std::string GameManager::FrameTimeText() const {
    // "{0:0.0} ms ({1:0.} fps )" in the player's number culture.
    NumberCulture culture = NumberCulture::Current();
    // A deltaTime of 0.02 gives "20.0 ms (50 fps )", with the decimal mark of the culture.
    return FormatPicture(deltaTime * 1000.0f, 1, culture) + " ms (" +
           FormatPicture(1.0f / deltaTime, 0, culture) + " fps )";
}

void GameManager::OnGui() {
    if (duplicate_ || !isShowingFPS) return;
    GuiStyle style;
    style.alignment = TextAnchor::LowerLeft;
    // Two percent of the height in whole pixels. Multiplying first loses less: 1280 gives 25,
    // where dividing first would give 24.
    style.fontSize = Screen::height() * 2 / 100;
    style.textColor = vec4(0, 0, 0, 1);
    Gui::Label({0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())},
               FrameTimeText(), style);
}

}  // namespace camp
