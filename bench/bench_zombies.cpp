// What a zombie costs the simulation step, on the real gameplay scene: the stage arena the
// first level picks, its navigation mesh, the real zombie templates, the player with the
// carried weapon. The wave manager's own spawning is held and the player kept alive, so the
// count stays where it is set; the zombies chase and strike as in play.
//   bench_zombies            25, 100, 200 and 500 alive
// Reports the step's mean and p99 and the microseconds per zombie (mean / count).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/prefs/prefs.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "game/player/find_player.h"
#include "game/player/player_controller.h"
#include "game/session/mission_items.h"
#include "game/session/wave_manager.h"

namespace bench_zombies {

constexpr float kFrame = 1.0f / 60.0f;

struct Arena {
  std::unique_ptr<engine::Prefs> store = engine::Prefs::inMemory();
  engine::World world{7};
  game::WaveManager* waves = nullptr;

  Arena() {
    engine::Prefs::setCurrent(store.get());
    store->setInt("ConsentStatus", 1);  // answered: no consent card holding time
    world.scenes().loadBuildList();
    world.scenes().loadScene(0);
    world.step(kFrame);
    world.scenes().loadScene(1);
    world.step(kFrame);
    world.scenes().loadScene(2);
    // The HUD wakes the wave system after its opening; the first zombie is due seconds later.
    for (int i = 0; i < 20 * 60 && !waves; ++i) {
      world.step(kFrame);
      waves = game::WaveManager::instance.get();
    }
    if (waves) waves->cancelInvoke();  // held: the bench sets the count
  }
  ~Arena() { engine::Prefs::setCurrent(nullptr); }

  void keepPlayerAlive() {
    if (game::playercontroller* body = game::findPlayer(world).body) body->hitpoints = 1.0e9f;
  }

  // Spreads `count` zombies over the arena's spawn points, a little apart.
  int spawn(int count) {
    const game::MissionItems* env = waves ? waves->environment() : nullptr;
    if (!env || env->zombie_spawnPoints.empty() || waves->zombies.empty()) {
      return 0;
    }
    int made = 0;
    for (int i = 0; i < count; ++i) {
      const auto& point = env->zombie_spawnPoints[static_cast<std::size_t>(i) % env->zombie_spawnPoints.size()];
      if (!point) continue;
      const float ring = static_cast<float>(i / static_cast<int>(env->zombie_spawnPoints.size()));
      const engine::Vec3 at = point->position() + engine::Vec3(0.7f * std::sin(ring), 0.0f, 0.7f * std::cos(ring));
      const auto& tpl = waves->zombies[static_cast<std::size_t>(i) % waves->zombies.size()];
      if (engine::GameObject* z = engine::instantiate(world, tpl, at, engine::Quat(1, 0, 0, 0))) {
        z->sendMessage("SetHitPoints", 1000000);
        ++made;
      }
    }
    return made;
  }
};

void BM_StepWithZombies(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Arena arena;
  const int made = arena.spawn(count);
  if (made != count) {
    state.SkipWithError("could not spawn the zombies (no arena, spawn points or templates)");
    return;
  }
  // Settle: spawn frames, first paths, the pile-up at the spawn points spreading out.
  for (int i = 0; i < 120; ++i) {
    arena.keepPlayerAlive();
    arena.world.step(kFrame);
  }
  std::vector<double> ms;
  for (auto _ : state) {
    arena.keepPlayerAlive();
    const auto t0 = std::chrono::steady_clock::now();
    arena.world.step(kFrame);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  double sum = 0;
  for (double v : ms) sum += v;
  const double mean = ms.empty() ? 0 : sum / static_cast<double>(ms.size());
  state.counters["mean_ms"] = mean;
  state.counters["p99_ms"] = ms.empty() ? 0 : ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  state.counters["us_per_zombie"] = mean * 1000.0 / count;
}
BENCHMARK(BM_StepWithZombies)->Arg(25)->Arg(100)->Arg(200)->Arg(500)->Iterations(600)->Unit(benchmark::kMillisecond);

}  // namespace bench_zombies

BENCHMARK_MAIN();
