#include "presentation/SightFade.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/PhysicsBody.h"
#include "platform/scene/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/MeshRenderer.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "player/PlayerController.h"
#include "progression/DroneController.h"
#include "zombies/ZombieController.h"

namespace camp {

namespace {

// Whether the segment from `a` to `b` passes through the renderer's box as it stands now.
bool Crosses(const MeshRenderer& r, vec3 a, vec3 b) {
    const Transform& t = r.transform();
    vec3 la = t.InverseTransformPoint(a) - r.center, lb = t.InverseTransformPoint(b) - r.center;
    vec3 half = r.size * 0.5f;
    // Slabs: the part of the segment inside each pair of faces, narrowed axis by axis.
    float enter = 0, leave = 1;
    vec3 d = lb - la;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(d[i]) < 1e-6f) {
            if (std::abs(la[i]) > half[i]) return false;
            continue;
        }
        float t0 = (-half[i] - la[i]) / d[i], t1 = (half[i] - la[i]) / d[i];
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    return true;
}

}  // namespace

void SightFade::OnStart() {
    for (GameObject* o : gameObject().scene().objects()) {
        // Characters and what they carry, and loose planks, move and are no scenery.
        if (o->GetComponentInParent<PlayerController>() || o->GetComponentInParent<ZombieController>() ||
            o->GetComponentInParent<DroneController>() || o->GetComponentInParent<PhysicsBody>())
            continue;
        for (MeshRenderer* r : o->GetComponents<MeshRenderer>()) {
            // Solid shapes only: see-through and glowing ones hide nothing, nor do markings.
            if (r->color.w < 0.999f || r->blend == BlendMode::Additive || !r->castShadows) continue;
            const float top = o->transform.position().y + (r->center.y + 0.5f * std::abs(r->size.y)) *
                                                              std::abs(o->transform.lossyScale().y);
            if (top < minHeight) continue;
            const vec3 scale = glm::abs(o->transform.lossyScale());
            const float reach = glm::length(r->center * scale) + 0.5f * glm::length(r->size * scale);
            shapes_.push_back({r, r->color.w, 1, reach});
        }
    }
}

void SightFade::OnLateFrame() {
    const Camera* cam = Camera::main();
    GameObject* who = target.Get();
    if (!who && PlayerController::instance) who = &PlayerController::instance->gameObject();
    if (!cam || !who) return;
    const vec3 eye = cam->transform().position();
    const vec3 feet = who->transform.position();
    // The body from the shins to the head: any of it hidden is the survivor hidden.
    const vec3 body[3] = {feet + vec3(0, 0.4f, 0), feet + vec3(0, 1.0f, 0), feet + vec3(0, 1.7f, 0)};
    const float dt = Time::deltaTime();
    const float step = fadeTime > 0 ? dt / fadeTime : 1;
    for (Shape& s : shapes_) {
        MeshRenderer* r = s.renderer.Get();
        if (!r) continue;
        if (!r->gameObject().activeInHierarchy()) {  // switched off: solid again when it comes back
            if (s.shown != 1) r->color.w = s.solid;
            s.shown = 1;
            continue;
        }
        // Seen from above, only a shape near the line from the camera to the survivor can be in the way.
        const vec3 at = r->transform().position();
        const vec2 a(eye.x, eye.z), ab = vec2(feet.x, feet.z) - a, c(at.x, at.z);
        const float k =
            glm::dot(ab, ab) > 1e-6f ? std::clamp(glm::dot(c - a, ab) / glm::dot(ab, ab), 0.f, 1.f) : 0.f;
        bool inTheWay = false;
        if (glm::distance(a + ab * k, c) <= s.reach)
            for (vec3 p : body) inTheWay = inTheWay || Crosses(*r, eye, p);
        const float goal = inTheWay ? 0.f : 1.f;
        if (s.shown == goal) continue;
        s.shown = goal > s.shown ? std::min(goal, s.shown + step) : std::max(goal, s.shown - step);
        r->color.w = s.solid * (fadedAlpha + (1 - fadedAlpha) * s.shown);
    }
}

}  // namespace camp
