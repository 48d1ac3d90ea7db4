/*
 * Turns UI draw commands into coloured quads and draws them in batches, with shape edges worked
 * out per pixel from signed distances. Between Begin and End, Add, AddLabel and AddPulse feed
 * Quad, which appends six vertices to one list; Flush uploads and draws that list when the texture
 * changes or the frame ends. Quads are blended in the order they were added, so later ones lie on
 * top. Init must succeed before Begin, which sets the size and texture the others rely on.
 * Positions are in pixels, with y upward from the bottom left.
 */
#include "platform/render/UiRenderer.h"

#include <algorithm>
#include <cstddef>

#include "platform/render/Font.h"
#include "platform/render/Gl.h"

namespace camp {

namespace {

// Kinds the fragment shader tells apart.
constexpr float kFill = 0, kOutline = 1, kIcon = 2, kText = 3, kPulse = 4;

// On a target 800 wide, x 200 becomes 0.25 and then -0.5 in clip space. a_half and a_params are
// equal at all corners of a quad, so interpolation hands them on unchanged, while a_local runs
// from minus half to plus half and gives each pixel its place relative to the centre. The params
// hold kind, radius, thickness and icon in that order.
const char* kUiVertex = R"(
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_local;
layout(location = 2) in vec2 a_half;
layout(location = 3) in vec2 a_uv;
layout(location = 4) in vec4 a_color;
layout(location = 5) in vec4 a_params;
uniform vec2 u_target;
out vec2 v_local;
out vec2 v_half;
out vec2 v_uv;
out vec4 v_color;
out vec4 v_params;
void main() {
    v_local = a_local;
    v_half = a_half;
    v_uv = a_uv;
    v_color = a_color;
    v_params = a_params;
    gl_Position = vec4(a_position / u_target * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Distances are in pixels for rectangles and in half-sizes for icons (scaled back to pixels), so every
// edge gets about one pixel of smoothing whatever its size.
const char* kUiFragment = R"(
in vec2 v_local;
in vec2 v_half;
in vec2 v_uv;
in vec4 v_color;
in vec4 v_params;
uniform sampler2D u_atlas;
layout(location = 0) out vec4 o_color;

float RoundBox(vec2 p, vec2 b, float r) {
    vec2 q = abs(p) - b + r;
    return min(max(q.x, q.y), 0.0) + length(max(q, 0.0)) - r;
}
float Circle(vec2 p, float r) { return length(p) - r; }
float Segment(vec2 p, vec2 a, vec2 b) {
    vec2 pa = p - a, ba = b - a;
    float h = clamp(dot(pa, ba) / dot(ba, ba), 0.0, 1.0);
    return length(pa - ba * h);
}
float Heart(vec2 p) {
    // Tip at the bottom, lobes at the top; built on the unit heart whose tip sits at the origin.
    vec2 q = vec2(abs(p.x), p.y + 1.0) * 0.55;
    float d;
    if (q.y + q.x > 1.0) {
        d = length(q - vec2(0.25, 0.75)) - 0.35355;
    } else {
        vec2 a = q - vec2(0.0, 1.0);
        vec2 b = q - 0.5 * max(q.x + q.y, 0.0);
        d = sqrt(min(dot(a, a), dot(b, b))) * sign(q.x - q.y);
    }
    return d / 0.55;
}
float Bullet(vec2 p) {
    float body = RoundBox(p - vec2(0.0, -0.2), vec2(0.32, 0.55), 0.04);
    float tip = Circle((p - vec2(0.0, 0.32)) * vec2(1.0, 0.62), 0.32);
    float rim = RoundBox(p - vec2(0.0, -0.8), vec2(0.38, 0.1), 0.03);
    return min(min(body, tip), rim);
}
float Lock(vec2 p) {
    float body = RoundBox(p - vec2(0.0, -0.32), vec2(0.62, 0.5), 0.12);
    vec2 s = p - vec2(0.0, 0.22);
    float arc = s.y > 0.0 ? abs(Circle(s, 0.36)) : min(Segment(s, vec2(-0.36, 0.0), vec2(-0.36, -0.3)),
                                                       Segment(s, vec2(0.36, 0.0), vec2(0.36, -0.3)));
    float shackle = arc - 0.11;
    float keyhole = min(Circle(p - vec2(0.0, -0.22), 0.12), RoundBox(p - vec2(0.0, -0.42), vec2(0.05, 0.16), 0.02));
    return max(min(body, shackle), -keyhole);
}
float Coin(vec2 p) {
    float disc = Circle(p, 0.95);
    float groove = abs(Circle(p, 0.68)) - 0.07;
    return max(disc, -groove);
}
float Tent(vec2 p) {
    vec2 q = vec2(abs(p.x), p.y);
    float side = dot(q - vec2(0.0, 0.85), normalize(vec2(1.6, 0.95)));
    float tent = max(side, -0.75 - p.y);
    float doorSide = dot(q - vec2(0.0, 0.05), normalize(vec2(0.8, 0.3)));
    float door = max(doorSide, -0.8 - p.y);
    return max(tent, -door);
}
float Drone(vec2 p) {
    vec2 q = abs(p);
    float body = RoundBox(p, vec2(0.3, 0.22), 0.1);
    float arms = Segment(q, vec2(0.0), vec2(0.58, 0.5)) - 0.07;
    float rotors = abs(Circle(q - vec2(0.58, 0.5), 0.3)) - 0.06;
    float hubs = Circle(q - vec2(0.58, 0.5), 0.09);
    return min(min(body, arms), min(rotors, hubs));
}
float Triangle(vec2 p, vec2 a, vec2 b, vec2 c) {
    // Signed distance to a triangle given in either winding.
    vec2 e0 = b - a, e1 = c - b, e2 = a - c;
    vec2 v0 = p - a, v1 = p - b, v2 = p - c;
    vec2 pq0 = v0 - e0 * clamp(dot(v0, e0) / dot(e0, e0), 0.0, 1.0);
    vec2 pq1 = v1 - e1 * clamp(dot(v1, e1) / dot(e1, e1), 0.0, 1.0);
    vec2 pq2 = v2 - e2 * clamp(dot(v2, e2) / dot(e2, e2), 0.0, 1.0);
    float s = sign(e0.x * e2.y - e0.y * e2.x);
    vec2 d = min(min(vec2(dot(pq0, pq0), s * (v0.x * e0.y - v0.y * e0.x)),
                     vec2(dot(pq1, pq1), s * (v1.x * e1.y - v1.y * e1.x))),
                 vec2(dot(pq2, pq2), s * (v2.x * e2.y - v2.y * e2.x)));
    return -sqrt(d.x) * sign(d.y);
}
vec2 Turn(vec2 p, float a) {
    float c = cos(a), s = sin(a);
    return vec2(c * p.x + s * p.y, -s * p.x + c * p.y);
}
float Skull(vec2 p) {
    float cranium = Circle(p - vec2(0.0, 0.18), 0.78);
    float jaw = RoundBox(p - vec2(0.0, -0.5), vec2(0.42, 0.34), 0.12);
    float head = min(cranium, jaw);
    vec2 e = vec2(abs(p.x), p.y);
    float eyes = Circle(e - vec2(0.32, 0.12), 0.21);
    float nose = Triangle(p, vec2(0.0, -0.08), vec2(-0.12, -0.3), vec2(0.12, -0.3));
    float teeth = min(RoundBox(p - vec2(-0.14, -0.68), vec2(0.035, 0.17), 0.01),
                      RoundBox(p - vec2(0.14, -0.68), vec2(0.035, 0.17), 0.01));
    return max(head, -min(min(eyes, nose), teeth));
}
float Pistol(vec2 p) {
    float slide = RoundBox(p - vec2(0.05, 0.32), vec2(0.85, 0.2), 0.06);
    vec2 g = Turn(p - vec2(-0.45, -0.28), -0.32);
    float grip = RoundBox(g, vec2(0.22, 0.48), 0.08);
    float guard = abs(Circle(p - vec2(0.0, 0.02), 0.2)) - 0.06;
    guard = max(guard, p.y - 0.1);
    float sight = RoundBox(p - vec2(0.78, 0.56), vec2(0.05, 0.06), 0.01);
    return min(min(slide, grip), min(guard, sight));
}
float Rifle(vec2 p) {
    float body = RoundBox(p - vec2(0.0, 0.12), vec2(0.5, 0.15), 0.04);
    float barrel = RoundBox(p - vec2(0.72, 0.17), vec2(0.28, 0.06), 0.02);
    vec2 st = Turn(p - vec2(-0.74, 0.02), 0.18);
    float stock = RoundBox(st, vec2(0.26, 0.17), 0.05);
    vec2 m = Turn(p - vec2(0.16, -0.22), -0.22);
    float magazine = RoundBox(m, vec2(0.1, 0.26), 0.03);
    vec2 g = Turn(p - vec2(-0.22, -0.15), -0.35);
    float grip = RoundBox(g, vec2(0.08, 0.18), 0.03);
    float scope = RoundBox(p - vec2(0.05, 0.38), vec2(0.26, 0.07), 0.06);
    return min(min(min(body, barrel), min(stock, magazine)), min(grip, scope));
}
float MagazineRounds(vec2 p, float top) {
    // The rounds peeping out of a magazine's lips.
    return Circle((p - vec2(0.0, top)) * vec2(1.0, 1.6), 0.2);
}
float PistolMagazine(vec2 p) {
    vec2 q = Turn(p, -0.12);
    float box = RoundBox(q - vec2(0.0, -0.12), vec2(0.34, 0.7), 0.1);
    float base = RoundBox(q - vec2(0.0, -0.84), vec2(0.44, 0.1), 0.05);
    float window = RoundBox(q - vec2(0.0, -0.12), vec2(0.08, 0.4), 0.04);
    return min(max(min(box, base), -window), MagazineRounds(q, 0.66));
}
float RifleMagazine(vec2 p) {
    // A banana magazine: a thick arc of a ring.
    vec2 c = p - vec2(1.5, 0.1);
    float ring = abs(Circle(c, 1.55)) - 0.27;
    float cut = max(p.y - 0.75, -0.95 - p.y);
    float mag = max(ring, cut);
    vec2 top = vec2(-0.07, 0.8);
    return min(mag, Circle((p - top) * vec2(1.0, 1.6), 0.2));
}
float DroneMagazine(vec2 p) {
    // A short belt: three rounds side by side on a strip.
    float belt = RoundBox(p - vec2(0.0, -0.45), vec2(0.85, 0.1), 0.04);
    float rounds = 10.0;
    for (int i = -1; i <= 1; ++i) rounds = min(rounds, Bullet((p - vec2(float(i) * 0.56, 0.12)) / 0.62) * 0.62);
    return min(belt, rounds);
}
float Speaker(vec2 p) {
    float box = RoundBox(p - vec2(-0.6, 0.0), vec2(0.2, 0.26), 0.05);
    float cone = Triangle(p, vec2(-0.5, 0.0), vec2(0.02, 0.6), vec2(0.02, -0.6));
    cone = min(cone, RoundBox(p - vec2(-0.1, 0.0), vec2(0.12, 0.6 * 0.2 + 0.2), 0.02));
    return min(box, max(cone, p.x - 0.02));
}
float SoundOn(vec2 p) {
    vec2 a = p - vec2(0.05, 0.0);
    float waves = min(abs(Circle(a, 0.38)) - 0.07, abs(Circle(a, 0.7)) - 0.07);
    waves = max(waves, -(a.x - abs(a.y) * 0.9));
    return min(Speaker(p), waves);
}
float Cross(vec2 p, float r, float w) {
    vec2 q = abs(p);
    return Segment(q, vec2(0.0), vec2(r)) - w;
}
float SoundOff(vec2 p) {
    return min(Speaker(p), Cross(p - vec2(0.55, 0.0), 0.28, 0.08));
}
float Phone(vec2 p) {
    float body = RoundBox(p, vec2(0.36, 0.62), 0.1);
    float screen = RoundBox(p - vec2(0.0, 0.04), vec2(0.24, 0.44), 0.03);
    return max(body, -screen);
}
float VibrateOn(vec2 p) {
    vec2 q = vec2(abs(p.x), p.y);
    float buzz = min(Segment(q, vec2(0.55, -0.3), vec2(0.7, -0.1)), Segment(q, vec2(0.7, -0.1), vec2(0.55, 0.1)));
    buzz = min(buzz, Segment(q, vec2(0.55, 0.1), vec2(0.7, 0.3))) - 0.06;
    return min(Phone(p), buzz);
}
float VibrateOff(vec2 p) {
    float slash = Segment(p, vec2(-0.75, -0.75), vec2(0.75, 0.75)) - 0.08;
    float gap = Segment(p, vec2(-0.75, -0.75), vec2(0.75, 0.75)) - 0.18;
    return min(max(Phone(p), -gap), slash);
}
float Arrow(vec2 p) {
    float head = Triangle(p, vec2(0.0, 0.95), vec2(-0.75, 0.05), vec2(0.75, 0.05));
    float shaft = RoundBox(p - vec2(0.0, -0.42), vec2(0.26, 0.5), 0.06);
    return min(head, shaft);
}
float Clock(vec2 p) {
    float ring = abs(Circle(p, 0.8)) - 0.12;
    float hands = min(Segment(p, vec2(0.0), vec2(0.0, 0.52)), Segment(p, vec2(0.0), vec2(0.38, -0.1))) - 0.09;
    return min(ring, hands);
}
float Star(vec2 p) {
    // Five points: the distance to the nearest of the star's ten edges, folded by symmetry.
    const float k = 0.6283185;  // a fifth of a half turn
    float a = atan(p.x, p.y);
    float sector = floor(a / (2.0 * k) + 0.5);
    vec2 q = Turn(p, -sector * 2.0 * k);
    q.x = abs(q.x);
    vec2 tip = vec2(0.0, 0.95), inner = vec2(0.95 * 0.42 * sin(k), 0.95 * 0.42 * cos(k));
    vec2 e = inner - tip;
    float side = (q.x - tip.x) * e.y - (q.y - tip.y) * e.x;
    float d = Segment(q, tip, inner);
    return side > 0.0 ? -d : d;
}
float Icon(int icon, vec2 p) {
    if (icon == 1) return Heart(p);
    if (icon == 2) return Bullet(p);
    if (icon == 3) return Lock(p);
    if (icon == 4) return Coin(p);
    if (icon == 5) return Tent(p);
    if (icon == 6) return Drone(p);
    if (icon == 7) return Skull(p);
    if (icon == 8) return Pistol(p);
    if (icon == 9) return Rifle(p);
    if (icon == 10) return PistolMagazine(p);
    if (icon == 11) return RifleMagazine(p);
    if (icon == 12) return DroneMagazine(p);
    if (icon == 13) return SoundOn(p);
    if (icon == 14) return SoundOff(p);
    if (icon == 15) return VibrateOn(p);
    if (icon == 16) return VibrateOff(p);
    if (icon == 17) return Arrow(p);
    if (icon == 18) return Clock(p);
    if (icon == 19) return Star(p);
    return RoundBox(p, vec2(1.0), 0.0);
}
void main() {
    int kind = int(v_params.x + 0.5);
    float coverage = 1.0;
    if (kind == 0) {
        float r = min(v_params.y, min(v_half.x, v_half.y));
        coverage = clamp(0.5 - RoundBox(v_local, v_half, r), 0.0, 1.0);
    } else if (kind == 1) {
        float r = min(v_params.y, min(v_half.x, v_half.y));
        float d = RoundBox(v_local, v_half, r);
        coverage = clamp(0.5 - d, 0.0, 1.0) * clamp(0.5 + d + v_params.z, 0.0, 1.0);
    } else if (kind == 2) {
        float s = max(min(v_half.x, v_half.y), 0.5);
        vec2 p = v_params.z != 0.0 ? Turn(v_local / s, v_params.z) : v_local / s;
        coverage = clamp(0.5 - Icon(int(v_params.w + 0.5), p) * s, 0.0, 1.0);
    } else if (kind == 3) {
        coverage = texture(u_atlas, v_uv).r;
    } else {
        vec2 q = v_local / v_half;
        coverage = smoothstep(0.45, 1.35, length(q));
    }
    float a = v_color.a * coverage;
    if (a <= 0.0) discard;
    o_color = vec4(v_color.rgb, a);
}
)";

}  // namespace

// Deletes the four GL objects made in Init, so the context must still be current; the Fonts object
// is borrowed and left alone.
UiRenderer::~UiRenderer() {
    glDeleteProgram(program_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &buffer_);
    glDeleteTextures(1, &whiteTexture_);
}

bool UiRenderer::Init(Fonts& fonts, std::string* error) {
    // Kept as a pointer, so the Fonts object must outlive the last text command.
    fonts_ = &fonts;
    program_ = gl::BuildProgram("ui", kUiVertex, kUiFragment, error);
    if (!program_) return false;
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &buffer_);
    // glVertexAttribPointer records whichever array buffer is bound at that moment, so the buffer
    // is bound before the attributes are described.
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    // The shader reads x and y, lx and ly and so on as packed groups, so the fields of each group
    // must stay side by side and in order within Vertex. Each location here must match its twin in
    // kUiVertex.
    const GLsizei stride = sizeof(Vertex);
    auto at = [](size_t offset) { return reinterpret_cast<void*>(offset); };
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, lx)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, hx)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, u)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, r)));
    glEnableVertexAttribArray(5);
    glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, kind)));
    glBindVertexArray(0);
    // Shapes sample nothing, but a bound texture keeps every driver quiet.
    const unsigned char white = 255;
    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &white);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The default minifying filter wants mipmaps, and without them the texture would count as
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return true;
}

// Starts a frame of the given size in pixels, which also fixes the height AddLabel measures from
// and the area AddPulse covers. Quads still waiting from an earlier frame are dropped undrawn.
void UiRenderer::Begin(int width, int height) {
    width_ = width;
    height_ = height;
    vertices_.clear();
    texture_ = whiteTexture_;
}

// Appends one rectangle whose corners carry everything the fragment shader needs, so quads of
// different kinds can share a batch. For min (10, 20) and max (110, 60), half is (50, 20) and the
// corner at (110, 60) gets local (50, 20). uvMin goes with the min corner, the bottom left of a
// glyph.
void UiRenderer::Quad(vec2 min, vec2 max, vec4 color, float kind, float radius, float thickness, float icon,
                      vec2 uvMin, vec2 uvMax) {
    vec2 half = (max - min) * 0.5f;
    // Written as negated tests so that NaN is dropped along with zero and negative sizes. A colour
    // with no alpha would show nothing, so it costs no vertices.
    if (!(half.x > 0) || !(half.y > 0) || !(color.w > 0)) return;
    auto corner = [&](float fx, float fy) {
        Vertex v{};
        v.x = fx ? max.x : min.x;
        v.y = fy ? max.y : min.y;
        v.lx = fx ? half.x : -half.x;
        v.ly = fy ? half.y : -half.y;
        v.hx = half.x;
        v.hy = half.y;
        v.u = fx ? uvMax.x : uvMin.x;
        v.v = fy ? uvMax.y : uvMin.y;
        v.r = color.x;
        v.g = color.y;
        v.b = color.z;
        v.a = color.w;
        v.kind = kind;
        v.radius = radius;
        v.thickness = thickness;
        v.icon = icon;
        return v;
    };
    Vertex a = corner(0, 0), b = corner(1, 0), c = corner(1, 1), d = corner(0, 1);
    vertices_.insert(vertices_.end(), {a, b, c, a, c, d});
}

// Flush draws with the texture_ of that moment, so waiting quads must go out before it changes.
// Shapes don't come through here, as they don't sample the atlas: panel, label, panel, label with
// one font texture takes two draws, the first panel and then the other three together.
void UiRenderer::UseTexture(unsigned texture) {
    if (texture == texture_) return;
    Flush();
    texture_ = texture;
}

void UiRenderer::Add(const UiDrawCommand& c) {
    vec2 min = c.min, max = c.min + c.size;
    switch (c.kind) {
        case UiDrawCommand::Kind::Rect:
            // In the shader a fill's coverage is 0.5 minus the signed distance to the edge, held
            // to 0 to 1: half a pixel inside is solid, the edge itself is half covered, and half a
            // pixel outside is clear.
            Quad(min, max, c.color, kFill);
            break;
        case UiDrawCommand::Kind::RoundedRect:
            // The shader caps the radius at the shorter half side, so a radius of 40 on a 100 by
            // 30 box becomes 15 and gives a pill.
            Quad(min, max, c.color, kFill, c.radius);
            break;
        case UiDrawCommand::Kind::Outline:
            // The line lies inside the rectangle: with thickness 2 the coverage is full 1 pixel in
            // from the edge and gone 3 pixels in. At thickness 0 the two ramps would give a
            // quarter coverage at best, so 0 or less becomes 1.
            Quad(min, max, c.color, kOutline, c.radius, c.thickness > 0 ? c.thickness : 1);
            break;
        // The shader scales by the shorter half side, so an icon in a 60 by 40 box fits the middle
        // 40 by 40. The angle is in radians and turns the icon counter-clockwise, but the quad
        // stays put, so parts swung outside it are cut off. An icon number the shader doesn't list
        // comes out as a plain square.
        case UiDrawCommand::Kind::Icon:
            // An icon has no outline, so the thickness slot carries its angle.
            Quad(min, max, c.color, kIcon, 0, c.angle, static_cast<float>(c.icon));
            break;
        case UiDrawCommand::Kind::Vignette:
            // Coverage grows with the distance from the centre, measured in half sizes: clear up
            // to 0.45, about 0.66 at the middle of a side and full in the corners.
            Quad(min, max, c.color, kPulse);
            break;
        case UiDrawCommand::Kind::Text: {
            std::vector<GlyphQuad> glyphs;
            unsigned texture = fonts_->Layout(c.text, c.fontSize, c.bold, c.min, c.size, c.alignment, glyphs);
            // Leaving before UseTexture keeps a text without glyphs from splitting the batch.
            if (!texture || glyphs.empty()) break;
            UseTexture(texture);
            for (const GlyphQuad& g : glyphs) Quad(g.min, g.max, c.color, kText, 0, 0, 0, g.uvMin, g.uvMax);
            break;
        }
    }
}

// Rewrites a GUI label, whose rectangle is measured from the top, as a text command measured from
// the bottom, and sends it through Add. Fields not set here keep the command's defaults.
void UiRenderer::AddLabel(const GuiLabel& label) {
    UiDrawCommand c;
    c.kind = UiDrawCommand::Kind::Text;
    // On a target 600 high, a label at y 10 with height 30 has its top at 590 and its min.y at
    // 560.
    c.min = {label.rect.x, static_cast<float>(height_) - label.rect.y - label.rect.height};
    c.size = {label.rect.width, label.rect.height};
    c.color = label.style.textColor;
    c.text = label.text;
    c.fontSize = static_cast<float>(label.style.fontSize);
    c.alignment = label.style.alignment;
    Add(c);
}

// Lays the vignette shape over the whole target, above everything added so far. The colour's alpha
// sets its strength, and 0 adds nothing.
void UiRenderer::AddPulse(vec4 color) {
    Quad({0, 0}, {static_cast<float>(width_), static_cast<float>(height_)}, color, kPulse);
}

// Draws and empties the waiting batch; with nothing waiting it touches no GL state. Otherwise
// depth testing, culling and blending are off on return and the batch's texture stays bound to
// unit 0.
void UiRenderer::Flush() {
    if (vertices_.empty()) return;
    glUseProgram(program_);
    glUniform2f(glGetUniformLocation(program_, "u_target"), static_cast<float>(width_),
                static_cast<float>(height_));
    glUniform1i(glGetUniformLocation(program_, "u_atlas"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    // capacity_ counts vertices, not bytes. It at least doubles when outgrown, so a growing UI
    // reallocates rarely: from 600, a need of 606 gives 1200 and a need of 3000 gives 3000.
    if (vertices_.size() > capacity_) {
        capacity_ = std::max(vertices_.size(), capacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_ * sizeof(Vertex)), nullptr,
                     GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
                    vertices_.data());
    // The shader puts every vertex at depth 0, so a depth test would let the scene hide the UI.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Colour is blended by its alpha, but the target's alpha adds up as coverage: 0.5 over 0.5
    // gives 0.75, where using the colour factors for alpha would give 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size()));
    gl::CountDraw();
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    vertices_.clear();
}

// Sends out the quads added since the last texture change. Without this call they would stay in
// memory and the next Begin would drop them.
void UiRenderer::End() {
    Flush();
}

}  // namespace camp
