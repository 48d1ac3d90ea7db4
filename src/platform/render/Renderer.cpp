/*
 * Draws a frame in two offscreen stages: shadows and the enabled cameras' views go into a scene
 * target of the render size, which is then blitted, scaled if need be, into a screen-sized target
 * that takes the UI on top. Init must succeed before RenderFrame, which uses the objects it
 * creates. Present, ReadPixels and WritePng work from the screen target and leave it as it was, so
 * they may follow a frame in any order. The GL context has to be current throughout, destruction
 * included.
 */
#include "platform/render/Renderer.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/Font.h"
#include "platform/render/Gl.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/Surfaces.h"
#include "platform/render/UiRenderer.h"
#include "platform/scene/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Screen.h"

namespace camp {

// Defined here because the unique_ptr members point to types the header only declares.
Renderer::Renderer() = default;

// The UI renderer goes before the fonts, which it was given by reference.
Renderer::~Renderer() {
    ui_.reset();
    sky_.reset();
    scene_.reset();
    fonts_.reset();
    Release(sceneTarget_);
    Release(screenTarget_);
}

std::string Renderer::FontDirectory() {
    return "/usr/share/fonts/truetype/dejavu";
}

// Stops at the first part that fails and leaves the later ones null, so RenderFrame must not
// follow a false.
bool Renderer::Init(std::string* error) {
    int version = epoxy_gl_version();
    // epoxy gives ten times the major version plus the minor: desktop 3.2 comes as 32 and is
    // refused, while ES 3.0 passes with 30.
    if (version < (gl::IsGles() ? 30 : 33)) {
        if (error)
            *error = "OpenGL 3.3 or OpenGL ES 3.0 is needed; this context offers " +
                     std::to_string(version / 10) + "." + std::to_string(version % 10);
        return false;
    }
    fonts_ = std::make_unique<Fonts>();
    if (!fonts_->Load(FontDirectory() + "/DejaVuSans.ttf", FontDirectory() + "/DejaVuSans-Bold.ttf", error))
        return false;
    scene_ = std::make_unique<SceneRenderer>();
    if (!scene_->Init(error)) return false;
    sky_ = std::make_unique<SkyRenderer>();
    if (!sky_->Init(error)) return false;
    ui_ = std::make_unique<UiRenderer>();
    return ui_->Init(*fonts_, error);
}

// GL ignores the name 0, so an empty target, or one without depth, can be released too; clearing
// the struct makes a second release do nothing.
void Renderer::Release(Target& t) {
    glDeleteFramebuffers(1, &t.framebuffer);
    GLuint buffers[2] = {t.color, t.depth};
    glDeleteRenderbuffers(2, buffers);
    t = {};
}

// Remakes the storage only when the size changes. `withDepth` is not compared, so a target must be
// asked for with the same value each time.
void Renderer::Resize(Target& t, int width, int height, bool withDepth) {
    if (t.framebuffer && t.width == width && t.height == height) return;
    Release(t);
    t.width = width;
    t.height = height;
    glGenFramebuffers(1, &t.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    glGenRenderbuffers(1, &t.color);
    glBindRenderbuffer(GL_RENDERBUFFER, t.color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.color);
    if (withDepth) {
        glGenRenderbuffers(1, &t.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
}

void Renderer::RenderFrame(Scene& scene, const FrameDrawLists& lists, const std::vector<GuiLabel>& labels) {
    // Zeroed before the first draw, so the totals copied into stats_ at the end cover shadows,
    // views and UI alike.
    gl::FrameCounters() = {};
    // At least 1 each way: the height below is divided by screenW, and a target needs some area.
    const int screenW = std::max(1, Screen::width()), screenH = std::max(1, Screen::height());
    // The scene renders at the width the game asked for, its height following the screen's shape so a
    // resized window is never stretched.
    int renderW = screenW, renderH = screenH;
    // The requested height only has to be positive. 1280×720 asked for on a 1000×500 screen gives
    // 1280 × 500 / 1000 = 640 rows.
    if (Screen::renderWidth() > 0 && Screen::renderHeight() > 0) {
        renderW = std::min(Screen::renderWidth(), 8192);
        renderH = std::clamp(static_cast<int>(std::lround(static_cast<double>(renderW) * screenH / screenW)),
                             1, 8192);
    }
    Resize(sceneTarget_, renderW, renderH, true);
    Resize(screenTarget_, screenW, screenH, false);

    std::vector<Camera*> cameras;
    for (Camera* c : scene.FindObjectsOfType<Camera>())
        if (c->enabled()) cameras.push_back(c);
    // Lower depths draw first, so higher ones land on top where viewports overlap; a stable sort
    // keeps the found order between equal depths.
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](Camera* a, Camera* b) { return a->depth < b->depth; });
    Camera* main = Camera::main();
    // With no main camera set, the enabled camera of lowest depth takes its part: shadow focus,
    // sky, shake and particles.
    if (!main && !cameras.empty()) main = cameras.front();

    // Collect comes first because it resets the batches and reads the light; RenderShadows then
    // leaves the light's matrix that DrawMeshes uses.
    scene_->Collect(scene);
    if (main) {
        // The view is cut off at shadowDistance, so the shadow map's texels are spent on what is
        // near the camera.
        ViewProjection focus;
        focus.view = main->ViewMatrix();
        focus.projection =
            glm::perspective(glm::radians(main->fieldOfView), main->aspect(), main->nearClipPlane,
                             std::min(main->farClipPlane, scene_->shadowDistance));
        scene_->RenderShadows(focus);
    }

    glBindFramebuffer(GL_FRAMEBUFFER, sceneTarget_.framebuffer);
    // glClear obeys both the scissor and the depth mask, so both are opened up before the whole
    // target is cleared.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, renderW, renderH);
    glClearColor(0, 0, 0, 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (Camera* cam : cameras) {
        vec4 r = glm::clamp(cam->viewportRect, vec4(0), vec4(1));
        // Edges are rounded rather than sizes, so neighbouring viewports meet without a gap: two
        // halves of 1001 pixels become 0 to 501 and 501 to 1001.
        int x0 = static_cast<int>(std::lround(r.x * static_cast<float>(renderW)));
        int y0 = static_cast<int>(std::lround(r.y * static_cast<float>(renderH)));
        int x1 = static_cast<int>(std::lround(std::min(r.x + r.z, 1.0f) * static_cast<float>(renderW)));
        int y1 = static_cast<int>(std::lround(std::min(r.y + r.w, 1.0f) * static_cast<float>(renderH)));
        if (x1 <= x0 || y1 <= y0) continue;
        glViewport(x0, y0, x1 - x0, y1 - y0);
        // The viewport does not limit glClear; the scissor does, and keeps this camera's clear off
        // the other views.
        glScissor(x0, y0, x1 - x0, y1 - y0);
        glEnable(GL_SCISSOR_TEST);
        // The main view stands in the level's air: its sky behind, its fog over what is far.
        const AirSettings& air = scene_->air();
        bool inAir = cam == main && air.sky;
        vec3 bg = inAir ? air.horizon : vec3(cam->backgroundColor);
        glClearColor(bg.x, bg.y, bg.z, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Shifting the world by minus the shake ahead of the view matrix is the same as moving the
        // camera by plus the shake.
        ViewProjection vp{cam->ViewMatrix(), cam->ProjectionMatrix()};
        // The shake moves the main view only; the map keeps still.
        if (cam == main) vp.view = vp.view * glm::translate(glm::mat4(1), -lists.cameraShakeOffset);
        if (inAir) sky_->Draw(vp, air);
        scene_->DrawMeshes(vp, cam == main, cam->cullingMask);
        if (cam == main) scene_->DrawBillboards(lists.billboards, vp);
        glDisable(GL_SCISSOR_TEST);
    }

    glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneTarget_.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, screenTarget_.framebuffer);
    // Equal sizes copy pixel for pixel; otherwise linear filtering smooths the scaling.
    glBlitFramebuffer(0, 0, renderW, renderH, 0, 0, screenW, screenH, GL_COLOR_BUFFER_BIT,
                      renderW == screenW && renderH == screenH ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, screenTarget_.framebuffer);
    glViewport(0, 0, screenW, screenH);
    ui_->Begin(screenW, screenH);
    if (lists.screenPulse.w > 0) ui_->AddPulse(lists.screenPulse);
    for (const UiDrawCommand& c : lists.ui) ui_->Add(c);
    for (const GuiLabel& l : labels) ui_->AddLabel(l);
    ui_->End();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    stats_.drawCalls = gl::FrameCounters().drawCalls;
    stats_.instances = gl::FrameCounters().instances;
    stats_.meshes = scene_->meshCount();
    stats_.shown = scene_->shownCount();
    stats_.casters = scene_->casterCount();
    stats_.cameras = static_cast<int>(cameras.size());
    stats_.renderWidth = renderW;
    stats_.renderHeight = renderH;
}

void Renderer::Present(int drawableWidth, int drawableHeight) {
    // Before the first frame there is no target, and nothing is shown.
    if (!screenTarget_.framebuffer) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, screenTarget_.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, drawableWidth, drawableHeight);
    // A window resized since the frame was drawn gets the old image stretched over its whole area.
    bool same = drawableWidth == screenTarget_.width && drawableHeight == screenTarget_.height;
    if (!same) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glBlitFramebuffer(0, 0, screenTarget_.width, screenTarget_.height, 0, 0, drawableWidth, drawableHeight,
                      GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::Finish() const {
    glFinish();
}

// False until a frame has been drawn, with the outputs left untouched.
bool Renderer::ReadPixels(std::vector<unsigned char>& rgba, int& width, int& height) const {
    if (!screenTarget_.framebuffer) return false;
    width = screenTarget_.width;
    height = screenTarget_.height;
    std::vector<unsigned char> raw(static_cast<size_t>(width) * height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, screenTarget_.framebuffer);
    // Rows come back without padding, width × 4 bytes each, as the copy below assumes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL's rows run bottom-up; images run top-down.
    rgba.resize(raw.size());
    // With three rows, image row 0 takes GL row 2, row 1 stays in place and row 2 takes GL row 0.
    const size_t row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::copy_n(raw.begin() + static_cast<std::ptrdiff_t>(row * (height - 1 - y)), row,
                    rgba.begin() + static_cast<std::ptrdiff_t>(row * y));
    // Every fourth byte is alpha; blending may have left less than 255 there, which would show as
    // see-through in a saved image.
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return true;
}

bool Renderer::WritePng(const std::string& path, std::string* error) const {
    std::vector<unsigned char> rgba;
    int w = 0, h = 0;
    if (!ReadPixels(rgba, w, h)) {
        if (error) *error = "no frame has been drawn yet to write to " + path;
        return false;
    }
    // The last argument is the distance in bytes between rows; stb returns 0 when it cannot write.
    if (!stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4)) {
        if (error) *error = "cannot write the screenshot " + path;
        return false;
    }
    return true;
}

}  // namespace camp
