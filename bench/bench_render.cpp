// Renderer frame cost at the phone's landscape size (1560x720, offscreen through Mesa):
// a gameplay-like frame of 25 box-limbed figures (12 limbs each) on a ground with props,
// the sun's shadow map, fog, a weapon camera, particles and a HUD. Reports the draw calls
// of the frame (budget: 150) next to the time. The time includes glFinish, so it is the
// software rasteriser's full cost, not just the submission.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/platform/window.h"
#include "engine/render/particles.h"
#include "engine/render/render_scene.h"
#include "engine/render/renderer.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"

#include <epoxy/gl.h>

namespace {

using namespace engine;
using namespace engine::render;

void meshObject(World& w, const char* name, GameObject* parent, Vec3 pos, Vec3 euler, Vec3 scale, const char* gen,
                const MeshParams& p, Color c, int layer = 0) {
  GameObject* o = w.createObject(name, parent);
  o->setLocalPosition(pos);
  o->setLocalRotation(eulerDegrees(euler));
  o->setLocalScale(scale);
  o->setLayer(layer);
  auto* mr = o->addComponent<MeshRenderer>();
  mr->setGenerator(gen, p);
  mr->color = c;
}

// 25 figures of 12 box limbs, a ground, a ring of props, sun, fog, two cameras, effects.
void buildCrowd(World& w, int figures) {
  GameObject* sun = w.createObject("Sun");
  sun->setRotation(eulerDegrees({48, -35, 0}));
  sun->addComponent<Light>();
  w.createObject("Air")->addComponent<Atmosphere>();
  MeshParams ground;
  ground.size = {160, 1, 160};
  ground.subdivisions = 8;
  ground.color = {0.47f, 0.6f, 0.33f, 1};
  meshObject(w, "Ground", nullptr, {}, {}, Vec3(1), "ground", ground, {1, 1, 1, 1});
  MeshParams crate;
  MeshParams barrel;
  barrel.radius = 0.32f;
  barrel.height = 0.95f;
  for (int i = 0; i < 24; ++i) {
    const float a = static_cast<float>(i) * 0.2618f;
    meshObject(w, "Prop", nullptr, {std::cos(a) * 18, 0, std::sin(a) * 18 + 10}, {0, a * 57.3f, 0}, Vec3(1),
               i % 2 ? "crate" : "barrel", i % 2 ? crate : barrel, {1, 1, 1, 1});
  }
  const MeshParams unit;
  const struct {
    Vec3 pos, size;
  } limbs[12] = {{{0, 0.95f, 0}, {0.36f, 0.2f, 0.22f}},           {{0, 1.27f, 0.04f}, {0.44f, 0.5f, 0.25f}},
                 {{0, 1.56f, 0.1f}, {0.12f, 0.1f, 0.12f}},        {{0, 1.7f, 0.15f}, {0.26f, 0.29f, 0.27f}},
                 {{-0.29f, 1.43f, 0.25f}, {0.13f, 0.13f, 0.34f}}, {{0.29f, 1.43f, 0.25f}, {0.13f, 0.13f, 0.34f}},
                 {{-0.29f, 1.4f, 0.55f}, {0.11f, 0.11f, 0.32f}},  {{0.29f, 1.4f, 0.55f}, {0.11f, 0.11f, 0.32f}},
                 {{-0.1f, 0.68f, 0.05f}, {0.16f, 0.44f, 0.17f}},  {{0.1f, 0.68f, -0.05f}, {0.16f, 0.44f, 0.17f}},
                 {{-0.1f, 0.23f, 0.08f}, {0.14f, 0.46f, 0.15f}},  {{0.1f, 0.23f, -0.08f}, {0.14f, 0.46f, 0.15f}}};
  for (int z = 0; z < figures; ++z) {
    GameObject* root = w.createObject("Zombie");
    root->setPosition({static_cast<float>(z % 5) * 2.2f - 4.4f, 0, 6.0f + static_cast<float>(z / 5) * 2.5f});
    root->setRotation(eulerDegrees({0, 180, 0}));
    for (int l = 0; l < 12; ++l)
      meshObject(w, "Limb", root, limbs[l].pos, {}, limbs[l].size, "box", unit,
                 l == 1 || (l >= 4 && l < 6) ? Color{0.6f, 0.2f, 0.18f, 1} : Color{0.55f, 0.66f, 0.44f, 1});
  }
  GameObject* cam = w.createObject("Main Camera");
  cam->setPosition({0, 1.65f, -4});
  cam->setRotation(eulerDegrees({6, 0, 0}));
  cam->addComponent<Camera>()->cullingMask = ~layerBit(kWeaponLayer);
  GameObject* wc = w.createObject("Weapon Camera", cam);
  auto* weapon = wc->addComponent<Camera>();
  weapon->depth = 1;
  weapon->clearFlags = CameraClear::Depth;
  weapon->fieldOfView = 32;
  weapon->nearClip = 0.02f;
  weapon->cullingMask = layerBit(kWeaponLayer);
  MeshParams part;
  part.size = {0.08f, 0.1f, 0.5f};
  meshObject(w, "Gun", wc, {0.36f, -0.36f, 1.2f}, {}, Vec3(1), "bevelbox", part, {0.4f, 0.42f, 0.45f, 1}, kWeaponLayer);
  GameObject* smoke = w.createObject("Smoke");
  smoke->setPosition({3, 0.5f, 12});
  smoke->setRotation(eulerDegrees({-90, 0, 0}));
  auto* e = smoke->addComponent<ParticleEmitter>();
  e->loop = true;
  e->rate = 20;
  e->burst = 0;
  e->maxParticles = 80;
  e->lifetime = {2.5f, 3.5f};
  e->colorOverLife = {{0.3f, 0.3f, 0.3f, 0}, {0.3f, 0.3f, 0.3f, 0.6f}, {0.5f, 0.5f, 0.5f, 0}};
  e->sizeOverLife = {0.5f, 2.0f};
}

struct Context {
  std::unique_ptr<platform::Window> window;
  std::unique_ptr<Renderer> renderer;
  std::string error;
  Context() {
    platform::WindowOptions o;
    o.vsync = false;
    window = platform::Window::create(o, &error);
    if (window) renderer = Renderer::create({}, &error);
  }
};

Context& context() {
  static Context c;
  return c;
}

void BM_GameplayFrame(benchmark::State& state) {
  Context& c = context();
  if (!c.renderer) {
    state.SkipWithError(("no GLES 3 renderer: " + c.error).c_str());
    return;
  }
  World world;
  buildCrowd(world, static_cast<int>(state.range(0)));
  world.run(120);
  const Vec2 size = c.window->drawableSize();
  for (auto _ : state) {
    c.renderer->beginFrame(size);
    c.renderer->renderWorld(world);
    auto& ui = c.renderer->ui();
    ui.fillRect({24, 24}, {330, 60}, {0, 0, 0, 0.45f}, 14);
    ui.text("12 450", {1300, 24}, 32, {1, 1, 1, 1}, FontStyle::Bold);
    ui.sprite("joystick_base", {60, 450}, {280, 670});
    ui.sprite("button_round", {1330, 490}, {1490, 650}, {0.86f, 0.2f, 0.16f, 0.8f});
    c.renderer->endFrame();
    glFinish();
    c.window->swap();
  }
  const RenderStats& s = c.renderer->stats();
  state.counters["draw_calls"] = s.drawCalls;
  state.counters["shadow_calls"] = s.shadowDrawCalls;
  state.counters["ui_calls"] = s.uiDrawCalls;
  state.counters["instances"] = s.instances;
  state.counters["triangles"] = static_cast<double>(s.triangles);
  state.counters["cpu_ms"] = s.cpuMilliseconds;
}
BENCHMARK(BM_GameplayFrame)->Arg(25)->Arg(100)->Unit(benchmark::kMillisecond);

// The CPU side alone: gathering, sorting and uploading without waiting for the rasteriser.
void BM_SubmitOnly(benchmark::State& state) {
  Context& c = context();
  if (!c.renderer) {
    state.SkipWithError(("no GLES 3 renderer: " + c.error).c_str());
    return;
  }
  World world;
  buildCrowd(world, 25);
  world.run(120);
  const Vec2 size = c.window->drawableSize();
  double cpu = 0;
  for (auto _ : state) {
    c.renderer->beginFrame(size);
    c.renderer->renderWorld(world);
    c.renderer->endFrame();
    cpu += c.renderer->stats().cpuMilliseconds;
    state.PauseTiming();
    glFinish();  // keep the driver's queue from growing; not part of the figure
    state.ResumeTiming();
  }
  state.counters["draw_calls"] = c.renderer->stats().drawCalls;
}
BENCHMARK(BM_SubmitOnly)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
