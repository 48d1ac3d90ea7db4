/*
 * Draws a scene's meshes by instancing: each shape has one fixed mesh and a streamed buffer that
 * the frame's passes fill one after another. After Init, Collect opens a frame by rewinding those
 * buffers and reading light and air; RenderShadows then fits a light projection to the main view
 * and draws the casters' depth, and DrawMeshes shades the scene once per camera. Both cull and
 * upload through Gather, so their draws must be issued before the next Gather replaces the lists.
 * Billboards use a buffer of their own and come after the meshes, whose depth they test against.
 */
#include "platform/render/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/animation/Effects.h"
#include "platform/render/Gl.h"
#include "platform/render/Surfaces.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/MeshGroup.h"
#include "platform/scene/MeshRenderer.h"
#include "platform/scene/Scene.h"

namespace camp {

namespace {

// Attributes 3 to 11 come once per instance and must match what PointInstances sets up. The
// stretch is added before the model matrix, so it counts in mesh units: 0.5 moves the capsule's
// ends from ±0.5 to ±1, making it 2 high. v_local is scaled by the lengths of the matrix columns,
// so a box scaled by 4 runs from -2 to 2.
const char* kMeshVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in float a_capEnd;
layout(location = 3) in vec4 i_model0;
layout(location = 4) in vec4 i_model1;
layout(location = 5) in vec4 i_model2;
layout(location = 6) in vec4 i_model3;
layout(location = 7) in vec3 i_normal0;
layout(location = 8) in vec3 i_normal1;
layout(location = 9) in vec3 i_normal2;
layout(location = 10) in vec4 i_color;
layout(location = 11) in vec3 i_extra;  // emission, capsule stretch, surface pattern
uniform mat4 u_viewProjection;
uniform mat4 u_lightViewProjection;
out vec3 v_normal;
out vec4 v_color;
out float v_emission;
out vec4 v_lightPosition;
out vec3 v_world;
out vec3 v_local;
out vec3 v_halfSize;
flat out float v_pattern;
void main() {
    mat4 model = mat4(i_model0, i_model1, i_model2, i_model3);
    vec3 p = a_position + vec3(0.0, a_capEnd * i_extra.y, 0.0);
    vec4 world = model * vec4(p, 1.0);
    v_normal = mat3(i_normal0, i_normal1, i_normal2) * a_normal;
    v_color = i_color;
    v_emission = i_extra.x;
    v_lightPosition = u_lightViewProjection * world;
    // Patterns measure in metres across the shape, whatever its size.
    vec3 scale = vec3(length(i_model0.xyz), length(i_model1.xyz), length(i_model2.xyz));
    v_world = world.xyz;
    v_local = p * scale;
    v_halfSize = 0.5 * scale;
    v_pattern = i_extra.z;
    gl_Position = u_viewProjection * world;
}
)";

// Init puts SurfaceGlsl() in front of this text. Points outside the shadow map's square, or beyond
// its far end, count as lit; inside, four samples 0.75 texel off centre are averaged, each moved
// 0.0015 towards the light so that a surface does not shade itself. The ambient factor is 1 for a
// normal pointing up, 0.8 sideways and 0.6 down. Emission blends from the lit colour to the plain
// surface colour, and 1 ignores the light altogether.
const char* kMeshFragment = R"(
in vec3 v_normal;
in vec4 v_color;
in float v_emission;
in vec4 v_lightPosition;
in vec3 v_world;
in vec3 v_local;
in vec3 v_halfSize;
flat in float v_pattern;
uniform vec3 u_toLight;
uniform vec3 u_lightColor;
uniform vec3 u_ambient;
uniform sampler2DShadow u_shadowMap;
uniform float u_shadowsOn;
uniform float u_texel;
layout(location = 0) out vec4 o_color;
float Sample(vec3 p, vec2 offset) {
    return texture(u_shadowMap, vec3(p.xy + offset * u_texel, p.z - 0.0015));
}
float Unshadowed() {
    if (u_shadowsOn < 0.5) return 1.0;
    vec3 p = v_lightPosition.xyz / v_lightPosition.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    return 0.25 * (Sample(p, vec2(-0.75, -0.75)) + Sample(p, vec2(0.75, -0.75)) +
                   Sample(p, vec2(-0.75, 0.75)) + Sample(p, vec2(0.75, 0.75)));
}
void main() {
    vec3 n = normalize(v_normal);
    vec4 surface = Surface(v_color, v_pattern, v_world, v_local, v_halfSize, n);
    if (surface.a <= 0.003) discard;
    float diffuse = max(dot(n, u_toLight), 0.0);
    float light = diffuse > 0.0 ? diffuse * Unshadowed() : 0.0;
    // A little more ambient from the sky than from the ground reads as depth on flat-coloured shapes.
    vec3 ambient = u_ambient * (0.8 + 0.2 * n.y);
    vec3 lit = surface.rgb * (ambient + u_lightColor * light);
    o_color = vec4(Haze(mix(lit, surface.rgb, clamp(v_emission, 0.0, 1.0)), v_world), surface.a);
}
)";

// Uses the mesh shader's attribute locations, so the same vertex arrays serve both programs. Model
// and stretch must be applied just as there, or shadows would part from their shapes.
const char* kShadowVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 2) in float a_capEnd;
layout(location = 3) in vec4 i_model0;
layout(location = 4) in vec4 i_model1;
layout(location = 5) in vec4 i_model2;
layout(location = 6) in vec4 i_model3;
layout(location = 11) in vec3 i_extra;
uniform mat4 u_viewProjection;
void main() {
    mat4 model = mat4(i_model0, i_model1, i_model2, i_model3);
    gl_Position = u_viewProjection * model * vec4(a_position + vec3(0.0, a_capEnd * i_extra.y, 0.0), 1.0);
}
)";

// The colour goes nowhere, as the shadow framebuffer has its draw buffer off; only the depth is
// kept.
const char* kShadowFragment = R"(
layout(location = 0) out vec4 o_color;
void main() { o_color = vec4(1.0); }
)";

// Corners run from -0.5 to 0.5 along the camera's own axes, so the quad faces the view and the
// size is its full width. v_corner is doubled, which puts length 1 at the middle of each side.
const char* kBillboardVertex = R"(
layout(location = 0) in vec2 a_corner;
layout(location = 1) in vec4 i_positionSize;
layout(location = 2) in vec4 i_color;
uniform mat4 u_viewProjection;
uniform vec3 u_right;
uniform vec3 u_up;
out vec2 v_corner;
out vec4 v_color;
void main() {
    vec3 world = i_positionSize.xyz + (u_right * a_corner.x + u_up * a_corner.y) * i_positionSize.w;
    v_corner = a_corner * 2.0;
    v_color = i_color;
    gl_Position = u_viewProjection * vec4(world, 1.0);
}
)";

// A soft round dot: full alpha out to 0.55 of the radius, half at 0.775, nothing from 1 on, where
// the quad's corners are discarded.
const char* kBillboardFragment = R"(
in vec2 v_corner;
in vec4 v_color;
layout(location = 0) out vec4 o_color;
void main() {
    float r = length(v_corner);
    float a = v_color.a * (1.0 - smoothstep(0.55, 1.0, r));
    if (a <= 0.0) discard;
    o_color = vec4(v_color.rgb, a);
}
)";

// glUniform writes to the program in use, so `program` must be bound first. A name the linked
// program lacks gives location -1, which GL ignores.
void SetMat4(GLuint program, const char* name, const glm::mat4& m) {
    glUniformMatrix4fv(glGetUniformLocation(program, name), 1, GL_FALSE, glm::value_ptr(m));
}
void SetVec3(GLuint program, const char* name, vec3 v) {
    glUniform3f(glGetUniformLocation(program, name), v.x, v.y, v.z);
}

}  // namespace

// Needs the GL context to be current. GL ignores the name 0, which shadowFramebuffer_ holds when
// the shadow map could not be set up.
SceneRenderer::~SceneRenderer() {
    for (Batch& b : batches_) {
        glDeleteVertexArrays(1, &b.vao);
        GLuint buffers[3] = {b.vertexBuffer, b.indexBuffer, b.instanceBuffer};
        glDeleteBuffers(3, buffers);
    }
    glDeleteVertexArrays(1, &billboardVao_);
    GLuint buffers[2] = {billboardQuad_, billboardInstances_};
    glDeleteBuffers(2, buffers);
    glDeleteFramebuffers(1, &shadowFramebuffer_);
    glDeleteTextures(1, &shadowTexture_);
    glDeleteProgram(meshProgram_);
    glDeleteProgram(shadowProgram_);
    glDeleteProgram(billboardProgram_);
}

// Fails only when a program does not build; a shadow framebuffer that cannot be used just turns
// shadows off.
bool SceneRenderer::Init(std::string* error) {
    meshProgram_ = gl::BuildProgram("mesh", kMeshVertex, SurfaceGlsl() + kMeshFragment, error);
    shadowProgram_ = gl::BuildProgram("shadow", kShadowVertex, kShadowFragment, error);
    billboardProgram_ = gl::BuildProgram("billboard", kBillboardVertex, kBillboardFragment, error);
    if (!meshProgram_ || !shadowProgram_ || !billboardProgram_) return false;

    for (int s = 0; s < kMeshShapeCount; ++s) {
        // The shape's enum value is its place in batches_; Gather files instances by the same
        // number.
        Batch& b = batches_[s];
        MeshData mesh = BuildShapeMesh(static_cast<MeshShape>(s));
        b.indexCount = static_cast<int>(mesh.indices.size());
        glGenVertexArrays(1, &b.vao);
        glBindVertexArray(b.vao);
        glGenBuffers(1, &b.vertexBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, b.vertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(MeshVertex)),
                     mesh.vertices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<void*>(offsetof(MeshVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<void*>(offsetof(MeshVertex, capEnd)));
        // The index buffer binding is stored in the vertex array, so it must be made while b.vao
        // is bound; Draw binds no index buffer of its own.
        glGenBuffers(1, &b.indexBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.indexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
                     mesh.indices.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &b.instanceBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, b.instanceBuffer);
        // A divisor of 1 advances these once per instance instead of once per vertex. The buffer
        // has no storage yet; Gather allocates it when there is something to draw.
        for (GLuint a = 3; a <= 11; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
        PointInstances(b, 0);
    }
    glBindVertexArray(0);

    // Billboards: one quad, one instance per particle.
    glGenVertexArrays(1, &billboardVao_);
    glBindVertexArray(billboardVao_);
    // Two triangles with the shared corners repeated, so six vertices do without an index buffer.
    const float quad[12] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
    glGenBuffers(1, &billboardQuad_);
    glBindBuffer(GL_ARRAY_BUFFER, billboardQuad_);
    glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glGenBuffers(1, &billboardInstances_);
    glBindBuffer(GL_ARRAY_BUFFER, billboardInstances_);
    glEnableVertexAttribArray(1);
    // Eight floats per particle, position, size, then colour, in the order DrawBillboards packs
    // them.
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                          reinterpret_cast<void*>(4 * sizeof(float)));
    glVertexAttribDivisor(2, 1);
    glBindVertexArray(0);

    // Shadow map: a depth texture compared in the shader, filtered for soft edges.
    glGenTextures(1, &shadowTexture_);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowMapSize, shadowMapSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    // The default minifying filter wants mipmaps, and without them this texture would count as
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Sampling now compares: it gives 1 where the tested depth is no greater than the stored one,
    // that is, where nothing lies nearer the light.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &shadowFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
    // There is no colour attachment, so drawing and reading colour are switched off; otherwise
    // desktop GL may call the framebuffer incomplete.
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        // Not worth failing the frame for: the scene draws unshadowed.
        glDeleteFramebuffers(1, &shadowFramebuffer_);
        // Collect checks for this 0 and keeps shadows off.
        shadowFramebuffer_ = 0;
    }
    return true;
}

// Attribute pointers are stored in the bound vertex array, so the batch's own must be bound before
// this is called.
void SceneRenderer::PointInstances(Batch& b, size_t firstInstance) {
    // GL 3.3 and ES 3.0 have no base instance, so a later range is reached by moving the pointers.
    glBindBuffer(GL_ARRAY_BUFFER, b.instanceBuffer);
    const GLsizei stride = sizeof(Instance);
    const size_t base = firstInstance * sizeof(Instance);
    // With a buffer bound, GL takes the pointer argument as a byte offset into it.
    auto at = [&](size_t offset) { return reinterpret_cast<void*>(base + offset); };
    // A matrix is fed as separate columns: the model's four start 16 bytes apart, the normal
    // matrix's three 12 bytes apart.
    for (GLuint c = 0; c < 4; ++c)
        glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, model) + c * 16));
    for (GLuint c = 0; c < 3; ++c)
        glVertexAttribPointer(7 + c, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, normal) + c * 12));
    glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, color)));
    // Reads three floats from `emission` on, so emission, stretch and pattern must stay next to
    // each other in that order in Instance.
    glVertexAttribPointer(11, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, emission)));
}

// Must run once per frame before the other passes. The scene is kept by pointer and has to live
// until the frame's last DrawMeshes.
void SceneRenderer::Collect(Scene& scene) {
    scene_ = &scene;
    scene.meshes().Refresh();
    // The frame's number lets Gather count a mesh once however many cameras see it.
    ++frame_;
    meshCount_ = casterCount_ = 0;
    shownCount_ = static_cast<int>(scene.meshes().shown());
    // Filling starts again at the front of each buffer, while the capacity reached so far is kept.
    for (Batch& b : batches_) b.used = b.first = 0;

    air_ = AirOf(scene.FindObjectOfType<Atmosphere>());
    DirectionalLight* light = scene.FindObjectOfType<DirectionalLight>();
    if (light && light->enabled()) {
        // Turned round to point at the light, as the shader takes its dot product with the normal.
        toLight_ = -glm::normalize(light->transform().forward());
        lightColor_ = vec3(light->color) * light->intensity;
        ambient_ = vec3(light->ambient);
        shadowsOn_ = light->shadows && shadowFramebuffer_ != 0;
    } else {
        // No light authored: a plain light from above and behind keeps shapes readable.
        toLight_ = glm::normalize(vec3(-0.3f, 1, -0.4f));
        lightColor_ = vec3(0.6f);
        ambient_ = vec3(0.55f);
        shadowsOn_ = false;
    }
}

// Finds what the given view can see, sorts it by shape and pass, and uploads it. With
// `castersOnly` just the solid shadow casters are kept. The lists are replaced on each call.
void SceneRenderer::Gather(const glm::mat4& viewProjection, int layerMask, bool castersOnly) {
    for (Batch& b : batches_) {
        b.casters.clear();
        b.opaque.clear();
        b.translucent.clear();
        b.additive.clear();
    }
    inView_.clear();
    if (scene_) scene_->meshes().Query(Frustum::FromMatrix(viewProjection), layerMask, inView_);
    // Into its shape's batch, in the list of its pass; false if this pass leaves it out.
    auto add = [&](MeshShape shape, const Instance& in, float alpha, BlendMode blend, bool castShadows) {
        auto s = static_cast<size_t>(shape);
        // Alpha 0 or less draws nothing and is dropped here.
        if (alpha <= 0 || s >= batches_.size()) return false;
        // Additive wins whatever the alpha. Otherwise 0.5 goes to the translucent list, and 1 to
        // the casters or the opaque list, depending on castShadows.
        bool additive = blend == BlendMode::Additive;
        bool translucent = alpha < 0.999f;
        if (castersOnly && (translucent || additive || !castShadows)) return false;
        Batch& b = batches_[s];
        if (additive)
            b.additive.push_back(in);
        else if (translucent)
            b.translucent.push_back(in);
        else if (castShadows)
            b.casters.push_back(in);
        else
            b.opaque.push_back(in);
        return true;
    };
    // A hit flash mixes its colour into the model's for a moment.
    auto flashed = [](vec4 color, vec4 flash) {
        // The flash's w is its share of the mix, capped at 1: at 0.25 the colour moves a quarter
        // of the way. Alpha stays the model's, so a flash never shifts a mesh to another pass.
        if (flash.w > 0) color = vec4(glm::mix(vec3(color), vec3(flash), std::min(flash.w, 1.0f)), color.w);
        return color;
    };
    for (const MeshIndex::Entry* e : inView_) {
        int drawn = 0;
        if (const MeshGroup* g = e->group) {
            // Each part's matrix as a mesh renderer's child of the joint would have: the joint, then the
            // part's offset and size.
            frames_.resize(static_cast<size_t>(g->frameCount()));
            // Fills frames_ with one world matrix per joint, which the parts then pick by index.
            g->WorldFrames(e->model, frames_);
            const vec4 flash = FeedbackPlayer::FlashOf(g->gameObject());
            for (const MeshGroup::Part& p : g->parts()) {
                // A part that names a frame beyond the group's count is skipped, not read out of
                // bounds.
                if (p.frame >= frames_.size()) continue;
                // Read from right to left: the unit box is scaled to the part's size, moved to its
                // centre, then placed by its joint.
                const glm::mat4 model = frames_[p.frame] * glm::translate(glm::mat4(1), p.center) *
                                        glm::scale(glm::mat4(1), p.size);
                const glm::mat3 linear(model);
                // A part flattened to zero in some direction has no inverse, which the normal
                // matrix below needs.
                if (std::abs(glm::determinant(linear)) < 1e-12f) continue;  // scaled to nothing
                Instance in{};
                std::copy_n(glm::value_ptr(model), 16, in.model);
                // The inverse transpose keeps normals at right angles to their faces when the
                // scale is uneven.
                const glm::mat3 normal = glm::inverseTranspose(linear);
                std::copy_n(glm::value_ptr(normal), 9, in.normal);
                vec4 color = flashed(p.color, flash);
                std::copy_n(glm::value_ptr(color), 4, in.color);
                in.emission = p.emission;
                // `add` returns a bool, so this counts one for each part kept.
                drawn += add(MeshShape::Box, in, p.color.w, BlendMode::Alpha, true);
            }
        } else {
            const MeshRenderer& r = *e->renderer;
            Instance in{};
            std::copy_n(glm::value_ptr(e->model), 16, in.model);
            std::copy_n(glm::value_ptr(e->normal), 9, in.normal);
            // A mesh with no alpha skips the flash lookup, since `add` will drop it anyway.
            vec4 color = r.color.w > 0 ? flashed(r.color, FeedbackPlayer::FlashOf(r.gameObject())) : r.color;
            std::copy_n(glm::value_ptr(color), 4, in.color);
            in.emission = r.emission;
            in.stretch = e->stretch;
            in.pattern = static_cast<float>(r.pattern);
            drawn += add(r.shape, in, r.color.w, r.blend, r.castShadows);
        }
        if (drawn == 0) continue;
        if (castersOnly) {
            casterCount_ += drawn;
        } else if (e->drawnFrame != frame_) {
            // Stamped at the first camera that draws it, so a mesh seen by two cameras counts
            // once; a group counts all its drawn parts.
            e->drawnFrame = frame_;
            meshCount_ += drawn;
        }
    }
    // Each pass takes the part of the buffer after the frame's earlier ones, so no draw waits on
    // another's data; a buffer too small starts over in a larger one.
    for (Batch& b : batches_) {
        size_t total = b.casters.size() + b.opaque.size() + b.translucent.size() + b.additive.size();
        // The batch keeps an outdated `first`, but its lists are empty and Draw returns on a count
        // of 0.
        if (total == 0) continue;
        glBindBuffer(GL_ARRAY_BUFFER, b.instanceBuffer);
        // With 80 of 100 used and 50 more to come, 130 are needed, so the capacity doubles to 200
        // and filling starts at 0. Draws already issued keep their data, because glBufferData
        // gives the buffer new storage.
        if (b.used + total > b.capacity) {
            b.capacity = std::max(b.used + total, b.capacity * 2);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.capacity * sizeof(Instance)), nullptr,
                         GL_STREAM_DRAW);
            b.used = 0;
        }
        b.first = b.used;
        size_t at = b.used;
        // The order sets the offsets DrawMeshes computes: casters, opaque, translucent, additive.
        // Change one and the other must follow.
        for (auto* part : {&b.casters, &b.opaque, &b.translucent, &b.additive}) {
            if (part->empty()) continue;
            glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(at * sizeof(Instance)),
                            static_cast<GLsizeiptr>(part->size() * sizeof(Instance)), part->data());
            at += part->size();
        }
        b.used = at;
    }
}

// `from` counts from this pass's own start: with `first` at 80 and 15 solid instances, the
// translucent ones begin at 95.
void SceneRenderer::Draw(Batch& b, size_t from, size_t count) {
    if (count == 0) return;
    // Bound before PointInstances, which writes its pointers into the bound vertex array.
    glBindVertexArray(b.vao);
    PointInstances(b, b.first + from);
    auto n = static_cast<GLsizei>(count);
    glDrawElementsInstanced(GL_TRIANGLES, b.indexCount, GL_UNSIGNED_INT, nullptr, n);
    gl::CountDraw(n);
}

// Sets lightViewProjection_ for DrawMeshes and may turn shadowsOn_ off for the rest of the frame,
// so it has to run before the cameras are drawn.
void SceneRenderer::RenderShadows(const ViewProjection& focus) {
    if (!shadowsOn_) return;
    // The map covers the visible slice of the view as seen from the light, in whole metres so its size
    // holds while the camera moves, with its origin snapped to whole texels so edges do not crawl.
    glm::mat4 inv = glm::inverse(focus.projection * focus.view);
    // lookAt breaks down when up runs along the view direction, so a light almost straight
    // overhead takes z as up.
    vec3 up = std::abs(toLight_.y) > 0.99f ? vec3(0, 0, 1) : vec3(0, 1, 0);
    // The eye stays at the origin, so this only rotates; the texel grid snapped to below then
    // holds still while the camera moves.
    glm::mat4 turn = glm::lookAt(vec3(0), -toLight_, up);
    vec3 lo(1e30f), hi(-1e30f);
    // The three bits of i choose the corner: i = 5 is x = 1, y = -1, z = 1. Dividing by w undoes
    // the perspective.
    for (int i = 0; i < 8; ++i) {
        vec4 p = inv * vec4(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1, 1);
        vec3 l = vec3(turn * vec4(vec3(p) / p.w, 1));
        lo = glm::min(lo, l);
        hi = glm::max(hi, l);
    }
    // A square fits both extents: 41.3 by 28.7 gives a side of 42.
    float side = std::ceil(std::max(hi.x - lo.x, hi.y - lo.y));
    float texel = side / static_cast<float>(shadowMapSize);
    // Centres the square on the slice, then rounds down to a whole texel. With x from 3 to 43 and
    // a side of 42, it starts at (46 - 42) / 2 = 2 before rounding and ends at 44.
    vec2 origin = glm::floor(vec2(lo.x + hi.x - side, lo.y + hi.y - side) * 0.5f / texel) * texel;
    // ortho takes distances ahead of the light, so the z values change sign: z from -30 to 10
    // gives a near plane of -50 and a far one of 31.
    const float behind = 40;  // tall things outside the view still throw shadows into it
    // The light's view looks down -z, so the point nearest the light has the largest z.
    glm::mat4 projection =
        glm::ortho(origin.x, origin.x + side, origin.y, origin.y + side, -hi.z - behind, -lo.z + 1.0f);
    lightViewProjection_ = projection * turn;
    // All mask bits are set, as the map is shared by cameras with different masks. This call also
    // fills casterCount_, tested next.
    Gather(lightViewProjection_, -1, true);
    if (casterCount_ == 0) {
        shadowsOn_ = false;  // an empty map would shadow nothing
        return;
    }

    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
    glViewport(0, 0, shadowMapSize, shadowMapSize);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // The depth mask must be on and the scissor off before the clear, or old depths would survive
    // it.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Faces are drawn from both sides, so a single-sided plane casts a shadow whichever way it is
    // turned.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth away from the light, more on steep faces, so that lit surfaces do
    // not speckle themselves with shadow.
    glPolygonOffset(2.0f, 4.0f);
    glUseProgram(shadowProgram_);
    SetMat4(shadowProgram_, "u_viewProjection", lightViewProjection_);
    for (Batch& b : batches_) Draw(b, 0, b.casters.size());
    // The shadow framebuffer and its viewport stay set; the caller binds its own target before
    // drawing on.
    glBindVertexArray(0);
    glDisable(GL_POLYGON_OFFSET_FILL);
}

// Draws into whatever framebuffer and viewport the caller has set. `mainView` turns on the fog and
// the surface detail.
void SceneRenderer::DrawMeshes(const ViewProjection& vp, bool mainView, int layerMask) {
    const glm::mat4 viewProjection = vp.projection * vp.view;
    Gather(viewProjection, layerMask, false);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    // The game's axes are left-handed and the camera mirrors z into GL's view, so outward faces wind
    // clockwise on screen.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glUseProgram(meshProgram_);
    SetMat4(meshProgram_, "u_viewProjection", viewProjection);
    SetMat4(meshProgram_, "u_lightViewProjection", lightViewProjection_);
    SetVec3(meshProgram_, "u_toLight", toLight_);
    SetVec3(meshProgram_, "u_lightColor", lightColor_);
    SetVec3(meshProgram_, "u_ambient", ambient_);
    // The last column of the inverted view matrix is the camera's position in the world.
    SetVec3(meshProgram_, "u_cameraPosition", vec3(glm::inverse(vp.view)[3]));
    SetVec3(meshProgram_, "u_fogColor", air_.horizon);
    // The third number is the fog's upper limit, passed as 0 in other views and when there is no
    // sky.
    SetVec3(meshProgram_, "u_fogRange",
            vec3(air_.fogStart, air_.fogEnd, mainView && air_.sky ? air_.fogMax : 0.0f));
    glUniform1f(glGetUniformLocation(meshProgram_, "u_detail"), mainView ? 1.0f : 0.0f);
    glUniform4f(glGetUniformLocation(meshProgram_, "u_edgeBounds"), air_.edgeBounds.x, air_.edgeBounds.y,
                air_.edgeBounds.z, air_.edgeBounds.w);
    glUniform1f(glGetUniformLocation(meshProgram_, "u_edgeFog"), air_.edgeFog);
    glUniform1f(glGetUniformLocation(meshProgram_, "u_shadowsOn"), shadowsOn_ ? 1.0f : 0.0f);
    glUniform1f(glGetUniformLocation(meshProgram_, "u_texel"), 1.0f / static_cast<float>(shadowMapSize));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    glUniform1i(glGetUniformLocation(meshProgram_, "u_shadowMap"), 0);
    // Casters and other solid meshes lie side by side in the buffer, so one draw per shape covers
    // both.
    for (Batch& b : batches_) Draw(b, 0, b.casters.size() + b.opaque.size());

    // See-through meshes last, blended over the solid ones without hiding each other.
    bool anyTranslucent = false;
    for (Batch& b : batches_) anyTranslucent = anyTranslucent || !b.translucent.empty();
    if (anyTranslucent) {
        glEnable(GL_BLEND);
        // Alpha has factors of its own so that an opaque target stays opaque: a source of 0.3 over
        // 1 gives 0.3 + 0.7 = 1.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        for (Batch& b : batches_) Draw(b, b.casters.size() + b.opaque.size(), b.translucent.size());
        // Depth writes come back on, or the next camera's depth clear would have no effect.
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    // Light that only adds (flashes, glows) after everything it shines over.
    bool anyAdditive = false;
    for (Batch& b : batches_) anyAdditive = anyAdditive || !b.additive.empty();
    if (anyAdditive) {
        glEnable(GL_BLEND);
        // Adds colour times alpha and leaves the target's alpha alone: 0.4 at alpha 0.5 brightens
        // by 0.2.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        glDepthMask(GL_FALSE);
        for (Batch& b : batches_)
            Draw(b, b.casters.size() + b.opaque.size() + b.translucent.size(), b.additive.size());
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    glBindVertexArray(0);
    // DrawBillboards relies on this: its quads wind counterclockwise on screen and would be culled
    // under the clockwise rule above.
    glDisable(GL_CULL_FACE);
}

// Expects to follow DrawMeshes for the same view, whose depth buffer and depth function it uses.
void SceneRenderer::DrawBillboards(const std::vector<Billboard>& billboards, const ViewProjection& vp) {
    if (billboards.empty()) return;
    // The covering particles first, then the additive ones over them, each kind in its list's order.
    std::vector<float> data;
    data.reserve(billboards.size() * 8);
    size_t covering = 0;
    for (bool additive : {false, true}) {
        for (const Billboard& b : billboards) {
            if (b.additive != additive) continue;
            const float one[8] = {b.position.x, b.position.y, b.position.z, b.size,
                                  b.color.x,    b.color.y,    b.color.z,    b.color.w};
            data.insert(data.end(), one, one + 8);
        }
        // Of five particles with two additive, the first round leaves 24 floats, so `covering` is
        // 3.
        if (!additive) covering = data.size() / 8;
    }
    glBindBuffer(GL_ARRAY_BUFFER, billboardInstances_);
    if (billboards.size() > billboardCapacity_) {
        // At least doubles, so a slowly growing count does not reallocate on each call.
        billboardCapacity_ = std::max(billboards.size(), billboardCapacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(billboardCapacity_ * 8 * sizeof(float)),
                     nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data());

    glEnable(GL_DEPTH_TEST);
    // Particles are hidden by solid meshes but write no depth, so they do not cut into each other.
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(billboardProgram_);
    SetMat4(billboardProgram_, "u_viewProjection", vp.projection * vp.view);
    // The view's own x and y axes in the world: rows of its rotation.
    SetVec3(billboardProgram_, "u_right", vec3(vp.view[0][0], vp.view[1][0], vp.view[2][0]));
    // glm indexes the column first, so a row is gathered from three columns.
    SetVec3(billboardProgram_, "u_up", vec3(vp.view[0][1], vp.view[1][1], vp.view[2][1]));
    glBindVertexArray(billboardVao_);
    if (covering > 0) {
        auto n = static_cast<GLsizei>(covering);
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, n);
        gl::CountDraw(n);
    }
    if (covering < billboards.size()) {
        // GL 3.3 and ES 3.0 have no base instance: the additive range is reached by moving the pointers.
        glBindBuffer(GL_ARRAY_BUFFER, billboardInstances_);
        // Three covering particles give 3 × 8 × 4 = 96 bytes; the additive positions start there
        // and the colours 16 bytes later.
        const auto base = covering * 8 * sizeof(float);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(base));
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                              reinterpret_cast<void*>(base + 4 * sizeof(float)));
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        auto n = static_cast<GLsizei>(billboards.size() - covering);
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, n);
        gl::CountDraw(n);
        // The vertex array remembers its pointers, so they go back to the start for the next
        // call's covering draw.
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                              reinterpret_cast<void*>(4 * sizeof(float)));
    }
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

}  // namespace camp
