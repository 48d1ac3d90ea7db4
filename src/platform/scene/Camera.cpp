#include "platform/scene/Camera.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene/Engine.h"
#include "platform/scene/Screen.h"

namespace camp {

Camera* Camera::main() {
    Engine* e = Engine::TryCurrent();
    if (!e) return nullptr;
    // Asked by every zombie every frame: the scene's tag list answers without a copy.
    for (GameObject* o : e->scene().TaggedObjects("MainCamera"))
        if (o->isDestroyed() || !o->activeInHierarchy())
            continue;
        else if (Camera* c = o->GetComponent<Camera>(); c && c->isActiveAndEnabled())
            return c;
    return nullptr;
}

float Camera::aspect() const {
    float w = viewportRect.z * static_cast<float>(Screen::width());
    float h = viewportRect.w * static_cast<float>(Screen::height());
    return h > 0 ? w / h : 1.0f;
}

glm::mat4 Camera::ViewMatrix() const {
    // The game looks along +z; the view space of the projection looks along -z, so flip z.
    glm::mat4 toLocal = glm::inverse(glm::translate(glm::mat4(1), transform().position()) *
                                     glm::mat4_cast(transform().rotation()));
    return glm::scale(glm::mat4(1), vec3(1, 1, -1)) * toLocal;
}

glm::mat4 Camera::ProjectionMatrix() const {
    return glm::perspective(glm::radians(fieldOfView), aspect(), nearClipPlane, farClipPlane);
}

vec3 Camera::WorldToScreenPoint(vec3 world) const {
    vec3 local = glm::inverse(transform().rotation()) * (world - transform().position());
    float z = local.z;
    float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
    float w = viewportRect.z * static_cast<float>(Screen::width());
    float h = viewportRect.w * static_cast<float>(Screen::height());
    float zz = std::abs(z) < 1e-6f ? 1e-6f : z;
    float nx = local.x / (zz * tanHalf * aspect());
    float ny = local.y / (zz * tanHalf);
    float sx = viewportRect.x * static_cast<float>(Screen::width()) + (nx * 0.5f + 0.5f) * w;
    float sy = viewportRect.y * static_cast<float>(Screen::height()) + (ny * 0.5f + 0.5f) * h;
    return {sx, sy, z};
}

}  // namespace camp
