// The procedural surfaces of the mesh shader (grass, dirt, palisade logs, floor marks) and the sky behind
// the main view. Kept apart from the batching so the look can change without touching how meshes are drawn.
#pragma once

#include <string>

#include "platform/math/Math.h"

namespace camp {

class Atmosphere;
struct ViewProjection;

// GLSL placed before the mesh fragment shader's main: `vec4 Surface(vec4 color, float pattern, vec3 world,
// vec3 local, vec3 halfSize, vec3 normal)` returns the surface colour, alpha 0 where the shape is
// see-through, and `vec3 Haze(vec3 color, vec3 world)` mixes in the fog of the view.
const std::string& SurfaceGlsl();

// The air of a frame, from the scene's Atmosphere (or a clear one when the level sets none).
struct AirSettings {
    vec3 horizon{0.78f, 0.86f, 0.9f};
    vec3 zenith{0.33f, 0.55f, 0.82f};
    float fogStart = 45, fogEnd = 120, fogMax = 0;
    vec4 edgeBounds{0, 0, 0, 0};  // min x, min z, max x, max z
    float edgeFog = 0;
    bool sky = false;
};
AirSettings AirOf(const Atmosphere* atmosphere);

// A gradient over the whole viewport by the elevation of each pixel's view ray; drawn first, behind
// everything, without touching depth.
class SkyRenderer {
public:
    SkyRenderer() = default;
    ~SkyRenderer();
    SkyRenderer(const SkyRenderer&) = delete;
    SkyRenderer& operator=(const SkyRenderer&) = delete;

    bool Init(std::string* error);
    // Draws only when some of the view looks above the horizon.
    void Draw(const ViewProjection& vp, const AirSettings& air);
    static bool Visible(const ViewProjection& vp);

private:
    unsigned program_ = 0, vao_ = 0;
};

}  // namespace camp
