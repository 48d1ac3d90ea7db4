#include "camps/LevelManager.h"

namespace camp {

LevelManager* LevelManager::instance = nullptr;

LevelManager::~LevelManager() {
    if (instance == this) instance = nullptr;
}

void LevelManager::OnCreate() {
    instance = this;
}

void LevelManager::ResetTimer() {}

Routine LevelManager::InvasionStarted() {
    co_return;
}

Routine LevelManager::InvasionEnded() {
    co_return;
}

}  // namespace camp
