// Session start costs: the player template with its whole weapon set, and the hand-over from
// the menu to a gameplay scene that has run its first frame (environment chosen, navmesh
// built, the carried weapon brought up).
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/prefs/prefs.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"

namespace bench_session {

constexpr float kFrame = 1.0f / 60.0f;

// A store of its own per run, so first-run defaults are written the way a new player's are.
struct Fresh {
  std::unique_ptr<engine::Prefs> store = engine::Prefs::inMemory();
  engine::World world{1};
  Fresh() {
    engine::Prefs::setCurrent(store.get());
    store->setInt("ConsentStatus", 1);  // answered: no consent card holding time
    world.scenes().loadBuildList();
  }
  ~Fresh() { engine::Prefs::setCurrent(nullptr); }
};

void BM_MenuToGameplayReady(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto fresh = std::make_unique<Fresh>();
    fresh->world.scenes().loadScene(0);
    fresh->world.step(kFrame);
    fresh->world.scenes().loadScene(1);
    fresh->world.step(kFrame);
    state.ResumeTiming();
    const bool loaded = fresh->world.scenes().loadScene(2);
    // The environment is switched on in the first frame and starts (navmesh) in the next.
    for (int i = 0; i < 3; ++i) fresh->world.step(kFrame);
    benchmark::DoNotOptimize(loaded);
    state.PauseTiming();
    fresh.reset();
    state.ResumeTiming();
  }
}
// The first hand-over of a process pays for parsing the templates and data files once; the
// later ones find them cached.
BENCHMARK(BM_MenuToGameplayReady)->Name("MenuToGameplayReady/first")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MenuToGameplayReady)->Name("MenuToGameplayReady/again")->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_PlayerWithEveryWeapon(benchmark::State& state) {
  Fresh fresh;
  for (auto _ : state) {
    engine::GameObject* player = engine::instantiate(fresh.world, engine::TemplateRef{"templates/player.json"});
    benchmark::DoNotOptimize(player);
    state.PauseTiming();
    fresh.world.destroy(player);
    fresh.world.step(kFrame);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PlayerWithEveryWeapon)->Unit(benchmark::kMillisecond);

}  // namespace bench_session

BENCHMARK_MAIN();
