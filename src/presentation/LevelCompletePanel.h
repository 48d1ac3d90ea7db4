// What follows the end-of-level celebration: a panel with the time played, the kills and the coins they
// earned, and the choice to keep playing or start over. Starting over throws the progress away, so it asks
// once more first; only the answer to that question starts the new game. The game goes on under the panel
// (it takes no touches outside its own rectangle), so the stick low on the screen still steers.
#pragma once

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

    // Counted by the kill's reward as it pays.
    void CountKill(float reward);
    int kills() const { return kills_; }
    float coinsEarned() const { return coins_; }
    double timePlayed() const { return played_; }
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

    int kills_ = 0;
    float coins_ = 0;
    double played_ = 0;     // game time since the level started
    double endedAt_ = -1;   // when the survivor reached the end; -1: not yet
    bool shownOnce_ = false;
};

}  // namespace camp
