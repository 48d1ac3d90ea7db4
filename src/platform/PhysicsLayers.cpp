/*
 * Applies the listed layer pairs while enabled.
 */
#include "platform/PhysicsLayers.h"

#include "platform/Physics.h"

namespace camp {

void PhysicsLayers::OnEnable() {
    // Starts from a clean table, so earlier ignored pairs do not linger.
    Physics::ResetLayerCollisions();
    for (const LayerPair& p : ignoredCollisions) Physics::IgnoreLayerCollision(p.a, p.b);
}

void PhysicsLayers::OnDisable() {
    Physics::ResetLayerCollisions();
}

}  // namespace camp
