#include "progression/DroneController.h"

namespace camp {
DroneController* DroneController::instance = nullptr;
}
