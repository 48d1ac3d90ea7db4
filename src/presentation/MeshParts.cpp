/*
 * Builds one coloured shape as a child object, positioned and sized through its MeshRenderer
 * rather than its transform.
 */
#include "presentation/MeshParts.h"

#include "platform/scene/Scene.h"

namespace camp {

GameObject* AddMeshPart(Scene& scene, const char* name, Transform& parent, MeshShape shape, vec3 center,
                        vec3 size, vec4 color, float emission) {
    // Tested before anything is created, so a left-out part leaves no empty child.
    if (color.w <= 0) return nullptr;
    GameObject* o = scene.CreateObject(name, &parent);
    auto* r = o->AddComponent<MeshRenderer>();
    r->shape = shape;
    r->center = center;
    r->size = size;
    r->color = color;
    r->emission = emission;
    return o;
}

}  // namespace camp
