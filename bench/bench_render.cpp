// What a gameplay frame costs the renderer, on the real game: the gameplay scene with each
// arena (the three stage arenas, survival, the bonus round), the player, the HUD and the
// touch controls, and 25 zombies alive (the wave manager's own spawning held, the player
// kept alive), at the phone's landscape size (1560x720, offscreen through the GL driver).
//   bench_render            every arena
// Reports the most draw calls in one frame (budget: 150) split by pass (shadow map, world
// cameras, interface), the most triangles and the CPU side of the frame; the time includes
// glFinish, so it is the software rasteriser's full cost. The world steps between frames,
// outside the timing, so the zombies move and strike as in play; `merges` counts the merged
// meshes of still props built during the timed frames (0 while nothing in the arena changes).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "app/touch_overlay.h"
#include "engine/input/touch_controls.h"
#include "engine/platform/window.h"
#include "engine/prefs/prefs.h"
#include "engine/render/render_scene.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "game/player/find_player.h"
#include "game/player/player_controller.h"
#include "game/session/mission_items.h"
#include "game/session/wave_manager.h"

#include <epoxy/gl.h>

namespace bench_render {

using namespace engine;
using namespace engine::render;

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kZombies = 25;

struct Context {
  std::unique_ptr<platform::Window> window;
  std::unique_ptr<Renderer> renderer;
  std::string error;
  Context() {
    platform::WindowOptions o;
    o.vsync = false;
    o.pauseOnFocusLoss = false;
    window = platform::Window::create(o, &error);
    if (window) renderer = Renderer::create({}, &error);
  }
};

Context& context() {
  static Context c;
  return c;
}

// The gameplay scene as a session loads it, on the arena asked for: stage and survival pick
// their arena from the world's seed, so seeds are tried until the wave manager picks it.
struct Arena {
  std::unique_ptr<Prefs> store = Prefs::inMemory();
  std::unique_ptr<World> world;
  game::WaveManager* waves = nullptr;

  Arena(int levelType, int environment) {
    Prefs::setCurrent(store.get());
    for (std::uint64_t seed = 1; seed < 64; ++seed) {
      store->setInt("ConsentStatus", 1);  // answered: no consent card holding time
      store->setInt("LevelType", levelType);
      world = std::make_unique<World>(seed);
      world->scenes().loadBuildList();
      world->scenes().loadScene(0);
      world->step(kFrame);
      world->scenes().loadScene(1);
      world->step(kFrame);
      world->scenes().loadScene(2);
      waves = nullptr;
      // The HUD wakes the wave system after its opening; the first zombie is due seconds later.
      for (int i = 0; i < 20 * 60 && !waves; ++i) {
        world->step(kFrame);
        waves = game::WaveManager::instance.get();
      }
      if (!waves) return;
      if (levelType == 1 || environment < 0 || waves->mission_num == environment) break;
    }
    waves->cancelInvoke();  // held: the bench sets the count
  }
  ~Arena() {
    world.reset();
    Prefs::setCurrent(nullptr);
  }

  void keepPlayerAlive() {
    if (game::playercontroller* body = game::findPlayer(*world).body) body->hitpoints = 1.0e9f;
  }

  // Spreads the zombies over the arena's spawn points, a little apart (as bench_zombies does).
  int spawn(int count) {
    const game::MissionItems* env = waves ? waves->environment() : nullptr;
    if (!env || env->zombie_spawnPoints.empty() || waves->zombies.empty()) return 0;
    int made = 0;
    for (int i = 0; i < count; ++i) {
      const auto& point = env->zombie_spawnPoints[static_cast<std::size_t>(i) % env->zombie_spawnPoints.size()];
      if (!point) continue;
      const float ring = static_cast<float>(i / static_cast<int>(env->zombie_spawnPoints.size()));
      const Vec3 at = point->position() + Vec3(0.7f * std::sin(ring), 0.0f, 0.7f * std::cos(ring));
      const auto& tpl = waves->zombies[static_cast<std::size_t>(i) % waves->zombies.size()];
      if (GameObject* z = instantiate(*world, tpl, at, Quat(1, 0, 0, 0))) {
        z->sendMessage("SetHitPoints", 1000000);
        ++made;
      }
    }
    return made;
  }
};

// levelType as stored (0 stage, 1 bonus, 2 survival); environment -1 = whichever the seed gives.
void BM_GameplayFrame(benchmark::State& state, int levelType, int environment) {
  Context& c = context();
  if (!c.renderer) {
    state.SkipWithError(("no GLES 3 renderer: " + c.error).c_str());
    return;
  }
  Arena arena(levelType, environment);
  if (!arena.waves || (levelType != 1 && environment >= 0 && arena.waves->mission_num != environment)) {
    state.SkipWithError("the gameplay scene did not start on that arena");
    return;
  }
  if (arena.spawn(kZombies) != kZombies) {
    state.SkipWithError("could not spawn the zombies (no arena, spawn points or templates)");
    return;
  }
  const Vec2 size = c.window->drawableSize();
  TouchControls touch;
  touch.setScreenSize(size.x, size.y);
  auto frame = [&] {
    c.renderer->beginFrame(size, kFrame);
    c.renderer->renderWorld(*arena.world);
    app::drawTouchControls(touch, c.renderer->ui());
    c.renderer->renderUi(*arena.world);
    c.renderer->endFrame();
    glFinish();
    c.window->swap();
  };
  // Past the loading cover, the zombies spread out from the spawn points and coming on.
  for (int i = 0; i < 6 * 60; ++i) {
    arena.keepPlayerAlive();
    arena.world->step(kFrame);
    if (i % 30 == 0) frame();
  }
  const int builds = arena.world->system<RenderScene>().staticBatches().builds();
  RenderStats most;
  double cpu = 0;
  int frames = 0;
  for (auto _ : state) {
    frame();
    const RenderStats& s = c.renderer->stats();
    if (s.drawCalls > most.drawCalls) most = s;
    most.triangles = std::max(most.triangles, s.triangles);
    cpu += s.cpuMilliseconds;
    ++frames;
    state.PauseTiming();
    arena.keepPlayerAlive();
    arena.world->step(kFrame);
    state.ResumeTiming();
  }
  state.counters["draw_calls"] = most.drawCalls;
  state.counters["shadow_calls"] = most.shadowDrawCalls;
  state.counters["ui_calls"] = most.uiDrawCalls;
  state.counters["world_calls"] = most.drawCalls - most.shadowDrawCalls - most.uiDrawCalls;
  state.counters["triangles"] = static_cast<double>(most.triangles);
  state.counters["cpu_ms"] = frames ? cpu / frames : 0.0;
  state.counters["merges"] = arena.world->system<RenderScene>().staticBatches().builds() - builds;
  state.counters["environment"] = levelType == 1 ? 0 : arena.waves->mission_num;
}
BENCHMARK_CAPTURE(BM_GameplayFrame, stage0, 0, 0)->Iterations(120)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GameplayFrame, stage1, 0, 1)->Iterations(120)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GameplayFrame, stage2, 0, 2)->Iterations(120)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GameplayFrame, survival, 2, -1)->Iterations(120)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GameplayFrame, bonus, 1, -1)->Iterations(120)->Unit(benchmark::kMillisecond);

}  // namespace bench_render

BENCHMARK_MAIN();
