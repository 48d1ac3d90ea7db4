// The survivor's weapons: building them from the save, raising and lowering, switching.
#include "core/SaveManager.h"
#include "player/PlayerController.h"

namespace camp {

// The ammunition part of building the weapons; the weapon objects themselves come with the weapons work.
void PlayerController::SetWeapons() {
    const PlayerUpgradesData& u = *SaveManager::instance->activeSave.playerUpgradesData;
    currentPistolAmmo = u.pistolMagazine;
    currenRifleAmmo = u.rifleLevel > 0 ? u.rifleMagazine : 0;
}

// Stand-ins until the weapons raise, lower and switch.
void PlayerController::WeaponAim() {}
void PlayerController::WeaponHolst() {}
void PlayerController::SwitchWeapon() {}

}  // namespace camp
