/*
 * Keeps the scene's mesh index in step with enabling and disabling.
 */
#include "platform/scene/MeshRenderer.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace camp {

void MeshRenderer::OnEnable() {
    gameObject().scene().meshes().Show(*this);
}

// Also runs before FlushDestroyed deletes a running renderer.
void MeshRenderer::OnDisable() {
    gameObject().scene().meshes().Hide(*this);
}

}  // namespace camp
