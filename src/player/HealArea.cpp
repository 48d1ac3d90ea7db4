/*
 * Arrival starts healing, or nothing when health is already full.
 */
#include "player/HealArea.h"

#include "player/PlayerController.h"

namespace camp {

void HealArea::Arrive(PlayerController& player) {
    player.StartHealPlayer();
}

}  // namespace camp
