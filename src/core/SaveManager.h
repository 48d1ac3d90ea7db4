// Owns the progress record and its one XML file: loads it before the first frame (making it from the
// scene's new-game record when missing), rewrites it whole on request, and opens the start-up gate.
#pragma once

#include <string>

#include "core/SaveData.h"
#include "platform/Component.h"
#include "platform/Fields.h"

namespace camp {

class SaveManager : public Component {
public:
    static SaveManager* instance;
    ~SaveManager() override;

    bool hasLoaded = false;
    SaveData activeSave;  // the scene's new-game record until the first load, then the file's

    void Load();
    void Save();
    void DeleteSaveData();
    void SavePlayerStats();
    void LoadPlayerStats();

    // Where the save lives: the data folder, "/", the save name, ".save".
    std::string SavePath() const;

    static void Describe(Fields<SaveManager>& f) { f("activeSave", &SaveManager::activeSave); }

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    // A save name goes into a file path: only a plain file stem is taken.
    static bool IsSafeSaveName(const std::optional<std::string>& name);
    void UseNewGameRecord();
    void OpenGate();

    bool duplicate_ = false;
    SaveData newGameRecord_;      // the scene's record, kept for a damaged file
    std::string sceneSaveName_;   // the scene's save name, used when a file names an unsafe one
    bool writesBlocked_ = false;  // a damaged file could not be moved aside: never write over it
    int loadDepth_ = 0;
};

}  // namespace camp
