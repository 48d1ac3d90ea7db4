// The 3D part of a frame: the mesh renderers each view sees, in one instanced batch per shape (so draw
// calls do not grow with the number of zombies), lit by the scene's directional light with a shadow map,
// and the particle billboards on top. What lies outside a view, and hidden models, cost it nothing: the
// scene's mesh index answers which meshes a view's volume touches.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/Math.h"
#include "platform/render/Meshes.h"
#include "platform/render/Surfaces.h"
#include "platform/scene/MeshIndex.h"
#include "platform/ui/RenderLists.h"

namespace camp {

class Scene;

struct ViewProjection {
    glm::mat4 view{1};
    glm::mat4 projection{1};
};

class SceneRenderer {
public:
    SceneRenderer() = default;
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Needs a current GL context.
    bool Init(std::string* error);
    // Once per frame: brings the scene's mesh index up to date and finds the light and the air. The scene
    // must stay until the frame's last draw.
    void Collect(Scene& scene);
    // Once per frame after Collect: the shadow map around what `focus` sees, from the casters inside the
    // light's volume over it (which reaches toward the light past the view, for tall things outside it).
    void RenderShadows(const ViewProjection& focus);
    // Into the bound framebuffer and viewport, which the caller has cleared: the meshes whose boxes touch
    // the view's volume, on the layers set in `layerMask` (a camera's culling mask). The main view fades
    // into the atmosphere's fog and shows the ground's detail; other views (the map) draw plain.
    void DrawMeshes(const ViewProjection& vp, bool mainView = false, int layerMask = -1);
    void DrawBillboards(const std::vector<Billboard>& billboards, const ViewProjection& vp);

    // Of this frame so far: meshes drawn by some view (each once; a group's parts each count), the entries
    // in the scene's index (active and enabled, seen or not; a group counts once), and the casters drawn
    // into the shadow map.
    int meshCount() const { return meshCount_; }
    int shownCount() const { return shownCount_; }
    int casterCount() const { return casterCount_; }
    // The scene's sky and fog, found by Collect.
    const AirSettings& air() const { return air_; }
    int shadowMapSize = 2048;
    float shadowDistance = 45;  // metres of the view that cast and receive shadows

private:
    struct Instance {
        float model[16];
        float normal[9];
        float color[4];
        float emission;
        float stretch;  // capsules: how far each cap moves out, in unit-mesh lengths
        float pattern;  // MeshPattern
    };
    // One shape's instances of one pass, uploaded in this order: casters, the other opaque, see-through,
    // additive.
    struct Batch {
        unsigned vao = 0, vertexBuffer = 0, indexBuffer = 0, instanceBuffer = 0;
        int indexCount = 0;
        size_t capacity = 0;  // instances the buffer holds
        size_t used = 0;      // ... taken by this frame's passes so far
        size_t first = 0;     // where this pass's instances start
        std::vector<Instance> casters, opaque, translucent, additive;
    };
    void PointInstances(Batch& b, size_t firstInstance);
    // The meshes of the index inside `view` into the batches, uploaded after the frame's earlier passes.
    void Gather(const glm::mat4& viewProjection, int layerMask, bool castersOnly);
    void Draw(Batch& b, size_t from, size_t count);

    std::array<Batch, kMeshShapeCount> batches_{};
    unsigned meshProgram_ = 0, shadowProgram_ = 0, billboardProgram_ = 0;
    unsigned shadowFramebuffer_ = 0, shadowTexture_ = 0;
    unsigned billboardVao_ = 0, billboardQuad_ = 0, billboardInstances_ = 0;
    size_t billboardCapacity_ = 0;
    Scene* scene_ = nullptr;
    std::vector<const MeshIndex::Entry*> inView_;
    std::vector<glm::mat4> frames_;  // a mesh group's joints in the world, while its parts are gathered
    std::uint32_t frame_ = 0;
    int meshCount_ = 0, shownCount_ = 0, casterCount_ = 0;
    // The light of this frame.
    vec3 toLight_{0, 1, 0};
    vec3 lightColor_{1, 1, 1};
    vec3 ambient_{0.4f, 0.4f, 0.4f};
    bool shadowsOn_ = false;
    AirSettings air_;
    glm::mat4 lightViewProjection_{1};
};

}  // namespace camp
