// Frames of a field of zombie-like meshes drawn offscreen: the draw calls must not grow with their number.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "BattleScene.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/MeshRenderer.h"
#include "platform/Screen.h"
#include "platform/render/RenderModule.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"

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

// A zombie is a capsule body, a sphere head and two box arms.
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
    for (int i = 0; i < zombies; ++i) {
        vec3 p{static_cast<float>(i % 25) * 0.8f - 10, 0, static_cast<float>(i / 25) * 0.8f - 2};
        AddMesh(engine.scene(), MeshShape::Capsule, p + vec3(0, 0.8f, 0), {0.5f, 1.6f, 0.5f},
                {0.4f, 0.6f, 0.4f, 1});
        AddMesh(engine.scene(), MeshShape::Sphere, p + vec3(0, 1.75f, 0), vec3(0.4f), {0.5f, 0.7f, 0.5f, 1});
        AddMesh(engine.scene(), MeshShape::Box, p + vec3(-0.3f, 1.2f, 0.25f), {0.12f, 0.12f, 0.5f},
                {0.4f, 0.6f, 0.4f, 1});
        AddMesh(engine.scene(), MeshShape::Box, p + vec3(0.3f, 1.2f, 0.25f), {0.12f, 0.12f, 0.5f},
                {0.4f, 0.6f, 0.4f, 1});
    }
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

// A whole frame of the play scene as the player first sees it: scenery, camps, zombies and the HUD.
void BM_RenderBattleScene(benchmark::State& state) {
    Gl& gl = SharedGl();
    if (!gl.ok) {
        state.SkipWithError("no offscreen GL context");
        return;
    }
    auto sim = camp::bench::StartBattleScene("camp-bench-render", 2.0);
    camp::RenderModule render;
    std::string error;
    if (!render.Init(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        render.RenderNow(sim->engine());
        render.renderer().Finish();
    }
    state.counters["meshes"] = render.stats().meshes;
    state.counters["drawCalls"] = render.stats().drawCalls;
}
BENCHMARK(BM_RenderBattleScene)->Unit(benchmark::kMillisecond);

}  // namespace
