/*
 * Fills the table of component kinds, pairing a C++ type with the string a level file uses for it.
 * The work runs in two layers: the engine's own kinds first, then the game's, with the game
 * function calling the platform one so that a single call covers both. Each layer keeps its own
 * run-once flag, so the two functions may be called in either order or repeatedly. Registration
 * has to come before a level that names these kinds is loaded.
 */
#include "core/GameComponents.h"

#include "camps/CampController.h"
#include "camps/LevelManager.h"
#include "camps/SceneryScatter.h"
#include "camps/UnlockableFence.h"
#include "core/GameManager.h"
#include "core/SaveManager.h"
#include "core/SceneLoader.h"
#include "platform/animation/Animator.h"
#include "platform/animation/Effects.h"
#include "platform/input/Input.h"
#include "platform/navigation/Navigation.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Camera.h"
#include "platform/scene/MeshRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/LandscapeLayout.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiViewport.h"
#include "player/AmmoArea.h"
#include "player/AmmoDrop.h"
#include "player/EmptyAmmoSpawner.h"
#include "player/HealArea.h"
#include "player/InputManager.h"
#include "player/OnScreenStickCustom.h"
#include "player/PlayerController.h"
#include "player/WeaponController.h"
#include "presentation/CameraHolder.h"
#include "presentation/DoorLooks.h"
#include "presentation/Debris.h"
#include "presentation/EolController.h"
#include "presentation/EventSystemController.h"
#include "presentation/FeedbacksController.h"
#include "presentation/Figure.h"
#include "presentation/HealthBar.h"
#include "presentation/HudWarnings.h"
#include "presentation/InvasionAlarm.h"
#include "presentation/UpgradeCardLook.h"
#include "presentation/LevelCompletePanel.h"
#include "presentation/MainCanvas.h"
#include "presentation/MapController.h"
#include "presentation/MapIcons.h"
#include "presentation/ObjectAnimation.h"
#include "presentation/PauseController.h"
#include "presentation/PopupController.h"
#include "presentation/ProgressRing.h"
#include "presentation/RecordingController.h"
#include "presentation/ShotEffects.h"
#include "presentation/SightFade.h"
#include "presentation/TutorialController.h"
#include "presentation/WeaponPanel.h"
#include "presentation/WorldLabel.h"
#include "progression/DroneController.h"
#include "progression/ObjectivesManager.h"
#include "progression/UpgradeArea.h"
#include "progression/UpgradeButton.h"
#include "zombies/InvasionDoorController.h"
#include "zombies/ZombieAreaController.h"
#include "zombies/ZombieController.h"

namespace camp {

// Can be called alone by a program that needs the engine's kinds without the game's. A later call
// to RegisterGameComponents still works, because its nested call here then returns at once.
void RegisterPlatformComponents() {
    static bool done = false;
    if (done) return;
    // The flag is set before the work, so a nested or repeated call adds nothing twice. It is a
    // plain bool without a lock, which means calls must not overlap on different threads.
    done = true;
    // The template argument is the type and the string is the name under which level files know
    // it. Renaming the class leaves existing levels readable as long as the string stays; changing
    // the string breaks the levels that still use the old one.
    RegisterComponent<Slider>("Slider");
    RegisterComponent<Camera>("Camera");
    RegisterComponent<UiViewport>("UiViewport");
    RegisterComponent<ProgressBar>("ProgressBar");
    RegisterComponent<Text>("Text");
    RegisterComponent<MeshRenderer>("MeshRenderer");
    RegisterComponent<DirectionalLight>("DirectionalLight");
    RegisterComponent<Atmosphere>("Atmosphere");
    RegisterComponent<Button>("Button");
    RegisterComponent<ParticleEffect>("ParticleEffect");
    RegisterComponent<FeedbackPlayer>("FeedbackPlayer");
    // Physics, navigation, animation, input and layout register through their own functions, so a
    // kind from those areas is to be looked for there and not in the list above.
    RegisterPhysicsComponents();
    RegisterNavigationComponents();
    RegisterAnimationComponents();
    RegisterInputComponents();
    RegisterLayoutComponents();
}

// This flag is separate from the platform's: if only the platform's kinds were registered earlier,
// this function still has its own list to add.
void RegisterGameComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterPlatformComponents();
    // Game state and persistence
    RegisterComponent<GameManager>("GameManager");
    // Registration concerns the type, not an object. When a reloaded scene brings a second
    // SaveManager, that copy finds the live instance in its OnCreate and destroys itself, so
    // nothing here has to guard against it.
    RegisterComponent<SaveManager>("SaveManager");
    RegisterComponent<SceneLoader>("SceneLoader");
    // Player
    RegisterComponent<PlayerController>("PlayerController");
    RegisterComponent<InputManager>("InputManager");
    RegisterComponent<OnScreenStickCustom>("OnScreenStickCustom");
    RegisterComponent<WeaponController>("WeaponController");
    RegisterComponent<EmptyAmmoSpawner>("EmptyAmmoSpawner");
    RegisterComponent<HealArea>("HealArea");
    RegisterComponent<AmmoArea>("AmmoArea");
    RegisterComponent<AmmoDrop>("AmmoDrop");
    // Zombies
    RegisterComponent<ZombieController>("ZombieController");
    RegisterComponent<ZombieAreaController>("ZombieAreaController");
    RegisterComponent<InvasionDoorController>("InvasionDoorController");
    // Camps
    RegisterComponent<LevelManager>("LevelManager");
    RegisterComponent<CampController>("CampController");
    // A fence with id 0 opens entry 1 of the level manager's list, so a level that uses fences
    // needs LevelManager as well.
    RegisterComponent<UnlockableFence>("UnlockableFence");
    RegisterComponent<SceneryScatter>("SceneryScatter");
    // Progression
    RegisterComponent<UpgradeButton>("UpgradeButton");
    RegisterComponent<UpgradeArea>("UpgradeArea");
    RegisterComponent<ObjectivesManager>("ObjectivesManager");
    RegisterComponent<DroneController>("DroneController");
    // Presentation
    RegisterComponent<MainCanvas>("MainCanvas");
    RegisterComponent<PauseController>("PauseController");
    RegisterComponent<RecordingController>("RecordingController");
    RegisterComponent<MapIcons>("MapIcons");
    RegisterComponent<HealthBar>("HealthBar");
    RegisterComponent<WeaponPanel>("WeaponPanel");
    RegisterComponent<PopupController>("PopupController");
    RegisterComponent<FeedbacksController>("FeedbacksController");
    RegisterComponent<EventSystemController>("EventSystemController");
    RegisterComponent<CameraHolder>("CameraHolder");
    RegisterComponent<MapController>("MapController");
    RegisterComponent<ObjectAnimation>("ObjectAnimation");
    RegisterComponent<TutorialController>("TutorialController");
    RegisterComponent<EolController>("EolController");
    RegisterComponent<WorldLabel>("WorldLabel");
    RegisterComponent<Figure>("Figure");
    RegisterComponent<Debris>("Debris");
    RegisterComponent<ShotEffects>("ShotEffects");
    RegisterComponent<HudWarnings>("HudWarnings");
    RegisterComponent<InvasionAlarm>("InvasionAlarm");
    RegisterComponent<UpgradeCardLook>("UpgradeCardLook");
    RegisterComponent<LevelCompletePanel>("LevelCompletePanel");
    RegisterComponent<ProgressRing>("ProgressRing");
    RegisterComponent<DoorLooks>("DoorLooks");
    // A new kind needs its header among the includes, since the template needs the type, and one
    // line here with a name not yet taken.
    RegisterComponent<SightFade>("SightFade");
}

}  // namespace camp
