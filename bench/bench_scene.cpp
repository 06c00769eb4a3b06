// Scene core costs: one frame of the world with N zombie-like objects (a root that moves
// every frame, 14 bone children, a routine and a repeating scheduled call each), object
// creation from a template document, and messages by name.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "engine/scene/registry.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/world.h"

namespace bench_scene {

// Gives each zombie its per-frame load: a moving and turning root, plus a routine and a timed call
// that start sets going. At 1.2 units and 10 degrees a second it walks a circle of roughly 7 units
// radius.
class Walker : public engine::Behaviour {
 public:
  float speed = 1.2f;
  int thinks = 0;
  void update() override {
    auto& o = gameObject();
    o.setPosition(o.position() + o.forward() * speed * time().deltaTime);
    o.rotate({0, 10.0f * time().deltaTime, 0});
  }
  void Think() { ++thinks; }
  engine::Routine groan() {
    // Never finishes; each wake-up only waits again, so the cost is that of resuming the routine.
    for (;;) co_await engine::wait(2.0f);
  }
  void start() override {
    startRoutine(groan());
    invokeRepeating("Think", 0.25f, 0.25f);
  }
};
// These names are what the rest of the file relies on: the template asks for the type "Walker",
// and the repeating call and the message benchmark ask for "Think".
ROTLINE_BEHAVIOUR(Walker) {
  t.field("speed", &Walker::speed);
  t.method("Think", &Walker::Think);
}

nlohmann::json zombieDoc() {
  // All 14 bones hang directly under the root rather than in a chain, which is why the path
  // "Zombie/Head" finds the head later.
  nlohmann::json bones = nlohmann::json::array();
  for (const char* b : {"Hips", "Spine", "Chest", "Neck", "Head", "UpperArm.L", "LowerArm.L", "UpperArm.R",
                        "LowerArm.R", "UpperLeg.L", "LowerLeg.L", "UpperLeg.R", "LowerLeg.R", "Jaw"})
    bones.push_back({{"name", b}, {"position", {0.0, 0.1, 0.0}}});
  return {
      {"object", {{"name", "Zombie"}, {"tag", "Enemy"}, {"behaviours", {{{"type", "Walker"}}}}, {"children", bones}}}};
}

void populate(engine::World& w, int n) {
  const auto doc = zombieDoc();
  for (int i = 0; i < n; ++i)
    engine::instantiate(w, doc, "zombie", {static_cast<float>(i % 20), 0, static_cast<float>(i / 20)});
  // Runs one frame so that start-up work is over before the caller begins timing.
  w.step(1.0f / 60);
}

void BM_FrameWithZombies(benchmark::State& state) {
  engine::World w(1);
  populate(w, static_cast<int>(state.range(0)));
  for (auto _ : state) w.step(1.0f / 60);
  state.SetLabel(std::to_string(w.objects().size()) + " objects");
}
BENCHMARK(BM_FrameWithZombies)->Arg(25)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_InstantiateZombieTemplate(benchmark::State& state) {
  engine::World w(1);
  const auto doc = zombieDoc();
  // Destroying inside the loop keeps the world from growing, so the time covers creation and
  // removal together.
  for (auto _ : state) {
    auto* z = engine::instantiate(w, doc, "zombie");
    w.destroyImmediate(z);
  }
}
BENCHMARK(BM_InstantiateZombieTemplate)->Unit(benchmark::kMicrosecond);

void BM_SendMessageUpwards(benchmark::State& state) {
  engine::World w(1);
  populate(w, 1);
  // The head has no behaviour of its own, so the message must climb to the root to reach Think.
  engine::GameObject* head = w.find("Zombie/Head");
  for (auto _ : state) head->sendMessageUpwards("Think");
}
BENCHMARK(BM_SendMessageUpwards);

}  // namespace bench_scene

BENCHMARK_MAIN();
