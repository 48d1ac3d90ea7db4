// The survivor: one object with a physics body, a turning body (`characterHolder`), holsters, a hand
// mount and an aim point. Movement, facing, the camp arrow and the floating health bar live here; weapons,
// health, camps and upgrades are the operations other files of this class add.
#pragma once

#include <vector>

#include "camps/CampController.h"
#include "core/VariablesExtensions.h"
#include "platform/animation/Animator.h"
#include "platform/physics/PhysicsBody.h"
#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"
#include "platform/ui/InputActions.h"
#include "player/WeaponController.h"
#include "progression/UpgradeButton.h"

namespace camp {

class PlayerController : public Component {
public:
    static PlayerController* instance;
    ~PlayerController() override;

    // Weapons
    WeaponType weaponType = WeaponType::Pistol;
    bool canAim = false;
    bool isAiming = false;
    Ref<WeaponController> currentWeaponController;
    Ref<WeaponController> pistolWeaponController;
    std::vector<Ref<GameObject>> pistolWeapons;  // templates, by pistolId
    int currentPistolAmmo = 0;
    Ref<GameObject> pistolHolster;
    Ref<WeaponController> rifleWeaponController;
    std::vector<Ref<GameObject>> rifleWeapons;  // templates, by rifleId
    int currenRifleAmmo = 0;
    Ref<GameObject> rifleHolster;
    Ref<GameObject> weaponHolder;
    Ref<GameObject> weaponAim;
    // Camps
    int campNumber = 0;
    bool isInvaded = false;
    bool isInsideCamp = false;
    Ref<CampController> nearestCamp;
    Ref<GameObject> campArrow;
    // Health
    bool isDamaged = false;
    // Upgrades: the heads-up display's buttons, taken over at start-up
    std::vector<Ref<UpgradeButton>> upgradeButtons;

    // Read-outs of the private movement state, for the trace and tests.
    Ref<GameObject> characterHolderObject() const { return characterHolder; }
    bool CanMove() const { return canMove; }
    float ForwardVelocity() const { return forwardVelocity; }
    float SideVelocity() const { return sideVelocity; }
    float Health() const { return health; }
    float TotalHealth() const { return totalHealth; }
    PhysicsBody* Body() const { return Rb.Get(); }
    Animator* PlayerAnimator() const { return playerAnimator.Get(); }
    Ref<GameObject> HealthBarObject() const { return healthBar; }
    vec2 MoveValue() const;

    // Movement (PlayerController.cpp)
    void JoystickControls();
    void WorldSpaceUi();
    GameObject* FindClosestEnemy() const;
    // Weapons (PlayerWeapons.cpp)
    void SetWeapons();
    void WeaponAim();
    void WeaponHolst();
    void SwitchWeapon();
    // Health and ammunition (PlayerHealth.cpp)
    void SetHealth();
    void StartGettingDamage(float damageAmount);
    void StartHealPlayer();
    void StartReloadingAmmo();
    void PickUpAmmo();
    void ResetHealthAndAmmo();
    // The shortage rule: a weapon (or the drone, when owned and `withDrone`) is below its magazine.
    bool IsShortOfAmmo(bool withDrone = true) const;
    // Camps (PlayerCamps.cpp)
    void EnterCamp();
    void ExitCamp();
    // Upgrades (PlayerUpgrades.cpp)
    void RefreshUpgradeButtons();
    // What a purchase adds: health per level, rounds per magazine level, the first rifle's magazine.
    static constexpr int kHealthStep = 20;
    static constexpr int kMagazineStep = 4;
    static constexpr int kFirstRifleMagazine = 14;
    void UpgradeHealth();
    void UpgradePistol();
    void UpgradeRifle();
    void UpgradePistolAmmo();
    void UpgradeRifleAmmo();

    static void Describe(Fields<PlayerController>& f);

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnPhysicsStep() override { JoystickControls(); }
    void OnLateFrame() override { WorldSpaceUi(); }

private:
    Routine LoadPlayer();
    // A step heard every stride walked at `speed` (m/s; 0 standing).
    void Footsteps(float speed);
    float strideLeft_ = 0;
    Routine PlayerDamage(float damageAmount);
    Routine HealPlayer();
    Routine ReloadPlayerAmmo();
    // Fills every owned weapon to its magazine (and the drone, once owned); the texts follow.
    void Refill();

    // Movement
    Ref<PlayerInput> playerInput;
    Ref<GameObject> characterHolder;
    Ref<GameObject> playerGroundSight;
    Ref<PhysicsBody> Rb;
    float playerSpeed = 0;
    float aimSpeed = 0;
    std::uint32_t walkingLayers = 0;
    bool canMove = false;
    float sideVelocity = 0;
    float forwardVelocity = 0;
    // Health
    float totalHealth = 0;
    float health = 0;
    Ref<GameObject> healParticles;
    Ref<GameObject> healthUpgradeParticles;
    Ref<GameObject> healthBar;
    Ref<GameObject> healthBarTemplate;
    Ref<Animator> playerAnimator;
    bool weaponsLoaded_ = false;  // the start-up routine has set the weapons and their ammunition
};

}  // namespace camp
