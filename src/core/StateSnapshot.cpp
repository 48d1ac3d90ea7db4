#include "core/StateSnapshot.h"

#include "core/GameManager.h"
#include "core/SaveManager.h"
#include "platform/Time.h"

namespace camp {

void WriteGameState(nlohmann::ordered_json& state) {
    if (GameManager* gm = GameManager::instance) {
        state["currency"] = gm->currency;
        state["playingState"] = static_cast<int>(gm->playingState);
        state["hasStarted"] = gm->hasStarted;
        state["hasLost"] = gm->hasLost;
        state["gameInputEnabled"] = gm->gameInputEnabled;
    }
    state["timeScale"] = Time::timeScale();
    if (SaveManager* sm = SaveManager::instance) state["hasLoaded"] = sm->hasLoaded;
}

}  // namespace camp
