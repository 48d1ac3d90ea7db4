#include "player/StandPointArea.h"

#include "platform/animation/Tween.h"
#include "platform/physics/Collider.h"
#include "platform/scene/GameObject.h"
#include "player/PlayerController.h"

namespace camp {

namespace {
// A report naming another trigger means this object's own solid collider entered that one, not
// that the survivor came into this zone.
bool IsSurvivor(const Collider& other) {
    return !other.isTrigger && other.gameObject().CompareTag("Player");
}
}  // namespace

void StandPointArea::OnTriggerEnter(Collider& other) {
    if (!IsSurvivor(other) || isTriggered || !Accepts()) return;
    isTriggered = true;
    PlayerController* player = PlayerController::instance;
    if (!player) return;
    if (playerTargetTransform) {
        Transform& stand = playerTargetTransform->transform;
        Tweens::Move(player->transform(), stand.position(), 0.25f);
        if (GameObject* holder = player->characterHolderObject().Get())
            Tweens::Rotate(holder->transform, stand.eulerAngles(), 0.25f);
    }
    // Staying inside does not start it again: only a new entry does.
    Arrive(*player);
}

void StandPointArea::OnTriggerExit(Collider& other) {
    if (!IsSurvivor(other)) return;
    isTriggered = false;
    Leave();
}

}  // namespace camp
