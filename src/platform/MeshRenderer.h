// The look of a scene object: a procedural shape with a size and a colour. The level gives every object
// its look this way; there are no model files.
#pragma once

#include "platform/Component.h"
#include "platform/Fields.h"

namespace camp {

enum class MeshShape { Box = 0, Capsule = 1, Cylinder = 2, Cone = 3, Sphere = 4, Plane = 5 };

class MeshRenderer : public Component {
public:
    MeshShape shape = MeshShape::Box;
    vec3 center{0, 0, 0};  // local offset of the shape
    vec3 size{1, 1, 1};    // box extents; capsule/cylinder/cone: diameter, height, diameter; sphere: diameter
    vec4 color{0.8f, 0.8f, 0.8f, 1};
    bool castShadows = true;
    float emission = 0;  // 0..1: lit by itself (muzzle flashes, glowing markers)

    static void Describe(Fields<MeshRenderer>& f) {
        f("shape", &MeshRenderer::shape)("center", &MeshRenderer::center)("size", &MeshRenderer::size)(
            "color", &MeshRenderer::color)("castShadows", &MeshRenderer::castShadows)(
            "emission", &MeshRenderer::emission);
    }
};

// The scene's one directional light, with a soft ambient term.
class DirectionalLight : public Component {
public:
    vec4 color{1, 0.97f, 0.9f, 1};
    float intensity = 1;
    vec4 ambient{0.45f, 0.5f, 0.58f, 1};
    bool shadows = true;

    static void Describe(Fields<DirectionalLight>& f) {
        f("color", &DirectionalLight::color)("intensity", &DirectionalLight::intensity)(
            "ambient", &DirectionalLight::ambient)("shadows", &DirectionalLight::shadows);
    }
};

}  // namespace camp
