/*
 * Adds the group to its scene's mesh index when enabled and removes it when disabled.
 */
#include "platform/scene/MeshGroup.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace camp {

void MeshGroup::OnEnable() {
    gameObject().scene().meshes().Show(*this);
}

void MeshGroup::OnDisable() {
    gameObject().scene().meshes().Hide(*this);
}

}  // namespace camp
