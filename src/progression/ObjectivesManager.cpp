#include "progression/ObjectivesManager.h"

#include <optional>

#include "camps/UnlockableFence.h"
#include "core/GameManager.h"
#include "core/SaveManager.h"
#include "platform/io/Trace.h"
#include "presentation/MainCanvas.h"

namespace camp {

ObjectivesManager* ObjectivesManager::instance = nullptr;

namespace {

PlayerSaveData* Progress() {
    if (!SaveManager::instance) return nullptr;
    auto& p = SaveManager::instance->activeSave.playerSaveData;
    return p ? &*p : nullptr;
}

// What an objective of this type measures right now; nothing for None.
std::optional<float> PresentAmount(ObjectivesData::ObjectiveType type) {
    using T = ObjectivesData::ObjectiveType;
    if (type == T::ScrapCollection) return GameManager::instance ? GameManager::instance->currency : 0.0f;
    if (!SaveManager::instance || !SaveManager::instance->activeSave.playerUpgradesData) return std::nullopt;
    const PlayerUpgradesData& u = *SaveManager::instance->activeSave.playerUpgradesData;
    switch (type) {
        case T::UpgradeHealth:
            return static_cast<float>(u.totalHealthLevel);
        case T::UpgradePistol:
            return static_cast<float>(u.pistolLevel);
        case T::UpgradeRifle:
            return static_cast<float>(u.rifleLevel);
        case T::UpgradeDrone:
            return static_cast<float>(u.droneLevel);
        case T::UpgradePistolMagazine:
            return static_cast<float>(u.pistolMagazineLevel);
        case T::UpgradeRifleMagazine:
            return static_cast<float>(u.rifleMagazineLevel);
        case T::UpgradeDroneMagazine:
            return static_cast<float>(u.droneMagazineLevel);
        default:
            return std::nullopt;
    }
}

// The exploring banner is scaled away during an invasion, where the invasion banner stands in its
// place; its clips wait for the invasion's end, which brings it back with "Objective New Animation".
void PlayBannerClip(const char* clip) {
    MainCanvas* canvas = MainCanvas::instance;
    if (!canvas) return;
    if (GameManager::instance && GameManager::instance->playingState == PlayingState::Invaded) return;
    MainCanvas::PlayPanelClip(canvas->objectiveExploringPanel, clip);
}

}  // namespace

ObjectivesManager::~ObjectivesManager() {
    if (instance == this) instance = nullptr;
}

ObjectivesData* ObjectivesManager::CurrentObjective() {
    if (current_ >= 0 && current_ < static_cast<int>(objectivesDatas.size()))
        return &objectivesDatas[static_cast<size_t>(current_)];
    return &currentObjective;
}

bool ObjectivesManager::HasObjectiveLeft() const {
    const PlayerSaveData* p = Progress();
    if (!p) return false;
    // A save from a longer chain (or a hand-edited one) may point past this scene's list: nothing is left.
    return p->objectiveNumber >= 0 && p->objectiveNumber < p->objectiveMaxNumber &&
           p->objectiveNumber < static_cast<int>(objectivesDatas.size());
}

void ObjectivesManager::ShowObjective(int number) {
    current_ = number;
    const ObjectivesData& objective = *CurrentObjective();
    if (objectiveDescriptionText) objectiveDescriptionText->text = objective.objectiveDescription;
    PlayBannerClip("Objective New Animation");
    Trace::Event("objectiveShown", {{"number", number}, {"description", objective.objectiveDescription}});
}

Routine ObjectivesManager::LoadingObjective() {
    co_await Wait::Until([] { return SaveManager::instance && SaveManager::instance->hasLoaded; });
    // The save learns the chain's length one step a frame; the next save writes it.
    while (Progress() && Progress()->objectiveMaxNumber < static_cast<int>(objectivesDatas.size())) {
        Progress()->objectiveMaxNumber += 1;
        co_await Wait::NextFrame();
    }
    PlayerSaveData* p = Progress();
    // The chain begins when the first fence opens, which may come before the tutorial is finished (a
    // reload before running dry): an open first fence shows the chain all the same, since nothing would
    // ever start it again.
    if (!p || !(p->isStartingTutorialFinished || UnlockableFence::IsOpen(0))) {
        isObjectiveAvailabe = false;
        co_return;
    }
    isObjectiveAvailabe = HasObjectiveLeft();
    if (isObjectiveAvailabe) ShowObjective(p->objectiveNumber);
}

void ObjectivesManager::CheckObjectiveProgress(float amount) {
    if (!isObjectiveAvailabe) return;
    ObjectivesData* objective = CurrentObjective();
    if (objective->objectiveType == ObjectivesData::ObjectiveType::None) return;  // never met
    if (amount < objective->objectiveTargetAmount) return;
    PlayerSaveData* p = Progress();
    if (!p) return;
    objective->objectiveType = ObjectivesData::ObjectiveType::None;
    Trace::Event("objectiveCompleted", {{"number", p->objectiveNumber}});
    p->objectiveNumber += 1;
    SaveManager::instance->Save();
    StartRoutine(CompleteObjective());
}

Routine ObjectivesManager::CompleteObjective() {
    PlayBannerClip("Objective Complete Animation");
    co_await Wait::Seconds(2);
    StartRoutine(SettingNewObjective());
}

void ObjectivesManager::SetNewObjective() {
    StartRoutine(SettingNewObjective());
}

void ObjectivesManager::LoadObjective() {
    StartRoutine(LoadingObjective());
}

Routine ObjectivesManager::SettingNewObjective() {
    isObjectiveAvailabe = HasObjectiveLeft();
    if (!isObjectiveAvailabe) {
        // The chain is finished. The banner comes back after every invasion: let it say what the
        // scene's own record says rather than repeat the objective just met.
        if (objectiveDescriptionText) objectiveDescriptionText->text = currentObjective.objectiveDescription;
        co_return;
    }
    ShowObjective(Progress()->objectiveNumber);
    co_await Wait::Seconds(1);
    // An objective already met when it is shown completes here.
    if (std::optional<float> amount = PresentAmount(CurrentObjective()->objectiveType))
        CheckObjectiveProgress(*amount);
}

}  // namespace camp
