/*
 * Reacts once to a collider tagged Player and traces it, confetti or not.
 */
#include "presentation/EolController.h"

#include "platform/io/Trace.h"
#include "platform/physics/Collider.h"

namespace camp {

EolController* EolController::instance = nullptr;

EolController::~EolController() {
    // An older instance destroyed late must not clear a newer one's pointer.
    if (instance == this) instance = nullptr;
}

void EolController::OnTriggerEnter(Collider& other) {
    if (isTriggered || !other.gameObject().CompareTag("Player")) return;
    isTriggered = true;
    if (confettiHolder) confettiHolder->SetActive(true);
    Trace::Event("endOfLevel");
}

}  // namespace camp
