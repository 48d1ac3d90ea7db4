// The survivor's side of entering and leaving a camp.
#include "player/PlayerController.h"

namespace camp {

// Stand-ins until camps report the survivor.
void PlayerController::EnterCamp() {}
void PlayerController::ExitCamp() {}

}  // namespace camp
