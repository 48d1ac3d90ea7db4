// Owns the progress record and its one XML file: loads it before the first frame (making it from the
// scene's new-game record when missing), rewrites it whole on request, and opens the start-up gate.
#pragma once

#include <string>
#include <vector>

#include "core/SaveData.h"
#include "platform/io/BackgroundWriter.h"
#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"

namespace camp {

class SaveManager : public Component {
public:
    static SaveManager* instance;
    ~SaveManager() override;

    bool hasLoaded = false;
    SaveData activeSave;  // the scene's new-game record until the first load, then the file's

    void Load();
    // Queues the record for the writer; the trace says "saveRequested" now, and "saveWritten" (or
    // "saveFailed" with the reason) once the writer has settled it.
    void Save();
    // Waits until what was asked for is written or has failed (one more try), tells it in the trace, and
    // answers whether the newest record is on disk. The end of a run calls it.
    bool Flush();
    // Removes the file the saves write: through a symbolic link to its target, which keeps the link (a
    // player's link into a synced folder goes on working, and the next save lands where it points).
    void DeleteSaveData();
    void SavePlayerStats();
    void LoadPlayerStats();
    // Throws the progress away for the scene's new-game record, which the caller then plays from (the
    // level restarts). The file as it was is kept first as "<save>.before-new-game-<n>" in the data
    // folder; when no copy can be kept (or saving is off or blocked), nothing changes and the answer is
    // false. The sound and vibration switches stay as the player set them. Should the new game's write
    // fail, the old file stays, and the restarted level reads it back.
    bool StartNewGame();

    // The live upgrade record of the active save, or null before there is one (or no save manager).
    static PlayerUpgradesData* Upgrades() {
        if (!instance || !instance->activeSave.playerUpgradesData) return nullptr;
        return &*instance->activeSave.playerUpgradesData;
    }

    // Where the save lives: the data folder, "/", the scene's save name, ".save". It is fixed by the
    // first load for the whole run, so a file is always written where it was read from.
    std::string SavePath() const;
    // False while the newest write has failed (a full disk, a folder gone), and for good once this run
    // has found a save file it must not write over (one it could not read, one behind a link someone else
    // made, or a damaged one it could not keep a copy of); the HUD then says that progress is not being
    // saved.
    bool IsSaving() const { return !writesBlocked_ && !writeFailing_; }
    // Earned progress (a kill's reward, which saves nothing by itself) goes to disk this long in game time
    // after the currency changed, together with whatever else changes in between.
    static constexpr double UnsavedCurrencyDelay = 5;
    // Headless runs keep a clock of their own, far from the wall clock's: each frame's saves are then
    // settled by the end of the frame, so the trace tells them at the same moment in every run.
    static bool settleEachFrame;
    // The HUD's notice while IsSaving() is false.
    static constexpr const char* NotSavingNotice = "Progress is not being saved";

    static void Describe(Fields<SaveManager>& f) { f("activeSave", &SaveManager::activeSave); }

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnLateFrame() override;
    void OnGui() override;

private:
    // A save name goes into a file path: only a plain file stem is taken.
    static bool IsSafeSaveName(const std::optional<std::string>& name);
    void UseNewGameRecord();
    void OpenGate();
    // Fields of the file that did not fit took the new game's values: the file is copied aside first.
    // The same when fields were given more than once (`repeated`): the last of each was read.
    void KeepCopyOfFile(const std::string& path, const std::string& bytes,
                        const std::vector<std::string>& skipped, bool repeated = false);
    // Tells in the trace what the writer settled since the last call, and whether writes fail.
    void ReportWrites();

    bool duplicate_ = false;
    SaveData newGameRecord_;      // the scene's record, kept for a damaged file
    std::string sceneSaveName_;   // the stem of the file, whatever name the record read from it carries
    std::string savePath_;        // fixed by the first load
    bool writesBlocked_ = false;  // a file this run must never write over
    bool writeFailing_ = false;   // the newest write that settled failed
    BackgroundWriter::Tally told_;  // what the trace has heard of
    float savedCurrency_ = 0;       // the currency in the newest record handed to the writer
    double unsavedSince_ = -1;      // game time when the currency first differed from it; -1: it does not
    bool unsettled_ = false;        // a save was queued since the writer was last waited for
    int loadDepth_ = 0;
    BackgroundWriter writer_;  // saves leave the frame here; it finishes before the manager goes
};

}  // namespace camp
