/*
 * Applies the level's ignored pairs after a reset, because IgnoreLayerCollision only adds to the
 * shared matrix.
 */
#include "platform/physics/PhysicsLayers.h"

#include "platform/physics/Physics.h"

namespace camp {

void PhysicsLayers::OnEnable() {
    Physics::ResetLayerCollisions();
    for (const LayerPair& p : ignoredCollisions) Physics::IgnoreLayerCollision(p.a, p.b);
}

void PhysicsLayers::OnDisable() {
    Physics::ResetLayerCollisions();
}

}  // namespace camp
