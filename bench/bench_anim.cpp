// Animation costs: the animation phase of one frame with N zombies on the game's own
// controller (15-bone rigs, mixed states, some cross-fading, root motion to a receiver),
// and the weapon's legacy player.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/anim/animation.h"
#include "engine/anim/animation_system.h"
#include "engine/anim/animator.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"

namespace bench_anim {

class Agent : public engine::Behaviour, public engine::RootMotionReceiver {
 public:
  engine::Vec3 moved{0.0f};
  void onAnimatorMove(engine::Vec3 dp, engine::Quat) override { moved += dp; }
};
ROTLINE_BEHAVIOUR(Agent) {}

engine::Animator* zombie(engine::World& w, int i) {
  auto* root = w.createObject("Zombie");
  root->setPosition({static_cast<float>(i % 20), 0, static_cast<float>(i / 20)});
  root->addComponent<Agent>();
  auto* model = w.createObject("Model", root);
  auto* hips = w.createObject("Hips", model);
  hips->setLocalPosition({0, 1.0f, 0});
  auto* spine = w.createObject("Spine", hips);
  auto* chest = w.createObject("Chest", spine);
  auto* neck = w.createObject("Neck", chest);
  auto* head = w.createObject("Head", neck);
  w.createObject("Jaw", head);
  for (const char* side : {".L", ".R"}) {
    auto* upper = w.createObject(std::string("UpperArm") + side, chest);
    w.createObject(std::string("LowerArm") + side, upper);
    auto* thigh = w.createObject(std::string("UpperLeg") + side, hips);
    w.createObject(std::string("LowerLeg") + side, thigh);
  }
  auto* a = model->addComponent<engine::Animator>();
  a->controller = "data/anim/zombie.json";
  a->applyRootMotion = true;
  return a;
}

// Zombies spread over the chase states and the attack, a few switching every so often.
void BM_AnimateZombies(benchmark::State& state) {
  engine::World w(1);
  const int n = static_cast<int>(state.range(0));
  std::vector<engine::Animator*> zs;
  const int kinds[] = {0, 7, 8, 3};
  for (int i = 0; i < n; ++i) {
    zs.push_back(zombie(w, i));
    zs.back()->setInteger("animState", kinds[i % 4]);
  }
  w.run(30, 1.0f / 60);
  auto& sys = w.system<engine::AnimationSystem>();
  long frame = 0;
  for (auto _ : state) {
    // One zombie in 50 changes its mind each frame: cross-fades are always running somewhere.
    for (int i = static_cast<int>(frame % 50); i < n; i += 50)
      zs[static_cast<std::size_t>(i)]->setInteger("animState", kinds[(i + frame / 50) % 4]);
    sys.animate(1.0f / 60);
    ++frame;
  }
  state.SetLabel(std::to_string(n) + " zombies, " + std::to_string(n * 15) + " bones");
}
BENCHMARK(BM_AnimateZombies)->Arg(25)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_WeaponFireLoop(benchmark::State& state) {
  engine::World w(1);
  auto* weapon = w.createObject("Rifle");
  auto* gun = w.createObject("Gun", weapon);
  w.createObject("Magazine", gun);
  auto* anim = weapon->addComponent<engine::Animation>();
  anim->clips = {"data/anim/weapon_rifle.json"};
  auto& sys = w.system<engine::AnimationSystem>();
  for (auto _ : state) {
    if (!anim->isPlaying()) anim->play("fire", 1.1f);
    sys.animate(1.0f / 60);
  }
}
BENCHMARK(BM_WeaponFireLoop)->Unit(benchmark::kNanosecond);

}  // namespace bench_anim

BENCHMARK_MAIN();
