#include "platform/render/Meshes.h"

#include <cmath>

namespace camp {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kSegments = 20;  // around
constexpr int kRings = 12;     // pole to pole on a sphere

std::uint32_t Add(MeshData& m, vec3 p, vec3 n, float capEnd = 0) {
    m.vertices.push_back({p, n, capEnd});
    return static_cast<std::uint32_t>(m.vertices.size() - 1);
}

// Adds a triangle facing `outward`, whatever order the corners came in: generators then never get the
// winding wrong.
void Tri(MeshData& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, vec3 outward) {
    // Judged with the capsule caps pulled apart, as the shader draws them: the capsule's side band joins
    // two rows that coincide in the unstretched mesh.
    auto at = [&](std::uint32_t i) { return m.vertices[i].position + vec3(0, m.vertices[i].capEnd, 0); };
    vec3 pa = at(a), pb = at(b), pc = at(c);
    vec3 n = glm::cross(pb - pa, pc - pa);
    if (glm::dot(n, n) < 1e-14f) return;  // a sliver at a pole
    if (glm::dot(n, outward) < 0) std::swap(b, c);
    m.indices.insert(m.indices.end(), {a, b, c});
}

void Quad(MeshData& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, vec3 outward) {
    Tri(m, a, b, c, outward);
    Tri(m, a, c, d, outward);
}

MeshData Box() {
    MeshData m;
    const vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {-1.0f, 1.0f}) {
            vec3 n = axes[axis] * sign;
            vec3 u = axes[(axis + 1) % 3] * 0.5f, v = axes[(axis + 2) % 3] * 0.5f;
            vec3 c = n * 0.5f;
            auto a = Add(m, c - u - v, n), b = Add(m, c + u - v, n), cc = Add(m, c + u + v, n),
                 d = Add(m, c - u + v, n);
            Quad(m, a, b, cc, d, n);
        }
    }
    return m;
}

MeshData Plane() {
    MeshData m;
    vec3 n{0, 1, 0};
    auto a = Add(m, {-0.5f, 0, -0.5f}, n), b = Add(m, {0.5f, 0, -0.5f}, n), c = Add(m, {0.5f, 0, 0.5f}, n),
         d = Add(m, {-0.5f, 0, 0.5f}, n);
    Quad(m, a, b, c, d, n);
    return m;
}

vec3 Ring(int i, float radius, float y) {
    float a = 2 * kPi * static_cast<float>(i) / kSegments;
    return {std::cos(a) * radius, y, std::sin(a) * radius};
}

// A flat disc at height y facing up or down.
void Cap(MeshData& m, float y, float facing) {
    vec3 n{0, facing, 0};
    auto centre = Add(m, {0, y, 0}, n);
    std::uint32_t first = static_cast<std::uint32_t>(m.vertices.size());
    for (int i = 0; i <= kSegments; ++i) Add(m, Ring(i, 0.5f, y), n);
    for (int i = 0; i < kSegments; ++i) Tri(m, centre, first + i, first + i + 1, n);
}

// Latitude rings of a sphere of radius 0.5 from `ringFrom` to `ringTo` (0 = top pole, kRings = bottom),
// each vertex tagged with the cap it belongs to.
void SphereBand(MeshData& m, int ringFrom, int ringTo, float capEnd) {
    std::uint32_t first = static_cast<std::uint32_t>(m.vertices.size());
    for (int r = ringFrom; r <= ringTo; ++r) {
        float phi = kPi * static_cast<float>(r) / kRings;
        for (int i = 0; i <= kSegments; ++i) {
            float a = 2 * kPi * static_cast<float>(i) / kSegments;
            vec3 n{std::sin(phi) * std::cos(a), std::cos(phi), std::sin(phi) * std::sin(a)};
            Add(m, n * 0.5f, n, capEnd);
        }
    }
    const std::uint32_t row = kSegments + 1;
    for (int r = 0; r < ringTo - ringFrom; ++r)
        for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(kSegments); ++i) {
            std::uint32_t a = first + r * row + i, b = a + 1, c = a + row + 1, d = a + row;
            vec3 out = m.vertices[a].normal + m.vertices[c].normal;
            Quad(m, a, b, c, d, out);
        }
}

MeshData Sphere() {
    MeshData m;
    SphereBand(m, 0, kRings, 0);
    return m;
}

MeshData Capsule() {
    MeshData m;
    // Two half spheres; the equator appears in both, so the band between them is the stretched side.
    SphereBand(m, 0, kRings / 2, 1);
    std::uint32_t lower = static_cast<std::uint32_t>(m.vertices.size());
    SphereBand(m, kRings / 2, kRings, -1);
    std::uint32_t upper = lower - (kSegments + 1);  // the upper cap's equator row
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(kSegments); ++i) {
        vec3 out = m.vertices[upper + i].normal;
        Quad(m, upper + i, upper + i + 1, lower + i + 1, lower + i, out);
    }
    return m;
}

MeshData Cylinder() {
    MeshData m;
    std::uint32_t first = static_cast<std::uint32_t>(m.vertices.size());
    for (int i = 0; i <= kSegments; ++i) {
        vec3 n = Ring(i, 1, 0);
        Add(m, Ring(i, 0.5f, 0.5f), n);
        Add(m, Ring(i, 0.5f, -0.5f), n);
    }
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(kSegments); ++i) {
        std::uint32_t a = first + 2 * i;
        Quad(m, a, a + 2, a + 3, a + 1, m.vertices[a].normal + m.vertices[a + 2].normal);
    }
    Cap(m, 0.5f, 1);
    Cap(m, -0.5f, -1);
    return m;
}

MeshData Cone() {
    MeshData m;
    // Side normals lean up by the slope: radius 0.5 over height 1.
    const float slope = 0.5f;
    for (int i = 0; i < kSegments; ++i) {
        vec3 n0 = glm::normalize(Ring(i, 1, slope)), n1 = glm::normalize(Ring(i + 1, 1, slope));
        vec3 mid = glm::normalize(n0 + n1);
        auto a = Add(m, Ring(i, 0.5f, -0.5f), n0), b = Add(m, Ring(i + 1, 0.5f, -0.5f), n1),
             apex = Add(m, {0, 0.5f, 0}, mid);
        Tri(m, a, b, apex, mid);
    }
    Cap(m, -0.5f, -1);
    return m;
}

}  // namespace

MeshData BuildShapeMesh(MeshShape shape) {
    switch (shape) {
        case MeshShape::Box:
            return Box();
        case MeshShape::Capsule:
            return Capsule();
        case MeshShape::Cylinder:
            return Cylinder();
        case MeshShape::Cone:
            return Cone();
        case MeshShape::Sphere:
            return Sphere();
        case MeshShape::Plane:
            return Plane();
    }
    return Box();
}

}  // namespace camp
