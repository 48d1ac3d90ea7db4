/*
 * Hands the invasion state on to the doors, inverted, and the player's contact with the trigger
 * volume on to PlayerController.
 */
#include "camps/CampController.h"

#include "platform/physics/Collider.h"
#include "player/PlayerController.h"

namespace camp {

void CampController::SetCampState(bool isInvaded) {
    for (auto& d : invasionDoors)
        if (d) d->DoorState(!isInvaded);
}

// Comes repeatedly during contact, so the isInsideCamp check keeps EnterCamp from being called
// while the survivor is already marked inside.
void CampController::OnTriggerStay(Collider& other) {
    PlayerController* p = PlayerController::instance;
    if (p && other.gameObject().CompareTag("Player") && !p->isInsideCamp) p->EnterCamp();
}

void CampController::OnTriggerExit(Collider& other) {
    PlayerController* p = PlayerController::instance;
    if (p && other.gameObject().CompareTag("Player")) p->ExitCamp();
}

}  // namespace camp
