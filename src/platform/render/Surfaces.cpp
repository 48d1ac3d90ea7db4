/*
 * Holds the GLSL that colours the ground, walls and floor marks, and draws a sky gradient behind
 * the scene. The surface source goes out as text through SurfaceGlsl, while SkyRenderer builds and
 * runs a program of its own. AirOf turns a scene's Atmosphere into plain values held in range, and
 * SkyRenderer::Draw takes its colours and its on/off flag from them. Init must succeed before
 * Draw, with the GL context current for both.
 */
#include "platform/render/Surfaces.h"

#include <algorithm>

#include <glm/gtc/type_ptr.hpp>

#include "platform/render/Gl.h"
#include "platform/render/SceneRenderer.h"
#include "platform/scene/MeshRenderer.h"

namespace camp {

namespace {

// Patterns by MeshPattern value; every length is in metres.
const char* kSurface = R"(
uniform vec3 u_cameraPosition;
uniform vec3 u_fogColor;
uniform vec3 u_fogRange;  // start, end, strength (0: no haze in this view)
uniform float u_detail;   // 0 in the map view: plain ground keeps its icons and dots legible
uniform vec4 u_edgeBounds;  // the land's bounds, min x, min z, max x, max z
uniform float u_edgeFog;    // metres past them to full haze; 0: none
float Hash(vec2 p) {
    p = fract(p * vec2(123.34, 456.21));
    p += dot(p, p + 45.32);
    return fract(p.x * p.y);
}
float Noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(Hash(i), Hash(i + vec2(1.0, 0.0)), u.x), mix(Hash(i + vec2(0.0, 1.0)), Hash(i + vec2(1.0)), u.x),
               u.y);
}
float Box(vec2 p, vec2 b) {
    vec2 d = abs(p) - b;
    return length(max(d, 0.0)) + min(max(d.x, d.y), 0.0);
}
vec3 GrassSurface(vec3 c, vec2 xz) {
    float patches = Noise(xz * 0.09) * 0.65 + Noise(xz * 0.37) * 0.35;
    vec3 base = mix(c * vec3(0.86, 0.88, 0.84), c * vec3(1.1, 1.08, 1.0), smoothstep(0.3, 0.7, patches));
    // Broad swathes tens of metres across: yellower where lighter, bluer where darker.
    float broad = Noise(xz * 0.022 + 11.0) * 0.7 + Noise(xz * 0.05 + 3.0) * 0.3;
    base *= mix(vec3(0.86, 0.9, 0.88), vec3(1.1, 1.07, 0.92), smoothstep(0.25, 0.75, broad));
    // Short blades: a dark or light fleck in some cells of a fine grid.
    vec2 cell = floor(xz * 5.0);
    float h = Hash(cell);
    vec2 at = fract(xz * 5.0) - vec2(0.5);
    float blade = step(0.72, h) * (1.0 - smoothstep(0.08, 0.2, length(at * vec2(2.6, 0.8))));
    vec3 grass = mix(base, base * (h > 0.86 ? 1.2 : 0.78), blade * 0.7);
    // Bare earth where a second field runs high, with a ragged, darker rim of trodden grass.
    float bare = Noise(xz * 0.12 + 37.0) * 0.85 + Noise(xz * 0.9 + 5.0) * 0.15;
    vec3 earth = vec3(0.56, 0.46, 0.31) * (0.88 + 0.24 * Noise(xz * 2.3));
    vec3 ground = mix(grass, grass * 0.82, smoothstep(0.7, 0.75, bare));
    ground = mix(ground, earth, smoothstep(0.76, 0.79, bare));
    // A stone in a few cells of a 2.5 m grid: lit on the sun's side, with a soft shadow round its foot.
    vec2 rc = floor(xz / 2.5);
    vec2 ra = (fract(xz / 2.5) - 0.5) * 2.5 - (vec2(Hash(rc + 1.7), Hash(rc + 4.1)) - 0.5) * 1.2;
    float rr = 0.12 + 0.2 * Hash(rc + 9.3);
    float d = length(ra * vec2(1.0, 1.3));
    float has = step(0.94, Hash(rc + 2.2));
    float stoneMask = has * (1.0 - smoothstep(rr * 0.85, rr, d));
    float foot = has * (1.0 - smoothstep(rr, rr * 1.5, length(ra - vec2(0.08, 0.06)))) * (1.0 - stoneMask);
    float lit = clamp(0.75 + 0.5 * dot(ra / max(rr, 0.01), vec2(-0.55, -0.45)), 0.5, 1.25);
    ground = mix(ground, ground * 0.7, foot * 0.8);
    return mix(ground, vec3(0.6, 0.6, 0.57) * lit, stoneMask);
}
vec3 DirtSurface(vec3 c, vec2 xz, float edge) {
    float n = Noise(xz * 0.8) * 0.5 + Noise(xz * 3.1) * 0.5;
    vec3 base = c * (0.9 + 0.18 * n);
    vec2 cell = floor(xz * 1.6);
    vec2 at = fract(xz * 1.6) - 0.5 - (vec2(Hash(cell), Hash(cell + 7.0)) - 0.5) * 0.5;
    float pebble = step(0.55, Hash(cell + 3.0)) * (1.0 - smoothstep(0.06, 0.11, length(at)));
    base = mix(base, c * (Hash(cell + 5.0) > 0.5 ? 1.2 : 0.72), pebble);
    return mix(base, c * vec3(0.62, 0.6, 0.52), edge);
}
vec3 PalisadeSurface(vec3 c, vec3 local, vec3 halfSize, vec3 n) {
    // Logs stand along the wall's long side; their ends show on the top.
    bool alongX = halfSize.x >= halfSize.z;
    float u = alongX ? local.x : local.z;
    float across = alongX ? local.z : local.x;
    const float width = 0.45;
    float f = fract(u / width);
    float logIndex = floor(u / width);
    vec3 wood = c * (0.9 + 0.2 * Hash(vec2(logIndex, 1.0)));
    if (n.y > 0.5) {
        float ring = length(vec2((f - 0.5) * width, across * 0.6)) / (0.5 * width);
        return mix(wood * 1.25, wood * 0.55, smoothstep(0.75, 0.95, ring)) * (0.92 + 0.08 * step(0.4, fract(ring * 3.0)));
    }
    float bulge = sin(f * 3.14159);
    vec3 side = wood * (0.7 + 0.35 * bulge);
    side = mix(side * 0.45, side, smoothstep(0.0, 0.07, f) * smoothstep(1.0, 0.93, f));  // the gaps
    float y = local.y + halfSize.y;  // height above the wall's foot
    float grain = Noise(vec2(u * 9.0, y * 1.2));
    side *= 0.92 + 0.12 * grain;
    // A rope band two thirds up, and the sharpened tops a shade darker.
    float band = smoothstep(0.05, 0.0, abs(y - halfSize.y * 1.3));
    side = mix(side, c * 0.35, band * 0.8);
    float tip = halfSize.y * 2.0 - 0.45 * (1.0 - abs(2.0 * f - 1.0)) - 0.12;
    return mix(side, side * 0.62, step(tip, y));
}
float MarkIcon(float kind, vec2 p) {
    float d = 1.0;
    if (kind < 4.5) {  // heal: a cross
        d = min(Box(p, vec2(0.42, 0.13)), Box(p, vec2(0.13, 0.42)));
    } else if (kind < 5.5) {  // ammunition: three rounds
        for (int i = -1; i <= 1; ++i) {
            vec2 q = p - vec2(float(i) * 0.3, -0.08);
            d = min(d, Box(q, vec2(0.095, 0.26)));
            d = min(d, length(q - vec2(0.0, 0.26)) - 0.095);
        }
    } else if (kind < 6.5) {  // upgrade: an arrow up
        d = min(Box(p - vec2(0.0, -0.16), vec2(0.11, 0.26)),
                max(Box(p - vec2(0.0, 0.2), vec2(0.4, 0.22)), abs(p.x) + (p.y - 0.42)));
    } else {  // fence: a coin with its rim
        float r = length(p);
        d = min(abs(r - 0.36) - 0.06, r - 0.18);
    }
    return d;
}
vec4 Surface(vec4 color, float pattern, vec3 world, vec3 local, vec3 halfSize, vec3 n) {
    if (pattern < 0.5 || (pattern < 2.5 && u_detail < 0.5)) return color;
    if (pattern < 1.5) return vec4(n.y > 0.5 ? GrassSurface(color.rgb, world.xz) : color.rgb * 0.8, color.a);
    if (pattern < 2.5) {
        float e = halfSize.x < halfSize.z ? abs(local.x) - halfSize.x : abs(local.z) - halfSize.z;
        return vec4(DirtSurface(color.rgb, world.xz, smoothstep(-0.5, 0.0, e)), color.a);
    }
    if (pattern < 3.5) return vec4(PalisadeSurface(color.rgb, local, halfSize, n), color.a);
    // Floor marks: a bright rim and the icon, over a faint fill; the shape's sides stay clear.
    if (n.y < 0.5) return vec4(0.0);
    // The rim follows the shape (a long pay zone has an oval one); the icon keeps its proportions.
    float r = length(local.xz / max(halfSize.xz, vec2(0.01)));
    vec2 p = local.xz / max(min(halfSize.x, halfSize.z), 0.01);
    float rim = smoothstep(0.72, 0.76, r) * (1.0 - smoothstep(0.92, 0.95, r));
    float edge = smoothstep(0.92, 0.95, r) * (1.0 - smoothstep(0.98, 1.0, r));  // dark, for grass of any hue
    float icon = 1.0 - smoothstep(-0.01, 0.02, MarkIcon(pattern, p / 0.7));
    float a = max(max(max(rim, icon), 0.7 * edge), 0.35 * (1.0 - smoothstep(0.95, 0.99, r)));
    vec3 rgb = mix(mix(color.rgb, vec3(1.0), 0.25 * rim + 0.6 * icon), color.rgb * 0.3, edge);
    return vec4(rgb, color.a * a);
}
vec3 Haze(vec3 color, vec3 world) {
    if (u_fogRange.z <= 0.0) return color;
    float d = distance(world, u_cameraPosition);
    float fog = u_fogRange.z * smoothstep(u_fogRange.x, u_fogRange.y, d);
    // Past the land's bounds the air thickens to the horizon's colour, so the map's edge fades out.
    if (u_edgeFog > 0.0) {
        vec2 past = max(max(u_edgeBounds.xy - world.xz, world.xz - u_edgeBounds.zw), 0.0);
        fog = max(fog, smoothstep(0.0, u_edgeFog, length(past)));
    }
    return mix(color, u_fogColor, fog);
}
)";

// Vertices 0, 1 and 2 land on (-1, -1), (3, -1) and (-1, 3). The long edge runs through (1, 1), so
// the triangle holds the whole -1 to 1 square with no diagonal seam, and clipping drops the rest.
const char* kSkyVertex = R"(
out vec2 v_ndc;
void main() {
    // One triangle that covers the viewport.
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    v_ndc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Each pixel is carried back to world space on the near plane (a) and the far plane (b); their
// difference is the view ray, so the camera's position isn't needed. dir.y is the sine of the
// ray's elevation: at 0 or below the colour is the plain horizon, at 0.225 an even mix, and from
// 0.45, about 27 degrees up, the plain zenith.
const char* kSkyFragment = R"(
in vec2 v_ndc;
uniform mat4 u_inverseViewProjection;
uniform vec3 u_horizon;
uniform vec3 u_zenith;
layout(location = 0) out vec4 o_color;
void main() {
    vec4 a = u_inverseViewProjection * vec4(v_ndc, -1.0, 1.0);
    vec4 b = u_inverseViewProjection * vec4(v_ndc, 1.0, 1.0);
    vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
    o_color = vec4(mix(u_horizon, u_zenith, smoothstep(0.0, 0.45, dir.y)), 1.0);
}
)";

}  // namespace

// Surface picks by half steps, so a pattern of 2 that arrives as 1.99 still counts as dirt. Grass
// and dirt take their noise from world position and run on unbroken from shape to shape; palisades
// and marks use local position. Haze takes the greater of distance fog and edge fog, not their
// sum: with u_edgeFog 40, a point 20 past the bounds gets at least 0.5. A strength of 0 returns
// first and switches off both.
const std::string& SurfaceGlsl() {
    static const std::string glsl = kSurface;
    return glsl;
}

// A missing or disabled Atmosphere yields the defaults, where fogMax and edgeFog are 0 and sky is
// false, so SkyRenderer::Draw does nothing.
AirSettings AirOf(const Atmosphere* atmosphere) {
    AirSettings air;
    if (!atmosphere || !atmosphere->enabled()) return air;
    air.horizon = vec3(atmosphere->skyHorizon);
    air.zenith = vec3(atmosphere->skyZenith);
    air.fogStart = atmosphere->fogStart;
    // smoothstep is undefined unless its first edge lies below its second, so the end is kept just
    // past the start: a start of 50 with an end of 30 gives 50 to 50.01, a nearly hard wall of
    // fog.
    air.fogEnd = std::max(atmosphere->fogEnd, atmosphere->fogStart + 0.01f);
    air.fogMax = std::clamp(atmosphere->fogMax, 0.0f, 1.0f);
    air.edgeBounds = vec4(atmosphere->edgeBounds);
    air.edgeFog = std::max(atmosphere->edgeFog, 0.0f);
    air.sky = true;
    return air;
}

// Needs the GL context still current. Both calls ignore the name 0, so a renderer whose Init
// failed or never ran deletes nothing.
SkyRenderer::~SkyRenderer() {
    glDeleteVertexArrays(1, &vao_);
    glDeleteProgram(program_);
}

// On false, program_ is 0 and no vertex array has been made. Draw doesn't test for that, so the
// caller must heed the result.
bool SkyRenderer::Init(std::string* error) {
    program_ = gl::BuildProgram("sky", kSkyVertex, kSkyFragment, error);
    if (!program_) return false;
    // A core profile refuses to draw with no vertex array bound, so an empty one is still needed.
    glGenVertexArrays(1, &vao_);  // no attributes: the vertex shader makes its corners
    return true;
}

bool SkyRenderer::Visible(const ViewProjection& vp) {
    // Looking down on the map, as the game's camera mostly does, no corner of the view reaches the horizon
    // and the clear colour (the horizon's) is all the sky there is: the frame keeps its draw calls.
    glm::mat4 inverse = glm::inverse(vp.projection * vp.view);
    // Before normalising, the ray's height changes evenly across the view, so its greatest value
    // lies at a corner and four tests stand for the whole viewport.
    for (vec2 corner : {vec2(-1, 1), vec2(1, 1), vec2(-1, -1), vec2(1, -1)}) {
        vec4 a = inverse * vec4(corner, -1, 1);
        vec4 b = inverse * vec4(corner, 1, 1);
        vec3 dir = vec3(b) / b.w - vec3(a) / a.w;
        // dir is not of unit length, so the margin is scaled by its length. It lets in rays up to
        // about 1.1 degrees below level: one that falls 1 in 100 counts as visible, one that falls
        // 3 in 100 doesn't.
        if (dir.y > -0.02f * glm::length(dir)) return true;
    }
    return false;
}

// On return depth testing, blending and culling stay off and the sky program stays in use. Only
// the depth mask is switched back on and the vertex array unbound, so the next pass must set the
// state it relies on.
void SkyRenderer::Draw(const ViewProjection& vp, const AirSettings& air) {
    if (!air.sky || !Visible(vp)) return;
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(program_);
    glm::mat4 inverse = glm::inverse(vp.projection * vp.view);
    glUniformMatrix4fv(glGetUniformLocation(program_, "u_inverseViewProjection"), 1, GL_FALSE,
                       glm::value_ptr(inverse));
    glUniform3f(glGetUniformLocation(program_, "u_horizon"), air.horizon.x, air.horizon.y, air.horizon.z);
    glUniform3f(glGetUniformLocation(program_, "u_zenith"), air.zenith.x, air.zenith.y, air.zenith.z);
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    gl::CountDraw();
    glBindVertexArray(0);
    // glClear obeys the depth mask too, so leaving it off would keep the next depth clear from
    // working.
    glDepthMask(GL_TRUE);
}

}  // namespace camp
