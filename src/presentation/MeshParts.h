// Parts of procedural models made in code: a child object with one shape of a given size and colour.
#pragma once

#include "platform/scene/MeshRenderer.h"

namespace camp {

class Scene;
class Transform;
class GameObject;

// Null, and nothing made, for a colour of zero alpha (a part the level leaves out).
GameObject* AddMeshPart(Scene& scene, const char* name, Transform& parent, MeshShape shape, vec3 center,
                        vec3 size, vec4 color, float emission = 0);

}  // namespace camp
