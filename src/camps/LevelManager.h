// The invasion cycle's clock keeper. For now: the camps and the nearest-camp search; the countdown and
// the invasion routines that the game manager calls are stand-ins until the invasion cycle is built.
#pragma once

#include <vector>

#include "camps/CampController.h"
#include "platform/Component.h"
#include "platform/Fields.h"

namespace camp {

class LevelManager : public Component {
public:
    static LevelManager* instance;
    ~LevelManager() override;

    std::vector<Ref<CampController>> campAreas;

    void ResetTimer();
    // Points the survivor's camp arrow: the nearest camp that is active and enabled, earlier ones on a tie.
    void ShowNearestCamp();
    Routine InvasionStarted();
    Routine InvasionEnded();

    static void Describe(Fields<LevelManager>& f) { f("campAreas", &LevelManager::campAreas); }

protected:
    void OnCreate() override;
};

}  // namespace camp
