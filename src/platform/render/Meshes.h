// The procedural shapes every scene object is drawn with, built once and unit-sized: a box and a plane of
// side 1, a sphere, cylinder, cone and capsule of diameter 1 and height 1, all centred on the origin.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math/Math.h"
#include "platform/scene/MeshRenderer.h"

namespace camp {

struct MeshVertex {
    vec3 position;
    vec3 normal;
    // Capsules only: -1 for the lower cap, +1 for the upper one. The shader pushes the caps apart by the
    // instance's stretch, so one mesh serves every height without squashing the round ends.
    float capEnd = 0;
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;  // triangles whose corners turn so that their cross product faces out
};

constexpr int kMeshShapeCount = 6;
MeshData BuildShapeMesh(MeshShape shape);

}  // namespace camp
