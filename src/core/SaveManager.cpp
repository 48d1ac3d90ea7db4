#include "core/SaveManager.h"

#include <spdlog/spdlog.h>

#include "core/GameManager.h"
#include "platform/LevelFiles.h"
#include "platform/Storage.h"
#include "platform/Trace.h"

namespace camp {

SaveManager* SaveManager::instance = nullptr;

SaveManager::~SaveManager() {
    if (instance == this) instance = nullptr;
}

void SaveManager::OnCreate() {
    gameObject().scene().DontDestroyOnLoad(&gameObject());
    if (instance) {
        duplicate_ = true;
        gameObject().scene().Destroy(&gameObject());
        return;
    }
    instance = this;
    newGameRecord_ = activeSave;
    sceneSaveName_ = IsSafeSaveName(activeSave.saveName) ? *activeSave.saveName : std::string("save");
    if (!IsSafeSaveName(activeSave.saveName))
        spdlog::warn("the scene's saveName is not a plain file name; saving as \"{}\"", sceneSaveName_);
    activeSave.saveName = sceneSaveName_;
}

void SaveManager::OnStart() {
    if (!duplicate_) Load();
}

bool SaveManager::IsSafeSaveName(const std::optional<std::string>& name) {
    return name && LevelFiles::IsPlainName(*name);
}

std::string SaveManager::SavePath() const {
    std::string stem = IsSafeSaveName(activeSave.saveName) ? *activeSave.saveName : sceneSaveName_;
    return storage::DataFolder() + "/" + stem + ".save";
}

void SaveManager::OpenGate() {
    LoadPlayerStats();
    hasLoaded = true;
}

void SaveManager::UseNewGameRecord() {
    activeSave = newGameRecord_;
    activeSave.saveName = sceneSaveName_;
}

void SaveManager::Load() {
    // Load and Save call each other on a first start; one round is all it may take.
    if (loadDepth_ > 1) {
        spdlog::error("the save file could not be written at {}; playing on without saving", SavePath());
        OpenGate();
        return;
    }
    ++loadDepth_;
    struct Leave {
        int& d;
        ~Leave() { --d; }
    } leave{loadDepth_};

    const std::string path = SavePath();
    bool disabled = GameManager::instance && GameManager::instance->saveDisabled;
    if (!storage::FileExists(path)) {
        if (disabled || writesBlocked_) {
            OpenGate();  // nothing will be written, so there is nothing to read back
            return;
        }
        Save();
        return;
    }
    std::string error;
    std::optional<std::string> text = storage::ReadAll(path, &error);
    savefile::ReadResult read;
    if (text) read = savefile::Read(*text);
    if (!text || !read.data) {
        std::string why = text ? read.error : error;
        if (disabled) {
            spdlog::error(
                "the save file {} could not be used ({}); saving is off, so it stays as it is and a new "
                "game starts",
                path, why);
            UseNewGameRecord();
            OpenGate();
            return;
        }
        std::optional<std::string> kept = storage::KeepAside(path, &error);
        if (kept) {
            spdlog::error("the save file {} could not be used ({}); kept it as {} and started a new game",
                          path, why, *kept);
            Trace::Event("saveKeptAside", {{"reason", why}, {"keptAs", *kept}});
            UseNewGameRecord();
            Save();  // writes the new game and, the gate still closed, reads it back
            return;
        }
        spdlog::error(
            "the save file {} could not be used ({}) nor moved aside ({}); a new game starts and this "
            "session will not save over it",
            path, why, error);
        writesBlocked_ = true;
        UseNewGameRecord();
        OpenGate();
        return;
    }
    activeSave = std::move(*read.data);
    if (!IsSafeSaveName(activeSave.saveName)) activeSave.saveName = sceneSaveName_;
    OpenGate();
}

void SaveManager::Save() {
    bool disabled = GameManager::instance && GameManager::instance->saveDisabled;
    if (!disabled && !writesBlocked_) {
        SavePlayerStats();
        std::string error;
        std::string path = SavePath();
        if (storage::WriteAtomic(path, savefile::Write(activeSave), &error)) {
            Trace::Event("saveWritten", {{"file", activeSave.saveName.value_or("") + ".save"}});
        } else {
            spdlog::error("could not write the save file {}: {}", path, error);
            if (!hasLoaded) {
                // No file to read back: play on with the record in memory rather than loop.
                OpenGate();
                return;
            }
        }
    }
    if (!hasLoaded) Load();
}

void SaveManager::DeleteSaveData() {
    std::string path = SavePath();
    if (storage::FileExists(path)) {
        std::string error;
        if (!storage::Delete(path, &error))
            spdlog::error("could not delete the save file {}: {}", path, error);
    }
}

void SaveManager::SavePlayerStats() {
    if (!activeSave.playerSaveData) activeSave.playerSaveData = PlayerSaveData{};
    if (GameManager* gm = GameManager::instance) {
        activeSave.playerSaveData->isSoundOn = gm->isSoundOn;
        activeSave.playerSaveData->isHapticOn = gm->isHapticOn;
        activeSave.playerSaveData->currency = gm->currency;
    }
}

void SaveManager::LoadPlayerStats() {
    if (!activeSave.playerSaveData) activeSave.playerSaveData = PlayerSaveData{};
    if (GameManager* gm = GameManager::instance) {
        gm->SetIsSoundOn(activeSave.playerSaveData->isSoundOn);
        gm->SetIsHapticOn(activeSave.playerSaveData->isHapticOn);
        gm->currency = activeSave.playerSaveData->currency;
    }
}

}  // namespace camp
