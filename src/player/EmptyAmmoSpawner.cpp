#include "player/EmptyAmmoSpawner.h"

#include "platform/physics/PhysicsBody.h"
#include "platform/scene/Random.h"
#include "platform/scene/Scene.h"

namespace camp {

void EmptyAmmoSpawner::SpawnEmptyAmmo() {
    if (!emptyAmmo) return;
    Scene& scene = gameObject().scene();
    GameObject* shell = scene.Instantiate(*emptyAmmo, transform().position(), transform().rotation());
    // The upward part varies so a burst of shots does not stack its cartridges on one arc.
    float up = Random::Global().Range(1.0f, 2.0f);
    if (PhysicsBody* body = shell->GetComponent<PhysicsBody>())
        body->AddRelativeForce({spawnForcePosition, up, 0}, ForceMode::VelocityChange);
    scene.Destroy(shell, 5);
}

}  // namespace camp
