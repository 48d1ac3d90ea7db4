// Loading, saving and recovering the save file through the save manager of a small scene.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "core/GameFixture.h"
#include "core/SaveData.h"
#include "platform/scene/Gui.h"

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

// Saves leave the frame: a burst is all asked for at once, and the game going away (the manager with its
// writer) leaves the newest record on disk, whole.
TEST_F(SaveManagerTest, ABurstOfSavesLeavesTheNewestRecordWhenTheGameGoes) {
    LoadBattle();
    engine->RunFrames(1);
    for (int i = 1; i <= 100; ++i) {
        GameManager::instance->currency = static_cast<float>(i);
        SaveManager::instance->Save();
    }
    EXPECT_EQ(Count("saveRequested"), 101);
    EXPECT_LT(Count("saveWritten"), 101);  // told only as each write lands, and the burst makes few
    Restart();  // the old game and its save manager are gone
    std::ifstream in(SavePath(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto r = savefile::Read(text.str());
    ASSERT_TRUE(r.data) << r.error;
    EXPECT_EQ(r.data->playerSaveData->currency, 100);
}

// A save with progress in every record, as a player's file would hold.
SaveData PlayerProgress() {
    SaveData d;
    d.saveName = "test";
    d.playerSaveData = PlayerSaveData{true, 2, 7, false, true, 777};
    d.playerUpgradesData = PlayerUpgradesData{};
    d.playerUpgradesData->pistolLevel = 4;
    d.playerUpgradesData->pistolMagazine = 12;
    d.playerUpgradesData->unlockableFencesSaveData = {{0, 75, false}};
    return d;
}

TEST_F(SaveManagerTest, AQuitBeforeTheFileHasLoadedWritesNothing) {
    const std::string progress = savefile::Write(PlayerProgress());
    WriteFile(SavePath(), progress);
    LoadBattle();  // the play scene is made; its first frame, which reads the file, has not run
    ASSERT_FALSE(SaveManager::instance->hasLoaded);
    SaveManager::instance->Save();  // what closing the window or a SIGTERM does
    EXPECT_EQ(ReadFile(SavePath()), progress);
    EXPECT_EQ(Count("saveWritten"), 0);
    EXPECT_FALSE(SaveManager::instance->hasLoaded);
    engine->RunFrames(1);  // the load that follows still finds the player's progress
    EXPECT_EQ(GameManager::instance->currency, 777);
    EXPECT_EQ(SaveManager::instance->activeSave.playerUpgradesData->pistolLevel, 4);
}

TEST_F(SaveManagerTest, AValueThatDoesNotFitTakesTheNewGameValueAndTheFileIsCopiedAsideFirst) {
    // Values no game reaches, or that are no value of their type, take the new game's record: the
    // fixture's starts with 5 coins, a health price of 100, a drone magazine level of 1 and fence 0 at
    // 150, where a record made by code holds 0, 0, 16 and 0.
    struct Case {
        const char* element;
        const char* bad;
        const char* field;
        std::function<bool(const SaveData&)> tookNewGame;
    };
    auto upgrades = [](const SaveData& s) { return *s.playerUpgradesData; };
    auto fence0 = [&](const SaveData& s) { return (*upgrades(s).unlockableFencesSaveData).at(0).fencePrice; };
    auto currency = [](const SaveData&) { return GameManager::instance->currency == 5; };
    const Case cases[] = {
        {"pistolMagazine", "<pistolMagazine>99999999999</pistolMagazine>",
         "playerUpgradesData.pistolMagazine",
         [&](const SaveData& s) { return upgrades(s).pistolMagazine == 8; }},
        {"pistolMagazine", "<pistolMagazine>-2147483649</pistolMagazine>",
         "playerUpgradesData.pistolMagazine",
         [&](const SaveData& s) { return upgrades(s).pistolMagazine == 8; }},
        {"pistolMagazine", "<pistolMagazine>-1</pistolMagazine>", "playerUpgradesData.pistolMagazine",
         [&](const SaveData& s) { return upgrades(s).pistolMagazine == 8; }},
        {"pistolPrice", "<pistolPrice>lots</pistolPrice>", "playerUpgradesData.pistolPrice",
         [&](const SaveData& s) { return upgrades(s).pistolPrice == 2000; }},
        {"pistolPrice", "<pistolPrice>INF</pistolPrice>", "playerUpgradesData.pistolPrice",
         [&](const SaveData& s) { return upgrades(s).pistolPrice == 2000; }},
        {"totalHealth", "<totalHealth>0</totalHealth>", "playerUpgradesData.totalHealth",
         [&](const SaveData& s) { return upgrades(s).totalHealth == 20; }},
        {"totalHealth", "<totalHealth>-100</totalHealth>", "playerUpgradesData.totalHealth",
         [&](const SaveData& s) { return upgrades(s).totalHealth == 20; }},
        {"totalHealthPrice", "<totalHealthPrice>-5</totalHealthPrice>", "playerUpgradesData.totalHealthPrice",
         [&](const SaveData& s) { return upgrades(s).totalHealthPrice == 100; }},
        {"droneMagazineLevel", "<droneMagazineLevel>0</droneMagazineLevel>",
         "playerUpgradesData.droneMagazineLevel",
         [&](const SaveData& s) { return upgrades(s).droneMagazineLevel == 1; }},
        {"droneLevel", "<droneLevel>1000</droneLevel>", "playerUpgradesData.droneLevel",
         [&](const SaveData& s) { return upgrades(s).droneLevel == 0; }},
        {"droneLevelDamage", "<droneLevelDamage>NaN</droneLevelDamage>",
         "playerUpgradesData.droneLevelDamage",
         [&](const SaveData& s) { return upgrades(s).droneLevelDamage == 5; }},
        {"droneLevelRange", "<droneLevelRange>-INF</droneLevelRange>", "playerUpgradesData.droneLevelRange",
         [&](const SaveData& s) { return upgrades(s).droneLevelRange == 25; }},
        {"currency", "<currency>NaN</currency>", "playerSaveData.currency", currency},
        {"currency", "<currency>-1</currency>", "playerSaveData.currency", currency},
        {"currency", "<currency>-1E+30</currency>", "playerSaveData.currency", currency},
        {"objectiveMaxNumber", "<objectiveMaxNumber>-3</objectiveMaxNumber>",
         "playerSaveData.objectiveMaxNumber",
         [](const SaveData& s) { return s.playerSaveData->objectiveMaxNumber == 0; }},
        {"isHapticOn", "<isHapticOn>yes</isHapticOn>", "playerSaveData.isHapticOn",
         [](const SaveData&) { return !GameManager::instance->isHapticOn; }},
        {"fencePrice", "<fencePrice>-INF</fencePrice>",
         "playerUpgradesData.unlockableFencesSaveData[0].fencePrice",
         [&](const SaveData& s) { return fence0(s) == 150; }},
        {"fencePrice", "<fencePrice>NaN</fencePrice>",
         "playerUpgradesData.unlockableFencesSaveData[0].fencePrice",
         [&](const SaveData& s) { return fence0(s) == 150; }},
        {"fencePrice", "<fencePrice>-5</fencePrice>",
         "playerUpgradesData.unlockableFencesSaveData[0].fencePrice",
         [&](const SaveData& s) { return fence0(s) == 150; }},
    };
    std::vector<Trace::Json> kept;
    Trace::SetSink([&](const std::string& name, const Trace::Json& fields) {
        events.push_back(name);
        if (name == "saveKeptAside") kept.push_back(fields);
    });
    for (const Case& c : cases) {
        for (auto& f : FilesInDataDir()) std::filesystem::remove(dataDir + "/" + f);
        std::string text = savefile::Write(PlayerProgress());
        const std::string open = std::string("<") + c.element + ">";
        const std::size_t at = text.find(open);
        ASSERT_NE(at, std::string::npos) << c.element;
        const std::size_t close = text.find("</" + std::string(c.element) + ">", at);
        text.replace(at, close + std::strlen(c.element) + 3 - at, c.bad);
        WriteFile(SavePath(), text);
        Restart();
        kept.clear();
        LoadBattle();
        engine->RunFrames(1);
        ASSERT_TRUE(SaveManager::instance->hasLoaded);
        const SaveData& save = SaveManager::instance->activeSave;
        // The other fields load as they were.
        EXPECT_EQ(save.playerUpgradesData->pistolLevel, 4) << c.bad;
        if (std::strcmp(c.element, "objectiveMaxNumber") != 0) {
            EXPECT_EQ(save.playerSaveData->objectiveMaxNumber, 7) << c.bad;
        }
        EXPECT_TRUE(save.playerSaveData->isStartingTutorialFinished) << c.bad;
        EXPECT_TRUE(c.tookNewGame(save)) << c.bad;
        // The file as it was is kept before anything writes over it, and the trace names the field.
        EXPECT_EQ(ReadFile(SavePath() + ".damaged-1"), text) << c.bad;
        ASSERT_EQ(kept.size(), 1u) << c.bad;
        EXPECT_NE(kept[0]["reason"].get<std::string>().find(c.field), std::string::npos)
            << kept[0]["reason"].get<std::string>();
        SaveManager::instance->Save();
        auto again = savefile::Read(ReadFile(SavePath()));
        ASSERT_TRUE(again.data) << again.error;
        EXPECT_TRUE(again.skipped.empty()) << c.bad;
        EXPECT_EQ(again.data->playerUpgradesData->pistolLevel, 4);
    }
}

TEST_F(SaveManagerTest, AFileThatCannotBeReadIsLeftAloneAndNeverWrittenOver) {
    // /proc/self/mem is a regular file whose first bytes answer every read with an I/O error, even
    // for root; a link to it stands for a save on a failing disk.
    const std::string target = "/proc/self/mem";
    std::filesystem::create_symlink(target, SavePath());
    LoadBattle();
    engine->RunFrames(1);
    EXPECT_TRUE(SaveManager::instance->hasLoaded);  // the gate opens on the new game
    EXPECT_EQ(GameManager::instance->currency, 5);
    EXPECT_FALSE(SaveManager::instance->IsSaving());
    SaveManager::instance->Save();
    GameManager::instance->SetHasLost(true);
    EXPECT_EQ(Count("saveWritten"), 0);
    EXPECT_EQ(Count("saveKeptAside"), 0);
    EXPECT_EQ(FilesInDataDir(), std::vector<std::string>{"test.save"});
    EXPECT_TRUE(std::filesystem::is_symlink(SavePath()));
    // The HUD says so.
    bool shown = false;
    for (const GuiLabel& l : Gui::labels()) shown = shown || l.text == SaveManager::NotSavingNotice;
    EXPECT_TRUE(shown);
}

TEST_F(SaveManagerTest, AFileWithoutReadPermissionIsLeftAlone) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads files without permission";
    const std::string progress = savefile::Write(PlayerProgress());
    WriteFile(SavePath(), progress);
    std::filesystem::permissions(SavePath(), std::filesystem::perms::none);
    LoadBattle();
    engine->RunFrames(1);
    SaveManager::instance->Save();
    std::filesystem::permissions(SavePath(), std::filesystem::perms::owner_read);
    EXPECT_EQ(ReadFile(SavePath()), progress);
    EXPECT_EQ(FilesInDataDir(), std::vector<std::string>{"test.save"});
}

TEST_F(SaveManagerTest, TheFileIsWrittenWhereItWasReadWhateverItsSaveNameSays) {
    SaveData d = PlayerProgress();
    d.saveName = "other";
    WriteFile(SavePath(), savefile::Write(d));
    LoadBattle();
    engine->RunFrames(1);
    GameManager::instance->currency = 900;
    SaveManager::instance->Save();
    EXPECT_EQ(FilesInDataDir(), std::vector<std::string>{"test.save"});
    auto r = savefile::Read(ReadFile(SavePath()));
    ASSERT_TRUE(r.data) << r.error;
    EXPECT_EQ(r.data->playerSaveData->currency, 900);
    EXPECT_EQ(r.data->saveName, "other");  // the element itself is kept as it stands
}

TEST_F(SaveManagerTest, StartUpRemovesTemporaryFilesLeftByAKilledSave) {
    const std::string ours = "test.save.tmp-" + std::to_string(::getpid()) + "-4";
    const std::string dead = "test.save.tmp-2147483000-0";  // beyond any pid the system hands out
    const std::string old = "test.save.tmp-1-0";            // a live process's id, handed out again long ago
    const std::vector<std::string> others = {"other.save.tmp-2147483000-0", "test.save.tmp-notes",
                                             "test.save.damaged-1", "test.save.tmp-1-1"};
    for (const std::string& name : std::vector<std::string>{ours, dead, old})
        WriteFile(dataDir + "/" + name, "<Sa");
    for (const std::string& name : others) WriteFile(dataDir + "/" + name, "kept");
    const auto twoDaysAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(48);
    std::filesystem::last_write_time(dataDir + "/" + old, twoDaysAgo);
    WriteFile(SavePath(), savefile::Write(PlayerProgress()));
    LoadBattle();
    engine->RunFrames(1);
    std::vector<std::string> expected = others;
    expected.push_back("test.save");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesInDataDir(), expected);
}

TEST_F(SaveManagerTest, ASaveThatIsALinkIsWrittenThroughToItsTarget) {
    std::filesystem::create_directories(dataDir + "/kept");
    const std::string target = dataDir + "/kept/progress.save";
    WriteFile(target, savefile::Write(PlayerProgress()));
    std::filesystem::create_symlink("kept/progress.save", SavePath());
    LoadBattle();
    engine->RunFrames(1);
    EXPECT_EQ(GameManager::instance->currency, 777);
    GameManager::instance->currency = 901;
    SaveManager::instance->Save();
    EXPECT_TRUE(std::filesystem::is_symlink(SavePath()));
    auto r = savefile::Read(ReadFile(target));
    ASSERT_TRUE(r.data) << r.error;
    EXPECT_EQ(r.data->playerSaveData->currency, 901);
    std::vector<std::string> beside;
    for (auto& e : std::filesystem::directory_iterator(dataDir + "/kept"))
        beside.push_back(e.path().filename());
    EXPECT_EQ(beside, std::vector<std::string>{"progress.save"});  // no temporary file left behind
}

// The delete-save key removes what the saves write: the file at the end of a link, never the link, so the
// next save goes where the player's link points.
TEST_F(SaveManagerTest, DeletingASaveThatIsALinkRemovesItsTargetAndKeepsTheLink) {
    std::filesystem::create_directories(dataDir + "/synced");
    const std::string target = dataDir + "/synced/progress.save";
    WriteFile(target, savefile::Write(PlayerProgress()));
    std::filesystem::create_symlink("synced/progress.save", SavePath());
    LoadBattle();
    engine->RunFrames(1);
    ASSERT_EQ(GameManager::instance->currency, 777);
    GameManager::instance->currency = 321;
    SaveManager::instance->Save();  // on its way when the delete comes
    SaveManager::instance->DeleteSaveData();
    EXPECT_TRUE(std::filesystem::is_symlink(SavePath()));
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(std::filesystem::is_empty(dataDir + "/synced"));

    SaveManager::instance->Save();
    EXPECT_TRUE(std::filesystem::is_symlink(SavePath()));
    auto r = savefile::Read(ReadFile(target));
    ASSERT_TRUE(r.data) << r.error;
    EXPECT_EQ(r.data->playerSaveData->currency, 321);
}

bool NoticeShown() {
    for (const GuiLabel& l : Gui::labels())
        if (l.text == SaveManager::NotSavingNotice) return true;
    return false;
}

// Frames (and a little real time, for the writer's thread) until `count` reaches `n`.
bool FramesUntilTold(Engine& engine, const std::function<int()>& count, int n) {
    for (int i = 0; i < 500 && count() < n; ++i) {
        engine.RunFrames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return count() >= n;
}

// A kill's reward saves nothing by itself: what was earned reaches the disk within seconds of game time
// at any frame rate, and earnings close together go in one save.
TEST_F(SaveManagerTest, EarnedCurrencyReachesTheDiskWithinSecondsAtAnyFrameRate) {
    for (int fps : {30, 60, 144}) {
        SCOPED_TRACE(fps);
        for (auto& f : FilesInDataDir()) std::filesystem::remove(dataDir + "/" + f);
        Restart();
        engine->fixedFrameTime = 1.0f / static_cast<float>(fps);
        LoadBattle();
        engine->RunFrames(1);
        const int requested = Count("saveRequested");
        const double earned = engine->time().time;
        GameManager::instance->currency += 25;  // as a reward popup pays
        double onDisk = -1;
        while (onDisk < 0 && engine->time().time < earned + 12) {
            engine->RunFrames(1);
            if (engine->time().time >= earned + 1 && GameManager::instance->currency == 65)
                GameManager::instance->currency += 25;  // a second kill a second later
            auto r = savefile::Read(ReadFile(SavePath()));
            if (r.data && r.data->playerSaveData->currency == 90) onDisk = engine->time().time;
        }
        ASSERT_GE(onDisk, 0) << "never saved";
        EXPECT_LE(onDisk - earned, 10.0);
        EXPECT_EQ(Count("saveRequested"), requested + 1);
    }
}

// A write that fails (the data folder gone, as a full disk fails it) is never told as written: the trace
// says why, the HUD says that progress is not being saved, and both clear once a write lands again.
TEST_F(SaveManagerTest, AFailedWriteIsToldAsFailedAndTheHudSaysSoUntilAWriteLands) {
    LoadBattle();
    engine->RunFrames(1);
    ASSERT_EQ(Count("saveWritten"), 1);
    ASSERT_TRUE(SaveManager::instance->IsSaving());
    const std::string away = dataDir + "-away";
    std::filesystem::rename(dataDir, away);
    GameManager::instance->currency = 321;
    SaveManager::instance->Save();
    EXPECT_TRUE(FramesUntilTold(
        *engine, [&] { return Count("saveFailed"); }, 1));
    EXPECT_EQ(Count("saveWritten"), 1);
    EXPECT_FALSE(SaveManager::instance->IsSaving());
    engine->RunFrames(1);
    EXPECT_TRUE(NoticeShown());
    const Trace::Json* failed = nullptr;
    for (const auto& [name, fields] : log)
        if (name == "saveFailed") failed = &fields;
    ASSERT_TRUE(failed);
    EXPECT_EQ((*failed)["file"], "test.save");
    EXPECT_NE((*failed)["reason"].get<std::string>().find("No such file or directory"), std::string::npos)
        << failed->dump();

    std::filesystem::rename(away, dataDir);
    SaveManager::instance->Save();
    EXPECT_TRUE(FramesUntilTold(
        *engine, [&] { return Count("saveWritten"); }, 2));
    EXPECT_TRUE(SaveManager::instance->IsSaving());
    engine->RunFrames(1);
    EXPECT_FALSE(NoticeShown());
    auto r = savefile::Read(ReadFile(SavePath()));
    ASSERT_TRUE(r.data) << r.error;
    EXPECT_EQ(r.data->playerSaveData->currency, 321);
}

// What stands at the save's place and is not a save the player can have written: it is left exactly as it
// is, at once (a pipe never holds up the start), a new game starts, nothing is written, moved or deleted
// through it, and the HUD says that progress is not being saved.
TEST_F(SaveManagerTest, WhatIsNotThePlayersSaveFileIsLeftAloneAndNothingIsSaved) {
    const std::string outside = dataDir + "-outside";
    const std::string target = outside + "/progress.save";
    struct Case {
        const char* name;
        std::function<void()> make;
        bool otherUser = false;
    };
    const Case cases[] = {
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(SavePath().c_str(), 0600), 0); }},
        {"a folder", [&] { std::filesystem::create_directory(SavePath()); }},
        {"a link to a device", [&] { std::filesystem::create_symlink("/dev/null", SavePath()); }},
        {"another user's link", [&] { std::filesystem::create_symlink(target, SavePath()); }, true},
        {"the player's link in a folder anyone can write to",
         [&] {
             ::chmod(dataDir.c_str(), 01777);
             std::filesystem::create_symlink(target, SavePath());
         }},
    };
    const std::string progress = savefile::Write(PlayerProgress());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dataDir);
        std::filesystem::remove_all(outside);
        std::filesystem::create_directories(dataDir);
        std::filesystem::create_directories(outside);
        WriteFile(target, progress);
        c.make();
        if (c.otherUser) storage::SetLinkOwnerForTesting(::geteuid() + 1);
        // Should the start wait on the pipe, a writer comes after a while so that the test can end.
        std::atomic<bool> started{false};
        std::thread rescue([&] {
            for (int i = 0; i < 300 && !started; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            while (!started) {
                int fd = ::open(SavePath().c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) ::close(fd);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        Restart();
        events.clear();
        LoadBattle();
        const auto before = std::chrono::steady_clock::now();
        engine->RunFrames(1);
        started = true;
        rescue.join();
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2)) << "the start waited";
        EXPECT_TRUE(SaveManager::instance->hasLoaded);
        EXPECT_EQ(GameManager::instance->currency, 5);  // the new game
        EXPECT_FALSE(SaveManager::instance->IsSaving());
        EXPECT_TRUE(NoticeShown());
        EXPECT_EQ(Count("saveUnreadable"), 1);
        const auto kind = std::filesystem::symlink_status(SavePath()).type();
        SaveManager::instance->Save();
        GameManager::instance->SetHasLost(true);
        SaveManager::instance->DeleteSaveData();
        EXPECT_TRUE(SaveManager::instance->Flush());
        storage::SetLinkOwnerForTesting(std::nullopt);
        EXPECT_EQ(Count("saveRequested"), 0);
        EXPECT_EQ(Count("saveWritten"), 0);
        EXPECT_EQ(Count("saveKeptAside"), 0);
        EXPECT_EQ(std::filesystem::symlink_status(SavePath()).type(), kind);
        EXPECT_EQ(FilesInDataDir(), std::vector<std::string>{"test.save"});
        EXPECT_EQ(ReadFile(target), progress);
        std::vector<std::string> beside;
        for (auto& e : std::filesystem::directory_iterator(outside)) beside.push_back(e.path().filename());
        EXPECT_EQ(beside, std::vector<std::string>{"progress.save"});
    }
    std::filesystem::remove_all(outside);
}

// Only a hand edit or damage gives a field twice: the last is read, as ever, but the file as it was is
// kept aside first, with its permissions, and the log and trace name the field.
TEST_F(SaveManagerTest, AFieldGivenTwiceIsReadAsItsLastAndTheFileIsCopiedAsideFirst) {
    struct Case {
        const char* name;
        std::string anchor, extra;  // `extra` goes in right after `anchor`
        const char* field;
        std::function<bool(const SaveData&)> lastWins;
    };
    const Case cases[] = {
        {"two currencies", "<currency>777</currency>", "<currency>12.5</currency>", "playerSaveData.currency",
         [](const SaveData&) { return GameManager::instance->currency == 12.5f; }},
        {"two upgrade blocks", "</playerUpgradesData>",
         "<playerUpgradesData><pistolLevel>2</pistolLevel></playerUpgradesData>", "playerUpgradesData",
         [](const SaveData& s) {
             return s.playerUpgradesData->pistolLevel == 2 && !s.playerUpgradesData->unlockableFencesSaveData;
         }},
        {"a fence's price twice", "<fencePrice>75</fencePrice>", "<fencePrice>30</fencePrice>",
         "playerUpgradesData.unlockableFencesSaveData[0].fencePrice",
         [](const SaveData& s) {
             return s.playerUpgradesData->unlockableFencesSaveData->at(0).fencePrice == 30;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto& f : FilesInDataDir()) std::filesystem::remove(dataDir + "/" + f);
        std::string text = savefile::Write(PlayerProgress());
        const std::size_t at = text.find(c.anchor);
        ASSERT_NE(at, std::string::npos);
        text.insert(at + c.anchor.size(), c.extra);
        WriteFile(SavePath(), text);
        ::chmod(SavePath().c_str(), 0600);
        Restart();
        events.clear();
        log.clear();
        LoadBattle();
        engine->RunFrames(1);
        ASSERT_TRUE(SaveManager::instance->hasLoaded);
        EXPECT_TRUE(c.lastWins(SaveManager::instance->activeSave));
        EXPECT_EQ(ReadFile(SavePath() + ".damaged-1"), text);
        std::string reason;
        for (const auto& [name, fields] : log)
            if (name == "saveKeptAside") reason = fields["reason"];
        EXPECT_NE(reason.find(c.field), std::string::npos) << reason;
        SaveManager::instance->Save();
        auto again = savefile::Read(ReadFile(SavePath()));
        ASSERT_TRUE(again.data) << again.error;
        EXPECT_TRUE(again.repeated.empty());
        struct stat st {};
        for (const std::string& file : {SavePath(), SavePath() + ".damaged-1"}) {
            ASSERT_EQ(::stat(file.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
        }
    }
}

}  // namespace
}  // namespace camp::test

namespace camp::test {
namespace {

// Starting over throws the progress away on purpose: the save as it stood (with what was earned since
// the last write) is kept as a copy first, a second new game keeps a second copy, and the player's
// sound switch survives.
TEST_F(SaveManagerTest, ANewGameKeepsTheOldSaveAsACopyBeforeItReplacesIt) {
    WriteFile(SavePath(), savefile::Write(PlayerProgress()));
    LoadBattle();
    engine->RunFrames(1);
    GameManager::instance->currency = 900;  // earned, not yet written
    ASSERT_TRUE(SaveManager::instance->StartNewGame());
    EXPECT_EQ(FilesInDataDir(), (std::vector<std::string>{"test.save", "test.save.before-new-game-1"}));
    auto old = savefile::Read(ReadFile(dataDir + "/test.save.before-new-game-1"));
    ASSERT_TRUE(old.data) << old.error;
    EXPECT_EQ(old.data->playerSaveData->currency, 900);
    EXPECT_EQ(old.data->playerUpgradesData->pistolLevel, 4);
    auto fresh = savefile::Read(ReadFile(SavePath()));
    ASSERT_TRUE(fresh.data) << fresh.error;
    EXPECT_EQ(fresh.data->playerUpgradesData->pistolLevel, 1);
    EXPECT_NE(fresh.data->playerSaveData->currency, 900);
    EXPECT_EQ(GameManager::instance->currency, fresh.data->playerSaveData->currency);
    EXPECT_FALSE(fresh.data->playerSaveData->isSoundOn);  // as the player had it
    EXPECT_EQ(Count("newGameStarted"), 1);

    const std::string firstCopy = ReadFile(dataDir + "/test.save.before-new-game-1");
    ASSERT_TRUE(SaveManager::instance->StartNewGame());
    EXPECT_EQ(FilesInDataDir().size(), 3u);
    EXPECT_EQ(ReadFile(dataDir + "/test.save.before-new-game-1"), firstCopy);
}

TEST_F(SaveManagerTest, ANewGameIsRefusedWhileNothingIsSavedAndChangesNothing) {
    const std::string progress = savefile::Write(PlayerProgress());
    WriteFile(SavePath(), progress);
    LoadBattle();
    GameManager::instance->saveDisabled = true;
    engine->RunFrames(1);
    EXPECT_FALSE(SaveManager::instance->StartNewGame());
    EXPECT_EQ(ReadFile(SavePath()), progress);
    EXPECT_EQ(FilesInDataDir(), std::vector<std::string>{"test.save"});
    EXPECT_EQ(SaveManager::instance->activeSave.playerUpgradesData->pistolLevel, 4);
    EXPECT_EQ(Count("newGameRefused"), 1);
}

}  // namespace
}  // namespace camp::test
