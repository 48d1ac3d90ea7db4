#include "camps/LevelManager.h"

#include <limits>

#include "player/PlayerController.h"

namespace camp {

LevelManager* LevelManager::instance = nullptr;

LevelManager::~LevelManager() {
    if (instance == this) instance = nullptr;
}

void LevelManager::OnCreate() {
    instance = this;
}

void LevelManager::ResetTimer() {}

void LevelManager::ShowNearestCamp() {
    PlayerController* player = PlayerController::instance;
    if (!player) return;
    float best = std::numeric_limits<float>::infinity();
    for (auto& c : campAreas) {
        if (!c || !c->isActiveAndEnabled()) continue;
        float d = glm::distance(c->transform().position(), player->transform().position());
        if (d < best) {
            best = d;
            player->nearestCamp = c;
        }
    }
}

Routine LevelManager::InvasionStarted() {
    co_return;
}

Routine LevelManager::InvasionEnded() {
    co_return;
}

}  // namespace camp
