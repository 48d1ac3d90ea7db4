// What follows the end-of-level celebration: a panel with the time played, the kills and the coins they
// earned, and the choice to keep playing or start over. Starting over throws the progress away, so it asks
// once more first; only the answer to that question starts the new game. The game goes on under the panel
// (it takes no touches outside its own rectangle), so the stick low on the screen still steers.
#pragma once

#include "core/GameManager.h"
#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"
#include "platform/ui/Text.h"

namespace camp {

class LevelCompletePanel : public Component {
public:
    static LevelCompletePanel* instance;
    ~LevelCompletePanel() override;

    Ref<GameObject> panel;    // hidden until the celebration has played
    Ref<GameObject> summary;  // the figures and the two choices
    Ref<GameObject> confirm;  // the question before a new game
    Ref<Text> timeText;
    Ref<Text> killsText;
    Ref<Text> coinsText;
    float showDelay = 3;  // seconds of game time after the survivor reaches the end

    // Counted by the kill's reward as it pays. The figures live in the game manager (which a restart
    // keeps) and so run on through a restart after losing; a new game starts them again.
    void CountKill(float reward);
    int kills() const { return Figures().kills; }
    float coinsEarned() const { return Figures().coinsEarned; }
    double timePlayed() const { return Figures().timePlayed; }
    bool isShown() const { return panel && panel->activeSelf(); }

    // Bound to the panel's buttons.
    void KeepPlaying();
    void AskNewGame();
    void CancelNewGame();
    void ConfirmNewGame();

    static void Describe(Fields<LevelCompletePanel>& f) {
        using L = LevelCompletePanel;
        f("panel", &L::panel)("summary", &L::summary)("confirm", &L::confirm)("timeText", &L::timeText)(
            "killsText", &L::killsText)("coinsText", &L::coinsText)("showDelay", &L::showDelay);
    }
    static void Operations(camp::Operations<LevelCompletePanel>& o) {
        o("KeepPlaying", &LevelCompletePanel::KeepPlaying)("AskNewGame", &LevelCompletePanel::AskNewGame)(
            "CancelNewGame", &LevelCompletePanel::CancelNewGame)("ConfirmNewGame",
                                                                 &LevelCompletePanel::ConfirmNewGame);
    }

protected:
    void OnCreate() override { instance = this; }
    void OnFrame() override;

private:
    void Show();
    void Choose(bool asking);
    GameManager::PlayFigures& Figures() {
        return GameManager::instance ? GameManager::instance->playFigures : own_;
    }
    const GameManager::PlayFigures& Figures() const {
        return GameManager::instance ? GameManager::instance->playFigures : own_;
    }

    GameManager::PlayFigures own_;  // without a game manager
    double played_ = 0;     // game time since this level was loaded
    double endedAt_ = -1;   // this level's time when the survivor reached the end; -1: not yet
    GameManager::PlayFigures endedFigures_;  // the figures at that moment, which the panel shows
    bool shownOnce_ = false;
};

}  // namespace camp
