// The objective chain. A stand-in until the objectives are built: it holds no objective, so the display's
// currency refresh has nothing to report to it.
#pragma once

#include "platform/Component.h"
#include "platform/Fields.h"
#include "progression/ObjectivesData.h"

namespace camp {

class ObjectivesManager : public Component {
public:
    static ObjectivesManager* instance;
    ~ObjectivesManager() override {
        if (instance == this) instance = nullptr;
    }

    ObjectivesData currentObjective;
    ObjectivesData* CurrentObjective() { return &currentObjective; }
    void CheckObjectiveProgress(float) {}
    void SetNewObjective() {}

    static void Describe(Fields<ObjectivesManager>&) {}

protected:
    void OnCreate() override { instance = this; }
};

}  // namespace camp
