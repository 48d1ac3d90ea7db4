// Loading, saving and recovering the save file through the save manager of a small scene.
#include <filesystem>

#include "core/GameFixture.h"
#include "core/SaveData.h"

namespace camp::test {
namespace {

using SaveManagerTest = GameFixture;

TEST_F(SaveManagerTest, FirstStartWritesTheNewGameRecordAndOpensTheGateInTheFirstFrame) {
    LoadBattle();
    ASSERT_FALSE(SaveManager::instance->hasLoaded);
    engine->RunFrames(1);
    EXPECT_TRUE(SaveManager::instance->hasLoaded);
    ASSERT_TRUE(std::filesystem::exists(SavePath()));
    auto r = savefile::Read(ReadFile(SavePath()));
    ASSERT_TRUE(r.data) << r.error;
    // The game manager's switches and currency replace the record's own three values.
    EXPECT_TRUE(r.data->playerSaveData->isSoundOn);
    EXPECT_TRUE(r.data->playerSaveData->isHapticOn);
    EXPECT_EQ(r.data->playerSaveData->currency, 40);
    EXPECT_EQ(r.data->playerUpgradesData->totalHealthPrice, 100);
    EXPECT_EQ(Count("saveWritten"), 1);
    EXPECT_EQ(GameManager::instance->currency, 40);
}

TEST_F(SaveManagerTest, AnExistingFileIsReadAndAppliedToTheGameManager) {
    SaveData d;
    d.saveName = "test";
    d.playerSaveData = PlayerSaveData{true, 2, 7, false, true, 777};
    d.playerUpgradesData = PlayerUpgradesData{};
    d.playerUpgradesData->pistolLevel = 4;
    WriteFile(SavePath(), savefile::Write(d));
    LoadBattle();
    engine->RunFrames(1);
    EXPECT_EQ(Count("saveWritten"), 0);
    EXPECT_EQ(GameManager::instance->currency, 777);
    EXPECT_FALSE(GameManager::instance->isSoundOn);
    EXPECT_EQ(SaveManager::instance->activeSave.playerUpgradesData->pistolLevel, 4);
    // The toggle icons follow the switches.
    EXPECT_FALSE(engine->scene().Find("Sound On"));
    EXPECT_TRUE(engine->scene().Find("Sound Off"));
}

TEST_F(SaveManagerTest, AnUnusableFileIsKeptAsideAndANewGameStarts) {
    const std::string damaged[] = {"not xml at all", "<SaveData><playerSaveData/></SaveData>"};
    for (const std::string& text : damaged) {
        for (auto& f : FilesInDataDir()) std::filesystem::remove(dataDir + "/" + f);
        WriteFile(SavePath(), text);
        Restart();
        LoadBattle();
        engine->RunFrames(1);
        EXPECT_TRUE(SaveManager::instance->hasLoaded);
        auto files = FilesInDataDir();
        ASSERT_EQ(files.size(), 2u) << text;
        std::string kept = files[0] == "test.save" ? files[1] : files[0];
        EXPECT_EQ(ReadFile(dataDir + "/" + kept), text);  // the old bytes are kept, untouched
        auto r = savefile::Read(ReadFile(SavePath()));
        ASSERT_TRUE(r.data) << r.error;
        EXPECT_EQ(r.data->playerUpgradesData->totalHealthPrice, 100);
    }
    // A second damaged file never overwrites the first kept copy.
    WriteFile(SavePath(), "again broken");
    Restart();
    LoadBattle();
    engine->RunFrames(1);
    EXPECT_EQ(FilesInDataDir().size(), 3u);
}

TEST_F(SaveManagerTest, SavingDisabledWithNoFileUsesTheRecordAndWritesNothing) {
    LoadBattle();
    GameManager::instance->saveDisabled = true;
    engine->RunFrames(1);
    EXPECT_TRUE(SaveManager::instance->hasLoaded);
    EXPECT_FALSE(std::filesystem::exists(SavePath()));
    EXPECT_EQ(GameManager::instance->currency, 5);  // the record's values were applied
    SaveManager::instance->Save();
    EXPECT_FALSE(std::filesystem::exists(SavePath()));
}

TEST_F(SaveManagerTest, ASaveNameFromTheFileCannotRedirectWrites) {
    for (const char* evil : {"../escape", "/tmp/abs", ".hidden", "a/b", ""}) {
        SaveData d;
        d.saveName = evil;
        d.playerUpgradesData = PlayerUpgradesData{};
        WriteFile(SavePath(), savefile::Write(d));
        Restart();
        LoadBattle();
        engine->RunFrames(1);
        EXPECT_EQ(SaveManager::instance->activeSave.saveName, "test") << evil;
        SaveManager::instance->Save();
        EXPECT_EQ(FilesInDataDir(), std::vector<std::string>{"test.save"}) << evil;
    }
}

TEST_F(SaveManagerTest, DeletedSaveIsWrittenAgainWithCurrentProgress) {
    LoadBattle();
    engine->RunFrames(1);
    GameManager::instance->currency = 321;
    SaveManager::instance->DeleteSaveData();
    EXPECT_FALSE(std::filesystem::exists(SavePath()));
    SaveManager::instance->Save();
    auto r = savefile::Read(ReadFile(SavePath()));
    ASSERT_TRUE(r.data);
    EXPECT_EQ(r.data->playerSaveData->currency, 321);
}

}  // namespace
}  // namespace camp::test
