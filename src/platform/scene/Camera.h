// A camera: a perspective view of the scene from its object, with a viewport on the screen. The renderer
// draws through it; game code asks it where a world point lands on screen.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"

namespace camp {

class Camera : public Component {
public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    vec4 backgroundColor{0.35f, 0.45f, 0.55f, 1};
    vec4 viewportRect{0, 0, 1, 1};  // x, y, width, height as fractions of the screen, origin bottom-left
    int depth = 0;                  // higher draws later, on top
    // Bit n set: objects on layer n are drawn by this camera. Map markers live on a layer of their own
    // that only the map camera draws.
    int cullingMask = -1;

    bool Draws(int layer) const { return layer >= 0 && layer < 32 && ((cullingMask >> layer) & 1) != 0; }

    // The first active camera whose object is tagged "MainCamera".
    static Camera* main();

    // Screen pixels (origin bottom-left, y up) of a world point; z is the distance along the view.
    // A point behind the camera has a negative z.
    vec3 WorldToScreenPoint(vec3 world) const;
    glm::mat4 ViewMatrix() const;        // world to view: x right, y up, looking down -z
    glm::mat4 ProjectionMatrix() const;  // for the viewport's aspect
    float aspect() const;

    static void Describe(Fields<Camera>& f) {
        f("fieldOfView", &Camera::fieldOfView)("nearClipPlane", &Camera::nearClipPlane)(
            "farClipPlane", &Camera::farClipPlane)("backgroundColor", &Camera::backgroundColor)(
            "viewportRect", &Camera::viewportRect)("depth", &Camera::depth)("cullingMask",
                                                                            &Camera::cullingMask);
    }

private:
    struct Projection {
        bool valid = false;
        std::uint32_t poseVersion = 0;
        float fieldOfView = 0;
        vec4 viewportRect{0, 0, 0, 0};
        int width = 0, height = 0;
        quat toLocal{1, 0, 0, 0};
        vec3 position{0, 0, 0};
        float tanHalf = 0, aspect = 1;
    };
    mutable Projection projection_;
};

}  // namespace camp
