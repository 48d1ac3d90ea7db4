#include "player/EmptyAmmoSpawner.h"

#include "platform/physics/PhysicsBody.h"
#include "platform/scene/Random.h"
#include "platform/scene/Scene.h"
#include "presentation/Debris.h"

namespace camp {

void EmptyAmmoSpawner::SpawnEmptyAmmo() {
    if (!emptyAmmo) return;
    Scene& scene = gameObject().scene();
    GameObject* shell = scene.Instantiate(*emptyAmmo, transform().position(), transform().rotation());
    // The upward part varies so a burst of shots does not stack its cartridges on one arc.
    float up = Random::Global().Range(1.0f, 2.0f);
    const vec3 local{spawnForcePosition, up, 0};
    if (Debris* debris = shell->GetComponent<Debris>())
        debris->Throw(shell->transform.rotation() * local);
    else if (PhysicsBody* body = shell->GetComponent<PhysicsBody>())
        body->AddRelativeForce(local, ForceMode::VelocityChange);
    scene.Destroy(shell, 5);
}

}  // namespace camp
