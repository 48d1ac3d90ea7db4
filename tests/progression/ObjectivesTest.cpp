// The objective chain: start-up from the save, completion by currency or by level, the pauses between
// objectives, the end of the chain, and the chain read from its data file.
#include "core/GameFixture.h"
#include "platform/animation/Animator.h"
#include "platform/scene/LevelFiles.h"
#include "platform/ui/Text.h"
#include "presentation/MainCanvas.h"
#include "progression/ObjectivesManager.h"

namespace camp::test {
namespace {

class ObjectivesTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        engine->fixedFrameTime = 0.02f;
        engine->LoadSceneNow("Objectives");
        engine->RunFrames(5);  // past start-up: the chain's length is known and objective 0 is shown
        ASSERT_TRUE(Objectives().isObjectiveAvailabe);
    }

    ObjectivesManager& Objectives() { return *ObjectivesManager::instance; }
    PlayerSaveData& Progress() { return *SaveManager::instance->activeSave.playerSaveData; }
    PlayerUpgradesData& Upgrades() { return *SaveManager::instance->activeSave.playerUpgradesData; }
    AnimationClipPlayer& Banner() {
        return *MainCanvas::instance->objectiveExploringPanel->GetComponent<AnimationClipPlayer>();
    }
    std::string BannerText() { return Objectives().objectiveDescriptionText->text; }
    void Hold(float currency) {
        GameManager::instance->currency = currency;
        MainCanvas::instance->UpdateCurrencyText();
    }
    int SavedObjectiveNumber() {
        auto read = savefile::Read(ReadFile(SavePath()));
        return read.data ? read.data->playerSaveData->objectiveNumber : -1;
    }
    std::vector<int> Numbers(const char* event) {
        std::vector<int> out;
        for (auto& [name, fields] : log)
            if (name == event) out.push_back(fields["number"].get<int>());
        return out;
    }
    // The scene again, with the record in memory as it now stands (as a restart has it).
    void Reload() {
        log.clear();
        events.clear();
        engine->LoadSceneNow("Objectives");
    }
};

TEST_F(ObjectivesTest, StartUpGrowsTheChainLengthAFrameAtATimeAndShowsTheObjectiveAtItsNumber) {
    EXPECT_EQ(Progress().objectiveMaxNumber, 3);
    EXPECT_EQ(BannerText(), "Hold 100 scrap");
    EXPECT_TRUE(Banner().IsPlaying("Objective New Animation"));
    EXPECT_EQ(Numbers("objectiveShown"), std::vector<int>{0});

    struct Case {
        int number, maxNumber;
        bool tutorialFinished;
        bool available;
        std::string shown;
        int maxAfter;
        bool firstFenceOpen = false;
    };
    const Case cases[] = {
        {1, 1, true, true, "Upgrade health to level 2", 3},
        {3, 3, true, false, "", 3},  // the chain is done
        {4, 9, true, false, "", 9},  // a save from a longer chain: nothing left here, and never lowered
        {-2, 3, true, false, "", 3},
        {0, 0, false, false, "", 3},  // the tutorial first
        // The first fence paid before the tutorial was finished: its opening started the chain, and
        // nothing would start it again.
        {1, 3, false, true, "Upgrade health to level 2", 3, true},
    };
    for (const Case& c : cases) {
        Progress().objectiveNumber = c.number;
        Progress().objectiveMaxNumber = c.maxNumber;
        Progress().isStartingTutorialFinished = c.tutorialFinished;
        Upgrades().unlockableFencesSaveData = std::vector<UnlockableFencesSaveData>{{0, 0, c.firstFenceOpen}};
        Reload();
        std::vector<int> seen;
        for (int i = 0; i < 5; ++i) {
            engine->RunFrames(1);
            seen.push_back(Progress().objectiveMaxNumber);
        }
        EXPECT_EQ(Objectives().isObjectiveAvailabe, c.available) << c.number;
        EXPECT_EQ(Progress().objectiveMaxNumber, c.maxAfter) << c.number;
        EXPECT_EQ(Count("objectiveShown"), c.shown.empty() ? 0 : 1) << c.number;
        if (!c.shown.empty()) {
            EXPECT_EQ(BannerText(), c.shown) << c.number;
        }
        if (c.maxNumber == 1) {
            EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 3, 3}));  // one step a frame
        }
    }
}

TEST_F(ObjectivesTest, ACurrencyObjectiveIsMetOnTheFirstUpdateAtItsTargetAndSavedBeforeTheClip) {
    Hold(99);
    EXPECT_EQ(Progress().objectiveNumber, 0);
    Hold(100);
    EXPECT_EQ(Progress().objectiveNumber, 1);
    EXPECT_EQ(SavedObjectiveNumber(), 1);
    EXPECT_TRUE(Banner().IsPlaying("Objective Complete Animation"));
    EXPECT_EQ(Numbers("objectiveCompleted"), std::vector<int>{0});
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2].first, "objectiveCompleted");
    EXPECT_EQ(log.back().first, "saveRequested");

    Hold(0);  // spending does not take it back, nor does it report again
    EXPECT_EQ(Progress().objectiveNumber, 1);
    Hold(150);
    EXPECT_EQ(Count("objectiveCompleted"), 1);

    // Two seconds of the completion clip, then the next objective; tested a second later.
    engine->RunFor(1.96);
    EXPECT_EQ(Count("objectiveShown"), 1);
    engine->RunFor(0.06);
    EXPECT_EQ(Numbers("objectiveShown"), (std::vector<int>{0, 1}));
    EXPECT_EQ(BannerText(), "Upgrade health to level 2");
    EXPECT_TRUE(Banner().IsPlaying("Objective New Animation"));
    engine->RunFor(1.1);
    EXPECT_EQ(Progress().objectiveNumber, 1);  // health is at level 1
    Objectives().CheckObjectiveProgress(2);    // as the health card reports its new level
    EXPECT_EQ(Progress().objectiveNumber, 2);
}

TEST_F(ObjectivesTest, AnObjectiveAlreadyMetWhenShownIsMetOneSecondLater) {
    struct Case {
        int number;
        std::function<void()> meet;
    };
    const Case cases[] = {
        {0, [&] { GameManager::instance->currency = 120; }},
        {1, [&] { Upgrades().totalHealthLevel = 2; }},
    };
    for (const Case& c : cases) {
        Progress().objectiveNumber = c.number;
        Reload();
        engine->RunFrames(2);
        c.meet();
        Objectives().SetNewObjective();
        engine->RunFor(0.96);
        EXPECT_EQ(Progress().objectiveNumber, c.number) << c.number;
        engine->RunFor(0.06);
        EXPECT_EQ(Progress().objectiveNumber, c.number + 1) << c.number;
    }
}

TEST_F(ObjectivesTest, AfterTheLastObjectiveTheChainEndsAndShowsNothingMore) {
    Progress().objectiveNumber = 2;
    Upgrades().droneLevel = 1;
    Reload();
    engine->RunFrames(2);
    Objectives().SetNewObjective();
    engine->RunFor(1.02);
    EXPECT_EQ(Progress().objectiveNumber, 3);
    EXPECT_TRUE(Banner().IsPlaying("Objective Complete Animation"));
    EXPECT_TRUE(Objectives().isObjectiveAvailabe);
    engine->RunFor(2);
    EXPECT_FALSE(Objectives().isObjectiveAvailabe);
    EXPECT_EQ(BannerText(), "Explore");  // the scene's record, for the banner's returns after invasions
    engine->RunFor(3);
    EXPECT_EQ(Numbers("objectiveShown"), (std::vector<int>{2, 2}));  // start-up, then the call
    Objectives().CheckObjectiveProgress(1e9f);
    EXPECT_EQ(Progress().objectiveNumber, 3);
}

TEST_F(ObjectivesTest, ANewObjectiveWhileOneIsCurrentShowsItAgainAndTestsItASecondLater) {
    engine->RunFor(0.5);
    ASSERT_FALSE(Banner().isPlaying());
    GameManager::instance->currency = 100;  // held, but no text update reported it
    Objectives().SetNewObjective();         // the first fence opening
    EXPECT_EQ(Numbers("objectiveShown"), (std::vector<int>{0, 0}));
    EXPECT_TRUE(Banner().IsPlaying("Objective New Animation"));
    engine->RunFor(0.96);
    EXPECT_EQ(Progress().objectiveNumber, 0);
    engine->RunFor(0.06);
    EXPECT_EQ(Progress().objectiveNumber, 1);
}

TEST_F(ObjectivesTest, WithTheTutorialUnfinishedTheChainWaitsForTheFirstFence) {
    Progress().isStartingTutorialFinished = false;
    Reload();
    engine->RunFor(2);
    EXPECT_FALSE(Objectives().isObjectiveAvailabe);
    Hold(1000);
    EXPECT_EQ(Count("objectiveCompleted"), 0);
    Objectives().SetNewObjective();
    EXPECT_TRUE(Objectives().isObjectiveAvailabe);
    EXPECT_EQ(BannerText(), "Hold 100 scrap");
    engine->RunFor(1.02);
    EXPECT_EQ(Progress().objectiveNumber, 1);
}

TEST_F(ObjectivesTest, DuringAnInvasionTheHiddenBannerPlaysNoClip) {
    engine->RunFor(0.5);
    GameManager::instance->playingState = PlayingState::Invaded;
    MainCanvas::instance->CheckInvasionUi(true, 4);
    Hold(100);
    engine->RunFor(2.1);
    EXPECT_EQ(Progress().objectiveNumber, 1);
    EXPECT_EQ(BannerText(), "Upgrade health to level 2");  // the next one waits behind the invasion
    EXPECT_FALSE(Banner().isPlaying());
    EXPECT_EQ(MainCanvas::instance->objectiveExploringPanel->transform.localScale(), vec3(0));
    GameManager::instance->playingState = PlayingState::Exploring;
    MainCanvas::instance->CheckInvasionUi(false, 0);
    EXPECT_TRUE(Banner().IsPlaying("Objective New Animation"));
}

TEST_F(ObjectivesTest, AChainFileWithAnUnknownTypeOrNoListIsRefusedByName) {
    struct Case {
        const char* scene;
        std::vector<std::string> mentions;
    };
    const Case cases[] = {
        {"BadObjectiveType",
         {"bad-objective-type.json", "object 'objectives'", "objectivesDatas",
          "ObjectivesBadType[1].objectiveType", "0 to 8"}},
        {"BadObjectiveList", {"bad-objective-list.json", "objectivesDatas", "ObjectivesNotAList", "array"}},
    };
    for (const Case& c : cases) {
        std::string message;
        try {
            engine->LoadSceneNow(c.scene);
            ADD_FAILURE() << c.scene << " loaded";
        } catch (const LevelError& e) {
            message = e.what();
        }
        for (const std::string& m : c.mentions)
            EXPECT_NE(message.find(m), std::string::npos) << c.scene << ": \"" << message << "\" lacks " << m;
    }
}

}  // namespace
}  // namespace camp::test
