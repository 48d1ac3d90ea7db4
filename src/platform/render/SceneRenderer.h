// The 3D part of a frame: every active mesh renderer in one instanced batch per shape (so draw calls do
// not grow with the number of zombies), lit by the scene's directional light with a shadow map, and the
// particle billboards on top.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/Math.h"
#include "platform/RenderLists.h"
#include "platform/render/Meshes.h"
#include "platform/render/Surfaces.h"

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
    // Once per frame: gathers the meshes into batches and uploads them, finds the light.
    void Collect(Scene& scene);
    // Once per frame after Collect: the shadow map around what `focus` sees.
    void RenderShadows(const ViewProjection& focus);
    // Into the bound framebuffer and viewport, which the caller has cleared. The main view fades into the
    // atmosphere's fog and shows the ground's detail; other views (the map) draw plain. Only objects on the
    // layers set in `layerMask` (a camera's culling mask) are drawn.
    void DrawMeshes(const ViewProjection& vp, bool mainView = false, int layerMask = -1);
    void DrawBillboards(const std::vector<Billboard>& billboards, const ViewProjection& vp);

    int meshCount() const { return meshCount_; }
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
        int layer;      // the object's layer, for cameras that draw only some
    };
    struct Batch {
        unsigned vao = 0, vertexBuffer = 0, indexBuffer = 0, instanceBuffer = 0;
        int indexCount = 0;
        size_t capacity = 0;
        std::vector<Instance> casters, opaque, translucent;  // uploaded in this order
        unsigned layers = 0;                                 // bit n: some instance is on layer n
    };
    void PointInstances(Batch& b, size_t firstInstance);
    void DrawBatches(bool shadowPass, int layerMask = -1);
    // Layer culling: each part of a batch is kept sorted by layer, so a camera that leaves out a layer
    // still draws the rest of a part in one call per run of layers it keeps.
    static void SortByLayer(Batch& b);
    static const Instance& InstanceAt(const Batch& b, size_t i);
    void DrawLayerRuns(Batch& b, size_t from, size_t to, int layerMask);

    std::array<Batch, kMeshShapeCount> batches_{};
    unsigned meshProgram_ = 0, shadowProgram_ = 0, billboardProgram_ = 0;
    unsigned shadowFramebuffer_ = 0, shadowTexture_ = 0;
    unsigned billboardVao_ = 0, billboardQuad_ = 0, billboardInstances_ = 0;
    size_t billboardCapacity_ = 0;
    int meshCount_ = 0;
    // The light of this frame.
    vec3 toLight_{0, 1, 0};
    vec3 lightColor_{1, 1, 1};
    vec3 ambient_{0.4f, 0.4f, 0.4f};
    bool shadowsOn_ = false;
    AirSettings air_;
    glm::mat4 lightViewProjection_{1};
};

}  // namespace camp
