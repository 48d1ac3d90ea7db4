#include "progression/ObjectivesManager.h"

namespace camp {
ObjectivesManager* ObjectivesManager::instance = nullptr;
}
