// Cost of navigation: building an arena's mesh when an environment comes up, the queries
// game code asks, and one frame of a crowd of agents chasing a moving player.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_builder.h"
#include "engine/nav/navigation.h"
#include "engine/scene/world.h"

namespace {

using engine::Vec3;

constexpr float kDt = 1.0f / 60.0f;
constexpr float kHalf = 30.0f;  // a 60 x 60 arena

// Ground, a perimeter wall and 30 crates and pillars of assorted sizes and headings,
// always the same ones.
void addArena(engine::NavMeshBuilder& b) {
  const engine::Quat none(1, 0, 0, 0);
  b.addBox(Vec3(0, -0.5f, 0), Vec3(kHalf, 0.5f, kHalf), none, true);
  b.addBox(Vec3(0, 1.5f, kHalf), Vec3(kHalf, 1.5f, 0.25f));
  b.addBox(Vec3(0, 1.5f, -kHalf), Vec3(kHalf, 1.5f, 0.25f));
  b.addBox(Vec3(kHalf, 1.5f, 0), Vec3(0.25f, 1.5f, kHalf));
  b.addBox(Vec3(-kHalf, 1.5f, 0), Vec3(0.25f, 1.5f, kHalf));
  engine::Random r(42);
  for (int i = 0; i < 30; ++i) {
    const Vec3 half(r.range(0.5f, 2.0f), r.range(0.5f, 1.5f), r.range(0.5f, 2.0f));
    const Vec3 at(r.range(-24.0f, 24.0f), half.y, r.range(-24.0f, 24.0f));
    b.addBox(at, half, engine::eulerDegrees(Vec3(0, r.range(0.0f, 90.0f), 0)));
  }
}

// Keeps the build's info line off the benchmark's output.
struct QuietLog {
  QuietLog() {
    previous = engine::log::setSink([](const engine::LogRecord&) {});
  }
  ~QuietLog() { engine::log::setSink(previous); }
  engine::LogSink previous;
};

void BM_NavMeshBuildArena(benchmark::State& state) {
  QuietLog quiet;
  engine::NavMeshBuilder b;
  b.settings().cellSize = static_cast<float>(state.range(0)) / 100.0f;
  addArena(b);
  int polygons = 0;
  for (auto _ : state) {
    auto mesh = b.build();
    if (!mesh) {
      state.SkipWithError("the arena did not build");
      return;
    }
    polygons = mesh->polygonCount();
    benchmark::DoNotOptimize(mesh);
  }
  state.counters["polygons"] = polygons;
  state.counters["cellSize"] = b.settings().cellSize;
}
BENCHMARK(BM_NavMeshBuildArena)->Arg(15)->Arg(20)->Unit(benchmark::kMillisecond);

std::unique_ptr<engine::NavMesh> arenaMesh() {
  QuietLog quiet;
  engine::NavMeshBuilder b;
  addArena(b);
  return b.build();
}

void BM_NavFindPathAcrossArena(benchmark::State& state) {
  auto mesh = arenaMesh();
  engine::Random r(7);
  std::vector<std::pair<Vec3, Vec3>> pairs;
  for (int i = 0; i < 64; ++i)
    pairs.push_back({Vec3(r.range(-28.0f, 28.0f), 0, r.range(-28.0f, 28.0f)),
                     Vec3(r.range(-28.0f, 28.0f), 0, r.range(-28.0f, 28.0f))});
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& [a, b] = pairs[i++ % pairs.size()];
    benchmark::DoNotOptimize(mesh->findPath(a, b));
  }
}
BENCHMARK(BM_NavFindPathAcrossArena)->Unit(benchmark::kMicrosecond);

void BM_NavMoveAlongSurfaceFrameStep(benchmark::State& state) {
  auto mesh = arenaMesh();
  Vec3 p(-20, 0, -20);
  float angle = 0.0f;
  for (auto _ : state) {
    // A zombie's root motion for one frame: about 5 cm.
    angle += 0.01f;
    const Vec3 to = p + Vec3(std::cos(angle), 0, std::sin(angle)) * 0.05f;
    p = mesh->moveAlongSurface(p, to);
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_NavMoveAlongSurfaceFrameStep)->Unit(benchmark::kMicrosecond);

// Stands in for animation root motion: walks its object along the agent's heading.
class RootMotion : public engine::Behaviour {
 public:
  engine::NavMeshAgent* agent = nullptr;
  void update() override {
    gameObject().setPosition(gameObject().position() + agent->desiredVelocity() * (2.0f * kDt));
  }
};

// One frame of n agents chasing a player who circles the arena, everyone handed the
// player's position every frame (the worst case: the game's zombies only re-aim when they
// switch between chasing and attacking). range(1): 0 = agents move themselves, 1 = speed 0
// with root motion moving them, as the walking zombies do.
void BM_NavAgentsChaseFrame(benchmark::State& state) {
  QuietLog quiet;
  engine::World world(9);
  engine::Navigation& nav = world.system<engine::Navigation>();
  {
    engine::NavMeshBuilder b;
    addArena(b);
    if (!nav.build(b)) {
      state.SkipWithError("the arena did not build");
      return;
    }
  }
  const int n = static_cast<int>(state.range(0));
  const bool rootMotion = state.range(1) != 0;
  std::vector<engine::NavMeshAgent*> agents;
  engine::Random r(11);
  for (int i = 0; i < n; ++i) {
    engine::GameObject* o = world.createObject("Zombie");
    Vec3 p(r.range(-27.0f, 27.0f), 0, r.range(-27.0f, 27.0f));
    if (auto snapped = nav.nearestPoint(p)) p = *snapped;
    o->setPosition(p);
    auto* a = o->addComponent<engine::NavMeshAgent>();
    a->stoppingDistance = 1.5f;
    if (rootMotion) {
      a->speed = 0.0f;
      o->addComponent<RootMotion>()->agent = a;
    }
    agents.push_back(a);
  }
  float t = 0.0f;
  auto frame = [&] {
    t += kDt;
    const Vec3 player(std::cos(t * 0.25f) * 15.0f, 0, std::sin(t * 0.25f) * 15.0f);  // about 4 units a second
    for (engine::NavMeshAgent* a : agents) a->setDestination(player);
    world.step(kDt);
  };
  // Past the first frames, where every agent searches its first path.
  for (int i = 0; i < 120; ++i) frame();
  long long searches = 0, frames = 0;
  for (auto _ : state) {
    frame();
    searches += nav.lastFrame().searches;
    ++frames;
  }
  state.counters["searches/frame"] = frames ? static_cast<double>(searches) / static_cast<double>(frames) : 0.0;
}
BENCHMARK(BM_NavAgentsChaseFrame)
    ->ArgNames({"agents", "rootMotion"})
    ->Args({25, 0})
    ->Args({200, 0})
    ->Args({200, 1})
    ->Unit(benchmark::kMicrosecond);

// The frame in which 200 agents are first given somewhere to go: only the frame's budget
// of searches runs, the rest wait for the next frames.
void BM_NavAgentsFirstDestinationFrame(benchmark::State& state) {
  QuietLog quiet;
  engine::World world(9);
  engine::Navigation& nav = world.system<engine::Navigation>();
  {
    engine::NavMeshBuilder b;
    addArena(b);
    nav.build(b);
  }
  std::vector<engine::NavMeshAgent*> agents;
  engine::Random r(11);
  for (int i = 0; i < 200; ++i) {
    engine::GameObject* o = world.createObject("Zombie");
    o->setPosition(Vec3(r.range(-27.0f, 27.0f), 0, r.range(-27.0f, 27.0f)));
    agents.push_back(o->addComponent<engine::NavMeshAgent>());
  }
  world.step(kDt);
  for (auto _ : state) {
    state.PauseTiming();
    for (engine::NavMeshAgent* a : agents) a->resetPath();
    world.step(kDt);
    for (engine::NavMeshAgent* a : agents) a->setDestination(Vec3(r.range(-20.0f, 20.0f), 0, r.range(-20.0f, 20.0f)));
    state.ResumeTiming();
    world.step(kDt);
  }
  state.counters["searches"] = nav.lastFrame().searches;
}
BENCHMARK(BM_NavAgentsFirstDestinationFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
