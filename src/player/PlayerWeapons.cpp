// The survivor's weapons: building them from the save, raising and lowering, switching.
#include <spdlog/spdlog.h>

#include "core/GameManager.h"
#include "core/SaveManager.h"
#include "platform/scene/Scene.h"
#include "player/PlayerController.h"
#include "presentation/WeaponPanel.h"

namespace camp {

namespace {

// With no GameManager present the game counts as not lost, so the weapon operations still run.
bool Lost() {
    return GameManager::instance && GameManager::instance->HasLost();
}

// An object that was never assigned is skipped, which lets callers pass optional panel parts
// untested.
void Show(const Ref<GameObject>& object, bool visible) {
    if (object) object->SetActive(visible);
}

// The weapon template an upgrade id names. The id comes from the save file, so one the list does not
// reach is reported and leaves that weapon unbuilt rather than reading past the list.
const GameObject* WeaponTemplate(const std::vector<Ref<GameObject>>& list, int id, const char* what) {
    // The order of the tests matters: the last one indexes the list, so both bounds must hold
    // first. With 4 entries, ids 0 to 3 pass, and only if their entry is set.
    if (id < 0 || id >= static_cast<int>(list.size()) || !list[static_cast<size_t>(id)]) {
        spdlog::error("PlayerController: the save's {} {} has no weapon in the {} list of {} entries", what,
                      id, what, list.size());
        return nullptr;
    }
    return list[static_cast<size_t>(id)].Get();
}

Transform* MountOf(const Ref<GameObject>& mount) {
    return mount ? &mount->transform : nullptr;
}

}  // namespace

// Rebuilds the weapons from the save rather than adjusting them, which is how a weapon or magazine
// purchase takes effect at once. Whatever was in hand before, the pistol is the current weapon
// afterwards.
void PlayerController::SetWeapons() {
    Scene& scene = gameObject().scene();
    if (pistolWeaponController) scene.Destroy(&pistolWeaponController->gameObject());
    if (rifleWeaponController) scene.Destroy(&rifleWeaponController->gameObject());
    // Cleared ahead of the early return below, so neither reference outlives the instance just
    // destroyed.
    pistolWeaponController = nullptr;
    rifleWeaponController = nullptr;
    if (!SaveManager::instance || !SaveManager::instance->activeSave.playerUpgradesData) return;
    const PlayerUpgradesData& u = *SaveManager::instance->activeSave.playerUpgradesData;
    WeaponPanel* panel = WeaponPanel::instance;

    if (const GameObject* t = WeaponTemplate(pistolWeapons, u.pistolId, "pistolId"))
        pistolWeaponController =
            scene.Instantiate(*t, MountOf(pistolHolster))->GetComponent<WeaponController>();
    // The count restarts at the full magazine on every rebuild: with 2 of 8 left, buying a rifle
    // brings the pistol back to 8.
    currentPistolAmmo = u.pistolMagazine;
    if (panel) {
        if (panel->pistolIcon && pistolWeaponController)
            panel->pistolIcon->color = pistolWeaponController->icon;
        Show(panel->pistolSelection, true);
    }
    // Reads the count back from the player, so it has to follow the assignment above.
    WeaponController::UpdateAmmoText(WeaponType::Pistol);

    // Level 0 means no rifle is owned; the first rifle purchase raises it to 1 before calling
    // here.
    if (u.rifleLevel > 0) {
        if (const GameObject* t = WeaponTemplate(rifleWeapons, u.rifleId, "rifleId"))
            rifleWeaponController =
                scene.Instantiate(*t, MountOf(rifleHolster))->GetComponent<WeaponController>();
        currenRifleAmmo = u.rifleMagazine;
        if (panel) {
            if (panel->rifleIcon && rifleWeaponController)
                panel->rifleIcon->color = rifleWeaponController->icon;
            Show(panel->rifleSelection, false);
        }
        WeaponController::UpdateAmmoText(WeaponType::Rifle);
    }
    // The switch control sits in this panel, so it is out of reach while no rifle is owned.
    if (panel) Show(panel->riflePanel, u.rifleLevel > 0);

    // Both must be set before WeaponHolst, which takes the weapon and its holster from them.
    currentWeaponController = pistolWeaponController;
    weaponType = WeaponType::Pistol;
    WeaponHolst();
}

// Raises the current weapon. The isAiming flag set here is what lets that weapon's own frame step
// fire.
void PlayerController::WeaponAim() {
    if (Lost() || !canAim) return;
    isAiming = true;
    bool rifle = weaponType == WeaponType::Rifle;
    if (playerAnimator) {
        playerAnimator->SetBool("isAiming", true);
        playerAnimator->SetBool("isRifle", rifle);
        playerAnimator->SetBool("isPistol", !rifle);
    }
    if (!currentWeaponController) return;
    // The move keeps the world pose, so the weapon does not jump; SetAimingState then glides it
    // onto the new mount.
    currentWeaponController->transform().SetParent(MountOf(weaponHolder), true);
    currentWeaponController->SetAimingState(true);
}

// Unlike WeaponAim this does not ask canAim, so a weapon can be lowered even while raising is
// barred.
void PlayerController::WeaponHolst() {
    if (Lost()) return;
    isAiming = false;
    if (playerAnimator) {
        playerAnimator->SetBool("isAiming", false);
        playerAnimator->SetBool("isPistol", false);
        playerAnimator->SetBool("isRifle", false);
    }
    if (!currentWeaponController) return;
    const Ref<GameObject>& holster = weaponType == WeaponType::Pistol ? pistolHolster : rifleHolster;
    currentWeaponController->transform().SetParent(MountOf(holster), true);
    currentWeaponController->SetAimingState(false);
}

// Also called by the weapon itself when its magazine is empty and the other still has rounds.
void PlayerController::SwitchWeapon() {
    if (Lost()) return;
    bool toPistol = weaponType == WeaponType::Rifle;
    // The holster of the weapon being put away, hence the opposite of the one switched to.
    const Ref<GameObject>& holster = toPistol ? rifleHolster : pistolHolster;
    Ref<WeaponController> next = toPistol ? pistolWeaponController : rifleWeaponController;
    // Without a rifle there is nothing to switch to, and switching would leave the hands empty.
    if (!next) return;
    if (currentWeaponController) {
        currentWeaponController->transform().SetParent(MountOf(holster), true);
        currentWeaponController->SetAimingState(false);
    }
    currentWeaponController = next;
    weaponType = toPistol ? WeaponType::Pistol : WeaponType::Rifle;
    if (WeaponPanel* panel = WeaponPanel::instance) {
        Show(panel->pistolSelection, toPistol);
        Show(panel->rifleSelection, !toPistol);
    }
    if (playerAnimator) {
        // Set here as well because WeaponAim returns before its own animator calls while canAim is
        // false.
        playerAnimator->SetBool("isPistol", toPistol);
        playerAnimator->SetBool("isRifle", !toPistol);
    }
    // Needs the new weapon and type in place, as it mounts the one and picks the animation by the
    // other.
    WeaponAim();
}

}  // namespace camp
