// The game-wide state: currency, playing state, started and lost flags, the input switch, sound and
// haptics switches, resolution and frame rate, restart and pause, and the developer test keys.
#pragma once

#include <vector>

#include "core/VariablesExtensions.h"
#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"

namespace camp {

class GameManager : public Component {
public:
    static GameManager* instance;
    // `--testing`: the developer aids are on whatever the scene says (the shipped level has them off).
    static bool testingRequested;
    ~GameManager() override;

    // Developer aids
    bool isTesting = false;
    bool saveDisabled = false;
    bool isShowingFPS = false;
    // Display
    int targetResolution = 720;
    int targetFps = 60;
    // Game state
    PlayingState playingState = PlayingState::Exploring;
    float currency = 0;
    // What this session has played since its last new game, kept through restarts for the level-complete
    // panel: game time, kills and the coins they paid. Not saved.
    struct PlayFigures {
        double timePlayed = 0;
        int kills = 0;
        float coinsEarned = 0;
    } playFigures;
    bool hasStarted = false;
    bool hasLost = false;
    bool gameInputEnabled = false;
    // Switches
    bool isSoundOn = true;
    std::vector<Ref<GameObject>> soundToggles;  // [0] shown while on, [1] while off
    bool isHapticOn = true;
    std::vector<Ref<GameObject>> hapticsToggles;
    // Frame-time overlay
    float deltaTime = 0;

    float Currency() const { return currency; }
    void SetCurrency(float v) { currency = v; }
    bool HasStarted() const { return hasStarted; }
    void SetHasStarted(bool v);
    bool HasLost() const { return hasLost; }
    void SetHasLost(bool v);
    bool IsSoundOn() const { return isSoundOn; }
    void SetIsSoundOn(bool v);
    bool IsHapticOn() const { return isHapticOn; }
    void SetIsHapticOn(bool v);

    // Bound to interface buttons.
    void SoundButton();
    void HapticButton();
    void RestartFunction();
    void PauseFunction();
    void ResumeFunction();

    void SetScreenResolution(int getResolution);
    void Testing();
    // The overlay's text for the current smoothed frame time.
    std::string FrameTimeText() const;

    static void Describe(Fields<GameManager>& f);
    static void Operations(camp::Operations<GameManager>& o) {
        o("SoundButton", &GameManager::SoundButton)("HapticButton", &GameManager::HapticButton)(
            "RestartFunction", &GameManager::RestartFunction)("PauseFunction", &GameManager::PauseFunction)(
            "ResumeFunction", &GameManager::ResumeFunction);
    }

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnGui() override;

private:
    Routine RestartingLevel();
    bool duplicate_ = false;  // a later copy that arrived with a reloaded scene: it takes no part
};

}  // namespace camp
