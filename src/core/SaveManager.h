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
    void Save();
    // Removes the file the saves write: through a symbolic link to its target, which keeps the link (a
    // player's link into a synced folder goes on working, and the next save lands where it points).
    void DeleteSaveData();
    void SavePlayerStats();
    void LoadPlayerStats();

    // The live upgrade record of the active save, or null before there is one (or no save manager).
    static PlayerUpgradesData* Upgrades() {
        if (!instance || !instance->activeSave.playerUpgradesData) return nullptr;
        return &*instance->activeSave.playerUpgradesData;
    }

    // Where the save lives: the data folder, "/", the scene's save name, ".save". It is fixed by the
    // first load for the whole run, so a file is always written where it was read from.
    std::string SavePath() const;
    // False once this run has found a save file it must not write over (one it could not read, or a
    // damaged one it could not keep a copy of); the HUD then says that progress is not being saved.
    bool IsSaving() const { return !writesBlocked_; }
    // The HUD's notice while IsSaving() is false.
    static constexpr const char* NotSavingNotice = "Progress is not being saved";

    static void Describe(Fields<SaveManager>& f) { f("activeSave", &SaveManager::activeSave); }

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnGui() override;

private:
    // A save name goes into a file path: only a plain file stem is taken.
    static bool IsSafeSaveName(const std::optional<std::string>& name);
    void UseNewGameRecord();
    void OpenGate();
    // Fields of the file that did not fit took the new game's values: the file is copied aside first.
    void KeepCopyOfFile(const std::string& path, const std::string& bytes,
                        const std::vector<std::string>& skipped);

    bool duplicate_ = false;
    SaveData newGameRecord_;      // the scene's record, kept for a damaged file
    std::string sceneSaveName_;   // the stem of the file, whatever name the record read from it carries
    std::string savePath_;        // fixed by the first load
    bool writesBlocked_ = false;  // a file this run must never write over
    int loadDepth_ = 0;
    BackgroundWriter writer_;  // saves leave the frame here; it finishes before the manager goes
};

}  // namespace camp
