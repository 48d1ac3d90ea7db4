// The objective chain: shows one objective at a time in the exploring banner, completes it when a report
// reaches its target, moves the save's objectiveNumber on and, after a pause, shows the next one.
#pragma once

#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"
#include "platform/ui/Text.h"
#include "progression/ObjectivesData.h"

namespace camp {

class ObjectivesManager : public Component {
public:
    static ObjectivesManager* instance;
    ~ObjectivesManager() override;

    bool isObjectiveAvailabe = false;             // an objective is shown and reports count
    std::vector<ObjectivesData> objectivesDatas;  // the chain, in order
    ObjectivesData currentObjective;              // what stands until the first objective is loaded
    Ref<Text> objectiveDescriptionText;

    // The record in play: an element of objectivesDatas once one is loaded, the scene's record before.
    // Never null.
    ObjectivesData* CurrentObjective();
    // Reports an amount for the objective in play; at or above its target, the objective is met.
    void CheckObjectiveProgress(float amount);
    // Shows the objective at objectiveNumber and tests it a second later (the first fence calls it).
    void SetNewObjective();
    // Runs the start-up again.
    void LoadObjective();

    static void Describe(Fields<ObjectivesManager>& f) {
        using O = ObjectivesManager;
        f("isObjectiveAvailabe", &O::isObjectiveAvailabe)("objectivesDatas", &O::objectivesDatas)(
            "currentObjective", &O::currentObjective)("objectiveDescriptionText",
                                                      &O::objectiveDescriptionText);
    }
    static void Operations(camp::Operations<ObjectivesManager>& o) {
        o("SetNewObjective", &ObjectivesManager::SetNewObjective)("LoadObjective",
                                                                  &ObjectivesManager::LoadObjective);
    }

protected:
    void OnCreate() override { instance = this; }
    void OnStart() override { StartRoutine(LoadingObjective()); }

private:
    Routine LoadingObjective();
    Routine CompleteObjective();
    Routine SettingNewObjective();
    // Makes the record at objectiveNumber the one in play, puts it on the banner and plays its clip.
    void ShowObjective(int number);
    // Whether objectiveNumber names a record of the chain that is still to be met.
    bool HasObjectiveLeft() const;

    int current_ = -1;  // index of the record in play, or -1 for the scene's record
};

}  // namespace camp
