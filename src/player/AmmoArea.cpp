/*
 * Arrival starts a reload, or nothing when no ammunition is short.
 */
#include "player/AmmoArea.h"

#include "player/PlayerController.h"

namespace camp {

void AmmoArea::Arrive(PlayerController& player) {
    player.StartReloadingAmmo();
}

}  // namespace camp
