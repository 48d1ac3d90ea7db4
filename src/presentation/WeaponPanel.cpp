/*
 * Holds the shared pointer to the panel, null until one is created.
 */
#include "presentation/WeaponPanel.h"

namespace camp {
WeaponPanel* WeaponPanel::instance = nullptr;
}
