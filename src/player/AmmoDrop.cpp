#include "player/AmmoDrop.h"

#include "platform/physics/Collider.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "player/PlayerController.h"

namespace camp {

void AmmoDrop::OnStart() {
    StartRoutine(StartFollowing());
    gameObject().scene().Destroy(&gameObject(), 10);
}

Routine AmmoDrop::StartFollowing() {
    // A moment on the ground first, so the drop is seen where the zombie fell.
    co_await Wait::Seconds(1);
    isFollowing = true;
}

void AmmoDrop::OnFrame() {
    PlayerController* player = PlayerController::instance;
    if (!isFollowing || !player) return;
    vec3 me = transform().position();
    vec3 root = player->transform().position();
    // Only the weapons draw it in; a drone that is short picks it up only on contact.
    if (glm::distance(me, root) > followDistance || !player->IsShortOfAmmo(false)) return;
    vec3 to = root + vec3(0, 1, 0) - me;
    float step = followSpeed * Time::deltaTime();
    float left = glm::length(to);
    transform().SetPosition(left <= step ? me + to : me + to * (step / left));
}

void AmmoDrop::OnTriggerEnter(Collider& other) {
    PlayerController* player = PlayerController::instance;
    if (other.isTrigger || !other.gameObject().CompareTag("Player") || !player) return;
    if (!player->IsShortOfAmmo()) return;  // nothing to fill: it stays where it is
    player->PickUpAmmo();
    if (pickUpParticles) {
        GameObject* fx = gameObject().scene().Instantiate(*pickUpParticles, &player->transform());
        fx->transform.SetPosition(player->transform().position() + vec3(0, 1, 0));
    }
    gameObject().scene().Destroy(&gameObject());
}

}  // namespace camp
