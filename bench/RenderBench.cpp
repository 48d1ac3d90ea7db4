// Frames of a field of zombie-like meshes drawn offscreen: the draw calls must not grow with their number.
// The play scene with a crowd added out of every view, or hidden: the renderer's cost must follow what is
// visible, not the size of the scene.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BattleScene.h"
#include "platform/render/RenderModule.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Engine.h"
#include "platform/scene/MeshRenderer.h"
#include "platform/scene/Screen.h"
#include "player/PlayerController.h"

namespace {

using camp::MeshShape;
using camp::vec3;

struct Gl {
    camp::Window window;
    camp::Renderer renderer;
    bool ok = false;
    Gl() {
        std::string error;
        ok = window.OpenOffscreen(720, 1560, &error) && renderer.Init(&error);
        if (!ok) std::fprintf(stderr, "RenderBench: %s\n", error.c_str());
    }
};
Gl& SharedGl() {
    static Gl gl;
    return gl;
}

void AddMesh(camp::Scene& scene, MeshShape shape, vec3 position, vec3 size, camp::vec4 color) {
    camp::GameObject* o = scene.CreateObject("Mesh");
    o->transform.SetPosition(position);
    auto* m = o->AddComponent<camp::MeshRenderer>();
    m->shape = shape;
    m->size = size;
    m->color = color;
}

// A zombie is a capsule body, a sphere head and two box arms: its model, under its root. A field of them
// packed into the view.
camp::GameObject* AddZombie(camp::Scene& scene, vec3 p) {
    camp::GameObject* root = scene.CreateObject("Zombie");
    root->transform.SetPosition(p);
    camp::GameObject* model = scene.CreateObject("Model", &root->transform);
    const camp::vec4 skin{0.4f, 0.6f, 0.4f, 1};
    struct Part {
        MeshShape shape;
        vec3 at, size;
    };
    const Part parts[] = {{MeshShape::Capsule, {0, 0.8f, 0}, {0.5f, 1.6f, 0.5f}},
                          {MeshShape::Sphere, {0, 1.75f, 0}, vec3(0.4f)},
                          {MeshShape::Box, {-0.3f, 1.2f, 0.25f}, {0.12f, 0.12f, 0.5f}},
                          {MeshShape::Box, {0.3f, 1.2f, 0.25f}, {0.12f, 0.12f, 0.5f}}};
    for (const Part& part : parts) {
        camp::GameObject* o = scene.CreateObject("Part", &model->transform);
        o->transform.SetLocalPosition(part.at);
        auto* m = o->AddComponent<camp::MeshRenderer>();
        m->shape = part.shape;
        m->size = part.size;
        m->color = skin;
    }
    return model;
}

void BM_RenderZombies(benchmark::State& state) {
    Gl& gl = SharedGl();
    if (!gl.ok) {
        state.SkipWithError("no offscreen GL context");
        return;
    }
    camp::Screen::SetSize(720, 1560);
    camp::Engine engine(CAMP_LEVELS_DIR);
    camp::GameObject* cam = engine.scene().CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform.SetPosition({0, 13, -8.5f});
    cam->transform.SetEulerAngles({55, 0, 0});
    cam->AddComponent<camp::Camera>()->fieldOfView = 50;
    camp::GameObject* sun = engine.scene().CreateObject("Sun");
    sun->transform.SetEulerAngles({50, -30, 0});
    sun->AddComponent<camp::DirectionalLight>();
    AddMesh(engine.scene(), MeshShape::Plane, {0, 0, 0}, {60, 1, 60}, {0.45f, 0.6f, 0.35f, 1});
    const auto zombies = static_cast<int>(state.range(0));
    for (int i = 0; i < zombies; ++i)
        AddZombie(engine.scene(),
                  {static_cast<float>(i % 20) * 0.25f - 2.4f, 0, static_cast<float>(i / 20) * 0.6f - 2});
    camp::FrameDrawLists lists;
    for (auto _ : state) {
        gl.renderer.RenderFrame(engine.scene(), lists, {});
        gl.renderer.Finish();
    }
    state.counters["zombies"] = zombies;
    state.counters["meshes"] = gl.renderer.stats().meshes;
    state.counters["drawCalls"] = gl.renderer.stats().drawCalls;
}
BENCHMARK(BM_RenderZombies)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

// The play scene past its start-up with a renderer of its own; null, the benchmark skipped, without GL.
struct RenderedScene {
    std::unique_ptr<camp::Simulation> sim;
    camp::RenderModule render;
};
std::unique_ptr<RenderedScene> StartRendered(benchmark::State& state, const char* folder) {
    if (!SharedGl().ok) {
        state.SkipWithError("no offscreen GL context");
        return nullptr;
    }
    auto scene = std::make_unique<RenderedScene>();
    scene->sim = camp::bench::StartBattleScene(folder, 2.0);
    std::string error;
    if (!scene->render.Init(&error)) {
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    return scene;
}

// A whole frame of the play scene as the player first sees it: scenery, camps, zombies and the HUD.
void BM_RenderBattleScene(benchmark::State& state) {
    auto scene = StartRendered(state, "camp-bench-render");
    if (!scene) return;
    for (auto _ : state) {
        scene->render.RenderNow(scene->sim->engine());
        scene->render.renderer().Finish();
    }
    state.counters["meshes"] = scene->render.stats().meshes;
    state.counters["drawCalls"] = scene->render.stats().drawCalls;
}
BENCHMARK(BM_RenderBattleScene)->Unit(benchmark::kMillisecond);

// CPU time of this thread: other work on the machine does not count against a frame.
double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

enum Crowd { kNone = 0, kOutOfView = 1, kHidden = 2, kInView = 3 };
double& SceneAloneMs() {
    static double ms = 0;  // the median frame of the scene without a crowd
    return ms;
}

// The play scene as the player first sees it, with `zombies` more zombies (four meshes each) placed out
// of the main view, the map's and the shadow's, or the same crowd hidden (its models inactive, as the
// zombies hide theirs far from the survivor), or standing around the survivor for contrast. The median
// CPU time of this thread for a whole frame of the renderer (the driver's share on it included), beside
// the scene alone.
void BM_RenderGrowingScene(benchmark::State& state) {
    const auto zombies = static_cast<int>(state.range(0));
    const auto crowd = static_cast<Crowd>(state.range(1));
    auto rendered = StartRendered(state, "camp-bench-render-crowd");
    if (!rendered) return;
    camp::Engine& engine = rendered->sim->engine();
    camp::RenderModule& render = rendered->render;
    auto* player = camp::PlayerController::instance;
    vec3 survivor = player ? player->transform().position() : vec3(0);
    for (int i = 0; i < zombies; ++i) {
        float col = static_cast<float>(i % 40), row = static_cast<float>(i / 40);
        // In view: around the survivor. Otherwise south of the level, behind every view.
        vec3 p = crowd == kInView ? survivor + vec3(col * 0.5f - 10, 0, row * 0.5f - 2)
                                  : vec3(col * 2 - 40, 0, -150 - row * 2);
        camp::GameObject* model = AddZombie(engine.scene(), p);
        if (crowd == kHidden) model->SetActive(false);
    }
    render.RenderNow(engine);  // the new meshes join the index
    std::vector<double> times;
    for (auto _ : state) {
        double t0 = ThreadSeconds();
        render.RenderNow(engine);
        render.renderer().Finish();
        times.push_back(ThreadSeconds() - t0);
    }
    std::sort(times.begin(), times.end());
    double ms = times[times.size() / 2] * 1e3;
    state.counters["zombiesAdded"] = zombies;
    state.counters["cpuMsPerFrame"] = ms;
    state.counters["meshes"] = render.stats().meshes;
    state.counters["drawCalls"] = render.stats().drawCalls;
    const char* what[] = {"the scene alone", "crowd out of view", "crowd hidden", "crowd in view"};
    if (crowd == kNone) SceneAloneMs() = ms;
    if (crowd == kNone || SceneAloneMs() <= 0) {
        state.SetLabel(what[crowd]);
        return;
    }
    double ratio = ms / SceneAloneMs();
    state.counters["xSceneAlone"] = ratio;
    char label[160];
    if (crowd == kInView)
        std::snprintf(label, sizeof label, "%s: %.2fx the scene alone (it is visible: grows)", what[crowd],
                      ratio);
    else
        std::snprintf(label, sizeof label, "%s: %.2fx the scene alone (goal: flat, <= 1.2x) %s", what[crowd],
                      ratio, ratio <= 1.2 ? "met" : "MISSED");
    state.SetLabel(label);
}
BENCHMARK(BM_RenderGrowingScene)
    ->Args({0, kNone})
    ->Args({500, kOutOfView})
    ->Args({2000, kOutOfView})
    ->Args({500, kHidden})
    ->Args({2000, kHidden})
    ->Args({500, kInView})
    ->Unit(benchmark::kMillisecond);

}  // namespace
