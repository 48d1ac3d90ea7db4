// The look of a scene object: a procedural shape with a size and a colour. The level gives every object
// its look this way; there are no model files. The renderer reads the shape, offset and size again only
// when the object has shown or moved since the last frame it drew (a change of size alone waits for the
// next move); the colour and the rest it reads every frame.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"

namespace camp {

enum class MeshShape { Box = 0, Capsule = 1, Cylinder = 2, Cone = 3, Sphere = 4, Plane = 5 };

// A surface drawn by the renderer over the colour, measured in world units so it keeps its scale on any
// size of object. The marks draw a ring and an icon on the top of a flat shape and leave the rest clear.
enum class MeshPattern {
    None = 0,
    Grass = 1,        // two-tone patches and blades, on the ground
    Dirt = 2,         // a trodden path with pebbles and darker edges
    Palisade = 3,     // upright logs with pointed, darker tops: every camp wall
    HealMark = 4,     // floor marking with a cross
    AmmoMark = 5,     // ... with three rounds
    UpgradeMark = 6,  // ... with an arrow up
    FenceMark = 7,    // ... with a coin
};

// How a shape or a particle meets what is behind it. Additive light only adds (a flash, a glow, a spark):
// it brightens what it covers and never darkens it, and overlapping parts sum instead of hiding each other.
enum class BlendMode { Alpha = 0, Additive = 1 };

class MeshRenderer : public Component {
public:
    MeshShape shape = MeshShape::Box;
    vec3 center{0, 0, 0};  // local offset of the shape
    vec3 size{1, 1, 1};    // box extents; capsule/cylinder/cone: diameter, height, diameter; sphere: diameter
    vec4 color{0.8f, 0.8f, 0.8f, 1};
    bool castShadows = true;
    float emission = 0;  // 0..1: lit by itself (muzzle flashes, glowing markers)
    MeshPattern pattern = MeshPattern::None;
    BlendMode blend = BlendMode::Alpha;  // additive shapes cast no shadow and write no depth

    static void Describe(Fields<MeshRenderer>& f) {
        f("shape", &MeshRenderer::shape)("center", &MeshRenderer::center)("size", &MeshRenderer::size)(
            "color", &MeshRenderer::color)("castShadows", &MeshRenderer::castShadows)(
            "emission", &MeshRenderer::emission)("pattern", &MeshRenderer::pattern)(
            "blend", &MeshRenderer::blend);
    }

protected:
    // Shown while active and enabled: the scene's mesh index holds it only then.
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class MeshIndex;
    int indexSlot_ = -1;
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

// The air of the main view: a sky from the horizon colour up to the zenith colour, and a haze toward the
// horizon colour with distance from the camera, so the map's edge fades instead of ending. The map view
// is drawn without it.
class Atmosphere : public Component {
public:
    vec4 skyHorizon{0.78f, 0.86f, 0.9f, 1};
    vec4 skyZenith{0.33f, 0.55f, 0.82f, 1};
    float fogStart = 45;  // metres from the camera where the haze begins
    float fogEnd = 120;   // ... and where it reaches fogMax
    float fogMax = 1;     // 0..1
    // The land's bounds (min x, min z, max x, max z): past them the haze thickens to full over `edgeFog`
    // metres, whatever the distance, so the map's edge fades into the horizon. 0: no such haze.
    vec4 edgeBounds{0, 0, 0, 0};
    float edgeFog = 0;

    static void Describe(Fields<Atmosphere>& f) {
        f("skyHorizon", &Atmosphere::skyHorizon)("skyZenith", &Atmosphere::skyZenith)(
            "fogStart", &Atmosphere::fogStart)("fogEnd", &Atmosphere::fogEnd)("fogMax", &Atmosphere::fogMax);
        f("edgeBounds", &Atmosphere::edgeBounds)("edgeFog", &Atmosphere::edgeFog, FieldRule::AtLeast(0));
    }
};

}  // namespace camp
