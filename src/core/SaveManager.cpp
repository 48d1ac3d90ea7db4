#include "core/SaveManager.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <filesystem>

#include "core/GameManager.h"
#include "platform/io/Storage.h"
#include "platform/io/Trace.h"
#include "platform/scene/Gui.h"
#include "platform/scene/LevelFiles.h"
#include "platform/scene/Screen.h"
#include "platform/scene/Time.h"

namespace camp {

SaveManager* SaveManager::instance = nullptr;
bool SaveManager::settleEachFrame = false;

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
    if (!savePath_.empty()) return savePath_;
    return storage::DataFolder() + "/" + sceneSaveName_ + ".save";
}

void SaveManager::OpenGate() {
    LoadPlayerStats();
    savedCurrency_ = activeSave.playerSaveData->currency;
    hasLoaded = true;
}

void SaveManager::UseNewGameRecord() {
    activeSave = newGameRecord_;
    activeSave.saveName = sceneSaveName_;
}

void SaveManager::KeepCopyOfFile(const std::string& path, const std::string& bytes,
                                 const std::vector<std::string>& skipped, bool repeated) {
    std::string fields;
    for (const std::string& s : skipped) fields += (fields.empty() ? "" : "; ") + s;
    const std::string problem = repeated ? "gives " + fields + " more than once"
                                         : "holds values that cannot be used (" + fields + ")";
    const char* outcome = repeated ? "the last of each is read" : "they take the new game's values";
    std::string error;
    if (std::optional<std::string> kept = storage::KeepCopy(path, bytes, &error)) {
        spdlog::error("the save file {} {}; {} and the file as it was is kept as {}", path, problem, outcome,
                      *kept);
        Trace::Event("saveKeptAside",
                     {{"reason", repeated ? "given more than once: " + fields : fields}, {"keptAs", *kept}});
        return;
    }
    spdlog::error(
        "the save file {} {} and no copy of it could be kept ({}); this session will not save over it", path,
        problem, error);
    writesBlocked_ = true;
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

    if (savePath_.empty()) {
        savePath_ = SavePath();
        // A kill in the middle of a save leaves its temporary file; nothing else would ever remove it.
        if (int stale = storage::RemoveStaleTemporaries(savePath_))
            spdlog::info("removed {} temporary file(s) left by an interrupted save of {}", stale, savePath_);
    }
    const std::string path = savePath_;
    bool disabled = GameManager::instance && GameManager::instance->saveDisabled;
    writer_.Finish();  // what this run asked to write is what it reads
    storage::FileRead file = storage::ReadFile(path);
    // A link someone else put at the save's place is not the player's save, and nothing goes through it.
    if (std::string refused; !storage::WriteTarget(path, &refused))
        file = {storage::FileRead::Status::Unreadable, {}, refused};
    if (file.status == storage::FileRead::Status::Missing) {
        if (disabled || writesBlocked_) {
            OpenGate();  // nothing will be written, so there is nothing to read back
            return;
        }
        Save();
        return;
    }
    if (file.status == storage::FileRead::Status::Unreadable) {
        // Not damaged, only out of reach (permissions, a failing disk): it may read fine next time, so it
        // is neither moved nor written over.
        spdlog::error("{}; the save file stays as it is, a new game starts and this session saves nothing",
                      file.error);
        Trace::Event("saveUnreadable", {{"reason", file.error}});
        writesBlocked_ = true;
        UseNewGameRecord();
        OpenGate();
        return;
    }
    savefile::ReadResult read = savefile::Read(file.bytes, &newGameRecord_);
    if (!read.data) {
        std::string error;
        if (disabled) {
            spdlog::error(
                "the save file {} could not be used ({}); saving is off, so it stays as it is and a new "
                "game starts",
                path, read.error);
            UseNewGameRecord();
            OpenGate();
            return;
        }
        std::optional<std::string> kept = storage::KeepAside(path, &error);
        if (kept) {
            spdlog::error("the save file {} could not be used ({}); kept it as {} and started a new game",
                          path, read.error, *kept);
            Trace::Event("saveKeptAside", {{"reason", read.error}, {"keptAs", *kept}});
            UseNewGameRecord();
            Save();  // writes the new game and, the gate still closed, reads it back
            return;
        }
        spdlog::error(
            "the save file {} could not be used ({}) nor moved aside ({}); a new game starts and this "
            "session will not save over it",
            path, read.error, error);
        writesBlocked_ = true;
        UseNewGameRecord();
        OpenGate();
        return;
    }
    if (!read.skipped.empty()) {
        if (disabled)
            spdlog::error("the save file {} holds values that cannot be used; they take the new game's values",
                          path);
        else
            KeepCopyOfFile(path, file.bytes, read.skipped);
    }
    if (!read.repeated.empty() && !disabled) KeepCopyOfFile(path, file.bytes, read.repeated, true);
    activeSave = std::move(*read.data);
    if (!IsSafeSaveName(activeSave.saveName)) activeSave.saveName = sceneSaveName_;
    OpenGate();
}

void SaveManager::Save() {
    // Until the file has been read the record is the scene's new game, and writing it would put a new game
    // over the player's progress (a quit in the first frames does this). Only the load itself writes then.
    if (!hasLoaded && loadDepth_ == 0) return;
    bool disabled = GameManager::instance && GameManager::instance->saveDisabled;
    if (!disabled && !writesBlocked_) {
        SavePlayerStats();
        std::string error;
        std::string path = SavePath();
        // Only the bytes are made on the frame; the writer puts them on disk, and the frames that follow
        // tell how that went. The first start reads its file back at once, so it waits for its write.
        writer_.Write(path, savefile::Write(activeSave));
        Trace::Event("saveRequested", {{"file", std::filesystem::path(path).filename().string()}});
        savedCurrency_ = activeSave.playerSaveData->currency;
        unsavedSince_ = -1;
        unsettled_ = true;
        if (!hasLoaded) {
            const bool written = writer_.Finish(&error);
            unsettled_ = false;
            ReportWrites();
            if (!written) {
                spdlog::error("could not write the save file {}: {}", path, error);
                // No file to read back: play on with the record in memory rather than loop.
                OpenGate();
                return;
            }
        }
    }
    if (!hasLoaded) Load();
}

bool SaveManager::Flush() {
    const bool written = writer_.Finish();
    unsettled_ = false;
    ReportWrites();
    return written;
}

void SaveManager::OnLateFrame() {
    if (!duplicate_ && settleEachFrame && unsettled_) Flush();
}

void SaveManager::ReportWrites() {
    const BackgroundWriter::Tally now = writer_.tally();
    const std::string file = std::filesystem::path(SavePath()).filename().string();
    for (; told_.written < now.written; ++told_.written) Trace::Event("saveWritten", {{"file", file}});
    for (; told_.failed < now.failed; ++told_.failed)
        Trace::Event("saveFailed", {{"file", file}, {"reason", now.lastFailure}});
    writeFailing_ = !now.lastOk;
}

void SaveManager::OnFrame() {
    if (duplicate_) return;
    ReportWrites();
    GameManager* gm = GameManager::instance;
    if (!hasLoaded || !gm || gm->saveDisabled || writesBlocked_) return;
    if (gm->currency == savedCurrency_) {
        unsavedSince_ = -1;
        return;
    }
    if (unsavedSince_ < 0) unsavedSince_ = Time::time();
    if (Time::time() - unsavedSince_ >= UnsavedCurrencyDelay - 1e-6) Save();
}

void SaveManager::DeleteSaveData() {
    writer_.Finish();  // a save still on its way would bring the file back
    std::string error;
    const std::optional<std::string> path = storage::WriteTarget(SavePath(), &error);
    if (!path) {
        spdlog::error("the save file was not deleted: {}", error);
        return;
    }
    if (storage::FileExists(*path) && !storage::Delete(*path, &error))
        spdlog::error("could not delete the save file {}: {}", *path, error);
}

bool SaveManager::StartNewGame() {
    GameManager* gm = GameManager::instance;
    const bool disabled = gm && gm->saveDisabled;
    if (!hasLoaded || duplicate_ || disabled || writesBlocked_) {
        spdlog::error("a new game was not started: {}",
                      !hasLoaded ? "the save has not been read yet" : "this session does not save");
        Trace::Event("newGameRefused", {{"reason", "not saving"}});
        return false;
    }
    // The newest progress goes to disk first (coins earned since the last save too), so the copy holds all
    // there is, in the file's own bytes.
    Save();
    Flush();
    const std::string path = SavePath();
    storage::FileRead file = storage::ReadFile(path);
    std::string bytes = file.bytes;
    if (file.status != storage::FileRead::Status::Read || writeFailing_) {
        // That write failed: the record in memory is what the copy must hold.
        SavePlayerStats();
        bytes = savefile::Write(activeSave);
    }
    std::string error;
    const std::optional<std::string> kept = storage::KeepCopy(path, bytes, &error, "before-new-game");
    if (!kept) {
        spdlog::error("a new game was not started: the save {} could not be copied aside ({})", path, error);
        Trace::Event("newGameRefused", {{"reason", error}});
        return false;
    }
    spdlog::info("the save as it was is kept as {}; a new game starts", *kept);
    Trace::Event("newGameStarted", {{"keptAs", *kept}});
    UseNewGameRecord();
    if (!activeSave.playerSaveData) activeSave.playerSaveData = PlayerSaveData{};
    if (gm) gm->currency = activeSave.playerSaveData->currency;  // the switches are taken from the game
    Save();
    // A failed write leaves the old file in place, so the level that restarts reads the progress back.
    if (!Flush()) spdlog::error("the new game could not be written to {}; the save there stays", path);
    return true;
}

void SaveManager::OnGui() {
    if (duplicate_ || IsSaving()) return;
    GuiStyle style;
    style.alignment = TextAnchor::UpperCenter;
    // Sized by the shorter side, so it reads the same held upright or sideways.
    style.fontSize = std::min(Screen::width(), Screen::height()) * 3 / 100;
    style.textColor = vec4(1, 0.85f, 0.3f, 1);
    // Low on the screen, clear of the HUD's top band and banners and above the weapon panel.
    const float top = static_cast<float>(Screen::height()) * 0.77f;
    Gui::Label({0, top, static_cast<float>(Screen::width()), static_cast<float>(Screen::height()) - top},
               NotSavingNotice, style);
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
