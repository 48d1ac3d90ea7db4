#include "platform/scene/Camera.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene/Engine.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Screen.h"

namespace camp {

Camera* Camera::main() {
    Engine* e = Engine::TryCurrent();
    if (!e) return nullptr;
    // Asked by every zombie every frame: the answer is kept until an object or component of any scene
    // is listed, unlisted, destroyed, re-tagged or switched on or off.
    struct Kept {
        const Scene* scene = nullptr;
        std::uint64_t version = 0;
        Camera* camera = nullptr;
    };
    static Kept kept;
    const Scene& scene = e->scene();
    if (kept.scene == &scene && kept.version == Scene::listingVersion()) return kept.camera;
    Camera* found = nullptr;
    for (GameObject* o : scene.TaggedObjects("MainCamera"))
        if (o->isDestroyed() || !o->activeInHierarchy())
            continue;
        else if (Camera* c = o->GetComponent<Camera>(); c && c->isActiveAndEnabled()) {
            found = c;
            break;
        }
    kept = {&scene, Scene::listingVersion(), found};
    return found;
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
    // What the projection takes from the camera and the screen, worked out again only when one of them
    // changed: a horde asks for hundreds of points a frame from one camera.
    const int width = Screen::width(), height = Screen::height();
    Projection& p = projection_;
    const std::uint32_t version = transform().worldVersion();
    if (!p.valid || p.poseVersion != version || p.fieldOfView != fieldOfView || p.viewportRect != viewportRect ||
        p.width != width || p.height != height) {
        p.valid = true;
        p.poseVersion = version;
        p.fieldOfView = fieldOfView;
        p.viewportRect = viewportRect;
        p.width = width;
        p.height = height;
        p.toLocal = glm::inverse(transform().rotation());
        p.position = transform().position();
        p.tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
        p.aspect = aspect();
    }
    vec3 local = p.toLocal * (world - p.position);
    float z = local.z;
    float w = viewportRect.z * static_cast<float>(width);
    float h = viewportRect.w * static_cast<float>(height);
    float zz = std::abs(z) < 1e-6f ? 1e-6f : z;
    float nx = local.x / (zz * p.tanHalf * p.aspect);
    float ny = local.y / (zz * p.tanHalf);
    float sx = viewportRect.x * static_cast<float>(width) + (nx * 0.5f + 0.5f) * w;
    float sy = viewportRect.y * static_cast<float>(height) + (ny * 0.5f + 0.5f) * h;
    return {sx, sy, z};
}

}  // namespace camp
