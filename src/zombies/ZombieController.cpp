#include "zombies/ZombieController.h"

#include "platform/GameObject.h"

namespace camp {

void ZombieController::GetShot(float, vec3) {}
void ZombieController::ResetZombie() {}
void ZombieController::DisableZombie() {
    gameObject().SetActive(false);
}

}  // namespace camp
