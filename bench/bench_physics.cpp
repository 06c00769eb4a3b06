// Physics costs that the frame budget cares about: bullet ray casts in a small level, one
// physics step with a wave of zombie-like kinematic capsules and some dynamic debris, and one
// move of the player's capsule.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/world.h"

namespace {

using engine::GameObject;
using engine::Vec3;

// Makes a box from its centre and full edge lengths. It carries a collider but no rigidbody; the
// step benchmarks add one to the returned object to turn it into debris.
GameObject* box(engine::World& w, const Vec3& at, const Vec3& size) {
  GameObject* o = w.createObject("Box");
  o->setPosition(at);
  o->addComponent<engine::BoxCollider>()->size = size;
  return o;
}

// A level of 40 colliders: floor, walls and crates, some pillars, a few kinematic bodies.
void buildLevel(engine::World& w) {
  // Every random number comes from the world's own generator, so the seed given to the world fixes
  // the layout. An extra draw here shifts all later ones, including the rays that BM_Raycast1000
  // takes from the same generator.
  engine::Random& r = w.random();
  // Centred half a unit down with a thickness of 1, which puts the top of the floor at y = 0.
  box(w, Vec3(0, -0.5f, 0), Vec3(60, 1, 60));
  for (int i = 0; i < 4; ++i) {
    // Quarter turns: i = 1 gives a centre of (25, 2, 0) and a yaw of 90 degrees, so the wall's
    // 50-unit side runs along z and closes that edge.
    const float a = 1.5707963f * static_cast<float>(i);
    GameObject* wall = box(w, Vec3(std::sin(a) * 25, 2, std::cos(a) * 25), Vec3(50, 4, 1));
    wall->setEulerAngles(Vec3(0, a * engine::kRadToDeg, 0));
  }
  for (int i = 0; i < 22; ++i) {
    // The centre height is half of the fixed 1.5 height, so crates rest on the floor whatever
    // their width and heading.
    GameObject* b = box(w, Vec3(r.range(-20.0f, 20.0f), 0.75f, r.range(-20.0f, 20.0f)),
                        Vec3(r.range(0.5f, 3.0f), 1.5f, r.range(0.5f, 3.0f)));
    b->setEulerAngles(Vec3(0, r.range(0.0f, 90.0f), 0));
  }
  for (int i = 0; i < 8; ++i) {
    GameObject* p = w.createObject("Pillar");
    p->setPosition(Vec3(r.range(-20.0f, 20.0f), 2, r.range(-20.0f, 20.0f)));
    auto* c = p->addComponent<engine::CapsuleCollider>();
    c->height = 4.0f;
    c->radius = 0.4f;
  }
  for (int i = 0; i < 5; ++i) {
    GameObject* z = w.createObject("Standing");
    z->setPosition(Vec3(r.range(-20.0f, 20.0f), 0, r.range(-20.0f, 20.0f)));
    z->addComponent<engine::Rigidbody>()->isKinematic = true;
    // Raises the capsule's centre above the object's origin, which stays at floor level like a
    // pair of feet.
    z->addComponent<engine::CapsuleCollider>()->center = Vec3(0, 1, 0);
  }
}

// Casts the same 1000 prepared rays in each iteration, so generating them is not timed. The
// reported time is for the whole batch, while the items rate counts single rays.
void BM_Raycast1000(benchmark::State& state) {
  engine::World w(5);
  buildLevel(w);
  engine::PhysicsWorld& physics = engine::physics(w);
  // Steps once before casting, so the first step's work on the new objects is not charged to the
  // rays.
  w.step(0.02f);
  struct Ray {
    Vec3 origin, dir;
  };
  std::vector<Ray> rays;
  engine::Random& r = w.random();
  for (int i = 0; i < 1000; ++i) {
    // The horizontal part of the direction has length 1 and the tilt is slight, so the whole
    // vector is at most about 1.02 long without being normalised.
    const float a = r.range(0.0f, 6.2831853f);
    rays.push_back({Vec3(r.range(-20.0f, 20.0f), r.range(0.5f, 2.0f), r.range(-20.0f, 20.0f)),
                    Vec3(std::sin(a), r.range(-0.2f, 0.1f), std::cos(a))});
  }
  int hits = 0;
  for (auto _ : state) {
    for (const Ray& ray : rays) {
      engine::RaycastHit hit;
      hits += physics.raycast(ray.origin, ray.dir, 100.0f, hit) ? 1 : 0;
    }
  }
  // Using the sum keeps the compiler from discarding the hit count as unused.
  benchmark::DoNotOptimize(hits);
  state.counters["colliders"] = static_cast<double>(physics.colliderCount());
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Raycast1000)->Unit(benchmark::kMicrosecond);

// One physics step with N zombies walking (kinematic capsules moved every step) and 20 pieces
// of debris, some flying, some resting, in the level above.
void BM_PhysicsStep(benchmark::State& state) {
  const int zombies = static_cast<int>(state.range(0));
  engine::World w(7);
  buildLevel(w);
  engine::PhysicsWorld& physics = engine::physics(w);
  std::vector<GameObject*> walkers;
  for (int i = 0; i < zombies; ++i) {
    GameObject* z = w.createObject("Zombie");
    // Spaces the zombies evenly on a circle of radius 15: about 3.8 units apart for 25 of them,
    // but only 0.47 for 200, so the larger run is also far more crowded.
    const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(zombies);
    z->setPosition(Vec3(std::sin(a) * 15, 0, std::cos(a) * 15));
    z->addComponent<engine::Rigidbody>()->isKinematic = true;
    z->addComponent<engine::CapsuleCollider>()->center = Vec3(0, 1, 0);
    walkers.push_back(z);
  }
  for (int i = 0; i < 20; ++i) {
    // Half-unit cubes in four layers of five: i = 7 lands at (0, 2, 3). The gaps between layers
    // make them fall once stepping starts.
    GameObject* d = box(w, Vec3(static_cast<float>(i % 5) - 2.0f, 1.0f + static_cast<float>(i / 5), 3.0f), Vec3(0.5f));
    d->addComponent<engine::Rigidbody>()->mass = 2.0f;
  }
  for (int i = 0; i < 60; ++i) w.step(0.02f);  // let the debris settle into a heap
  float t = 0.0f;
  for (auto _ : state) {
    t += 0.02f;
    for (std::size_t i = 0; i < walkers.size(); ++i) {
      // Each walker covers 0.03 units a step while its heading turns by 0.02 radians, so it
      // circles with a radius of 1.5 and stays near its start however many iterations run. The
      // index offsets the headings.
      const Vec3 p = walkers[i]->position();
      walkers[i]->setPosition(p + Vec3(std::sin(t + static_cast<float>(i)), 0, std::cos(t + static_cast<float>(i))) *
                                      0.03f);
    }
    // Steps physics directly instead of calling the world's step, so the rest of a world frame
    // stays out of the measurement. Moving the walkers is still timed.
    physics.fixedStep(0.02f);
  }
  state.counters["bodies"] = static_cast<double>(physics.bodyCount());
}
BENCHMARK(BM_PhysicsStep)->Arg(25)->Arg(200)->Unit(benchmark::kMicrosecond);

// As above, but each zombie also carries the hit zones shots need: a body box and a head
// sphere on bones that its animation moves every step.
void BM_PhysicsStepWithHitZones(benchmark::State& state) {
  const int zombies = static_cast<int>(state.range(0));
  engine::World w(7);
  buildLevel(w);
  engine::PhysicsWorld& physics = engine::physics(w);
  // Filled together, so the same index gives a zombie's root and its head.
  std::vector<GameObject*> walkers, heads;
  for (int i = 0; i < zombies; ++i) {
    GameObject* z = w.createObject("Zombie");
    const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(zombies);
    z->setPosition(Vec3(std::sin(a) * 15, 0, std::cos(a) * 15));
    z->addComponent<engine::Rigidbody>()->isKinematic = true;
    z->addComponent<engine::CapsuleCollider>()->center = Vec3(0, 1, 0);
    GameObject* spine = w.createObject("Spine", z);
    // The bones are nested, so moving the root carries both zones along; the head ends up at 1.1 +
    // 0.55 = 1.65 above the feet.
    spine->setLocalPosition(Vec3(0, 1.1f, 0));
    spine->addComponent<engine::BoxCollider>()->size = Vec3(0.5f, 0.7f, 0.3f);
    GameObject* head = w.createObject("Head", spine);
    head->setLocalPosition(Vec3(0, 0.55f, 0));
    head->addComponent<engine::SphereCollider>()->radius = 0.15f;
    walkers.push_back(z);
    heads.push_back(head);
  }
  for (int i = 0; i < 20; ++i) {
    GameObject* d = box(w, Vec3(static_cast<float>(i % 5) - 2.0f, 1.0f + static_cast<float>(i / 5), 3.0f), Vec3(0.5f));
    d->addComponent<engine::Rigidbody>()->mass = 2.0f;
  }
  for (int i = 0; i < 60; ++i) w.step(0.02f);
  float t = 0.0f;
  for (auto _ : state) {
    t += 0.02f;
    for (std::size_t i = 0; i < walkers.size(); ++i) {
      // One phase drives both motions: the head nods 10 degrees either way, three times for each
      // full turn of the walk.
      const float phase = t + static_cast<float>(i);
      walkers[i]->setPosition(walkers[i]->position() + Vec3(std::sin(phase), 0, std::cos(phase)) * 0.03f);
      heads[i]->setLocalEulerAngles(Vec3(10.0f * std::sin(phase * 3.0f), 0, 0));  // the walk's nod
    }
    physics.fixedStep(0.02f);
  }
  // Each zombie brings three colliders, so 200 of them add 600 to the level's 40 and the 20 debris
  // boxes.
  state.counters["colliders"] = static_cast<double>(physics.colliderCount());
}
BENCHMARK(BM_PhysicsStepWithHitZones)->Arg(25)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_ControllerMove(benchmark::State& state) {
  engine::World w(9);
  buildLevel(w);
  GameObject* p = w.createObject("Player");
  p->setPosition(Vec3(0, 0.1f, 0));
  auto* cc = p->addComponent<engine::CharacterController>();
  cc->center = Vec3(0, 1, 0);
  w.step(0.02f);
  float a = 0.0f;
  for (auto _ : state) {
    a += 0.05f;
    // The scale applies to the downward part too: each move presses down by 0.005, so the starting
    // gap of 0.1 takes about 20 moves to close.
    cc->move(Vec3(std::sin(a), -0.05f, std::cos(a)) * 0.1f);
  }
}
BENCHMARK(BM_ControllerMove)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
