/*
 * Shows the component through its scene's meshes when enabled and hides it when disabled.
 */
#include "platform/MeshRenderer.h"

#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace camp {

void MeshRenderer::OnEnable() {
    gameObject().scene().meshes().Show(*this);
}

void MeshRenderer::OnDisable() {
    gameObject().scene().meshes().Hide(*this);
}

}  // namespace camp
