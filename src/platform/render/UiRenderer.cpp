#include "platform/render/UiRenderer.h"

#include <algorithm>
#include <cstddef>

#include "platform/render/Font.h"
#include "platform/render/Gl.h"

namespace camp {

namespace {

// Kinds the fragment shader tells apart.
constexpr float kFill = 0, kOutline = 1, kIcon = 2, kText = 3, kPulse = 4;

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
float Icon(int icon, vec2 p) {
    if (icon == 1) return Heart(p);
    if (icon == 2) return Bullet(p);
    if (icon == 3) return Lock(p);
    if (icon == 4) return Coin(p);
    if (icon == 5) return Tent(p);
    if (icon == 6) return Drone(p);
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
        coverage = clamp(0.5 - Icon(int(v_params.w + 0.5), v_local / s) * s, 0.0, 1.0);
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

UiRenderer::~UiRenderer() {
    glDeleteProgram(program_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &buffer_);
    glDeleteTextures(1, &whiteTexture_);
}

bool UiRenderer::Init(Fonts& fonts, std::string* error) {
    fonts_ = &fonts;
    program_ = gl::BuildProgram("ui", kUiVertex, kUiFragment, error);
    if (!program_) return false;
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &buffer_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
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
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return true;
}

void UiRenderer::Begin(int width, int height) {
    width_ = width;
    height_ = height;
    vertices_.clear();
    texture_ = whiteTexture_;
}

void UiRenderer::Quad(vec2 min, vec2 max, vec4 color, float kind, float radius, float thickness, float icon,
                      vec2 uvMin, vec2 uvMax) {
    vec2 half = (max - min) * 0.5f;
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

void UiRenderer::UseTexture(unsigned texture) {
    if (texture == texture_) return;
    Flush();
    texture_ = texture;
}

void UiRenderer::Add(const UiDrawCommand& c) {
    vec2 min = c.min, max = c.min + c.size;
    switch (c.kind) {
        case UiDrawCommand::Kind::Rect:
            Quad(min, max, c.color, kFill);
            break;
        case UiDrawCommand::Kind::RoundedRect:
            Quad(min, max, c.color, kFill, c.radius);
            break;
        case UiDrawCommand::Kind::Outline:
            Quad(min, max, c.color, kOutline, c.radius, c.thickness > 0 ? c.thickness : 1);
            break;
        case UiDrawCommand::Kind::Icon:
            Quad(min, max, c.color, kIcon, 0, 0, static_cast<float>(c.icon));
            break;
        case UiDrawCommand::Kind::Text: {
            std::vector<GlyphQuad> glyphs;
            unsigned texture = fonts_->Layout(c.text, c.fontSize, c.bold, c.min, c.size, c.alignment, glyphs);
            if (!texture || glyphs.empty()) break;
            UseTexture(texture);
            for (const GlyphQuad& g : glyphs) Quad(g.min, g.max, c.color, kText, 0, 0, 0, g.uvMin, g.uvMax);
            break;
        }
    }
}

void UiRenderer::AddLabel(const GuiLabel& label) {
    UiDrawCommand c;
    c.kind = UiDrawCommand::Kind::Text;
    c.min = {label.rect.x, static_cast<float>(height_) - label.rect.y - label.rect.height};
    c.size = {label.rect.width, label.rect.height};
    c.color = label.style.textColor;
    c.text = label.text;
    c.fontSize = static_cast<float>(label.style.fontSize);
    c.alignment = label.style.alignment;
    Add(c);
}

void UiRenderer::AddPulse(vec4 color) {
    Quad({0, 0}, {static_cast<float>(width_), static_cast<float>(height_)}, color, kPulse);
}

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
    if (vertices_.size() > capacity_) {
        capacity_ = std::max(vertices_.size(), capacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_ * sizeof(Vertex)), nullptr,
                     GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
                    vertices_.data());
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size()));
    gl::CountDraw();
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    vertices_.clear();
}

void UiRenderer::End() {
    Flush();
}

}  // namespace camp
