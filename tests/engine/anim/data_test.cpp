// The game's own animation data (assets/data/anim): every file loads, and the zombie,
// boss, weapon and holder controllers behave as the game code that drives them expects.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/anim/animation.h"
#include "engine/anim/animator.h"
#include "engine/anim/clip_generators.h"
#include "engine/anim/controller.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/world.h"

namespace {

using engine::Animator;
using engine::Vec3;

// Stand-ins for the zombie templates' event receivers.
class ZombieEvents : public engine::Behaviour {
 public:
  // Call counters that the tests read directly; the zombie test sets blows back to zero before it
  // measures.
  int blows = 0, shakes = 0, hitOffs = 0;
  void PlayerDamage() { ++blows; }
  void MobileShake() { ++shakes; }
  // Needs an Animator on the same object, which is why zombie() puts both components on Model.
  // Clearing the parameter here is what lets the controller leave its Hit state.
  void HitBoolOff() {
    ++hitOffs;
    gameObject().getComponent<Animator>()->setBool("Hit", false);
  }
  // Ends the object that carries the component, so a test must not use its raw pointer once this
  // event may have fired.
  void Destroyer() { world().destroy(&gameObject()); }
};
ROTLINE_BEHAVIOUR(ZombieEvents) {
  // Clip events carry a method name as text, so the strings registered here have to match the
  // names used in the animation data.
  t.method("PlayerDamage", &ZombieEvents::PlayerDamage);
  t.method("MobileShake", &ZombieEvents::MobileShake);
  t.method("HitBoolOff", &ZombieEvents::HitBoolOff);
  t.method("Destroyer", &ZombieEvents::Destroyer);
}

// Adds up the root motion it is handed and ignores the rotation. It never moves its object, so a
// test can tell motion passed to the agent from motion applied to the transform.
class AgentStandIn : public engine::Behaviour, public engine::RootMotionReceiver {
 public:
  Vec3 moved{0.0f};
  void onAnimatorMove(Vec3 dp, engine::Quat) override { moved += dp; }
};
ROTLINE_BEHAVIOUR(AgentStandIn) {}

struct AnimGameData : ::testing::Test {
  engine::World world{1};
  void SetUp() override {
    // Both caches outlive a single test, so they are emptied before and after each one; otherwise
    // a test could be served data loaded by an earlier one.
    engine::clearDataFileCache();
    engine::clearAnimationCache();
  }
  void TearDown() override {
    engine::clearDataFileCache();
    engine::clearAnimationCache();
  }

  // A zombie built as the rig documentation says: root (agent) -> Model (animator) -> bones.
  engine::GameObject* zombie(const char* controller, Animator** anim, ZombieEvents** events = nullptr,
                             AgentStandIn** agent = nullptr) {
    // The anim output is required and is written without a check, while events and agent may be
    // null. The returned object is the root, not the Model that holds the animator.
    auto* root = world.createObject("Zombie");
    auto* a = root->addComponent<AgentStandIn>();
    auto* model = world.createObject("Model", root);
    auto* hips = world.createObject("Hips", model);
    hips->setLocalPosition({0, 1.0f, 0});
    auto* spine = world.createObject("Spine", hips);
    auto* chest = world.createObject("Chest", spine);
    auto* neck = world.createObject("Neck", chest);
    auto* head = world.createObject("Head", neck);
    world.createObject("Jaw", head);
    // Paired bones carry the side as a suffix, as in UpperArm.L. Arms hang from Chest and legs
    // from Hips.
    for (const char* side : {".L", ".R"}) {
      auto* upper = world.createObject(std::string("UpperArm") + side, chest);
      world.createObject(std::string("LowerArm") + side, upper);
      auto* thigh = world.createObject(std::string("UpperLeg") + side, hips);
      world.createObject(std::string("LowerLeg") + side, thigh);
    }
    auto* e = model->addComponent<ZombieEvents>();
    auto* an = model->addComponent<Animator>();
    an->controller = controller;
    *anim = an;
    if (events) *events = e;
    if (agent) *agent = a;
    return root;
  }
  // Rounds to whole frames, so 0.5 s at the default step is 30 frames. Truncating could drop a
  // frame when the division lands just under a whole number.
  void run(float seconds, float dt = 1.0f / 60.0f) { world.run(static_cast<int>(std::lround(seconds / dt)), dt); }
};

TEST_F(AnimGameData, EveryAnimationFileLoads) {
  const auto dir = engine::assetRoot() / "data/anim";
  int controllers = 0, libraries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".json") continue;
    const std::string rel = "data/anim/" + entry.path().filename().string();
    SCOPED_TRACE(rel);
    const auto doc = engine::loadDataFile(rel);
    try {
      // A document with "states" is taken for a controller, and every other JSON file has to load
      // as a clip library.
      if (doc->contains("states")) {
        const auto c = engine::loadController(rel);
        EXPECT_FALSE(c->states.empty());
        ++controllers;
      } else {
        EXPECT_FALSE(engine::loadClipLibrary(rel).empty());
        ++libraries;
      }
    } catch (const engine::DataError& e) {
      ADD_FAILURE() << e.what();
    }
  }
  // Lower bounds, so new files can be added freely, yet an empty folder or files sorted into the
  // wrong kind still fail the test.
  EXPECT_GE(controllers, 4);
  EXPECT_GE(libraries, 5);
}

TEST_F(AnimGameData, ZombieBonesAreTheDocumentedOnes) {
  const std::set<std::string> documented(std::begin(engine::kHumanoidBones), std::end(engine::kHumanoidBones));
  for (const char* path : {"data/anim/zombie.json", "data/anim/zombie_brute.json"}) {
    const auto c = engine::loadController(path);
    for (const auto& b : c->layout.bones) EXPECT_TRUE(documented.count(b)) << path << ": " << b;
  }
  // The capture starts before the rig is built, so that warnings from both setup and the first
  // frames are counted.
  engine::LogCapture cap;
  Animator* a;
  zombie("data/anim/zombie.json", &a);
  run(0.5f);
  EXPECT_EQ(cap.count(engine::LogLevel::Warning), 0) << "a rig built by the documentation binds every bone";
}

TEST_F(AnimGameData, ZombieFollowsAnimStateAndFlinchesUntilHitBoolOff) {
  Animator* a;
  ZombieEvents* ev;
  zombie("data/anim/zombie.json", &a, &ev);
  // No parameter has been set yet, so this checks the controller's own default for animState.
  run(0.1f);
  EXPECT_EQ(a->currentStateName(), "Chase") << "7, the default chase";
  struct Case {
    int animState;
    const char* state;
  } cases[] = {{0, "Walk"}, {8, "Run"}, {7, "Chase"}, {3, "Attack"}};
  // Attack comes last because the blow count below carries on from that state.
  for (const auto& c : cases) {
    a->setInteger("animState", c.animState);
    // Half a second has to cover the whole blend: the checks want the new state reached and no
    // transition still running.
    run(0.5f);
    EXPECT_EQ(a->currentStateName(), c.state) << c.animState;
    EXPECT_FALSE(a->isInTransition());
  }
  // In the attack: one blow per pass of the attack clip.
  ev->blows = 0;
  const auto asset = engine::loadController("data/anim/zombie.json");
  // Follows the state's first motion to its clip, so the test keeps working when the attack's
  // length changes in the data.
  const float attackLength =
      asset
          ->clips[static_cast<std::size_t>(
              asset->states[static_cast<std::size_t>(asset->stateIndex("Attack"))].motions[0].clip)]
          ->length;
  // Counting may begin partway through a pass. A window of three whole lengths still crosses the
  // blow event three times, wherever it starts.
  run(attackLength * 3);
  EXPECT_EQ(ev->blows, 3);

  // A hit: flinch, the clip's event clears Hit, back to the attack.
  a->setBool("Hit", true);
  run(0.1f);
  EXPECT_EQ(a->currentStateName(), "Hit");
  // Leaves time for the flinch to reach its event and blend back. animState is still 3, so the
  // state returned to is Attack.
  run(1.0f);
  EXPECT_EQ(ev->hitOffs, 1);
  EXPECT_FALSE(a->getBool("Hit"));
  EXPECT_EQ(a->currentStateName(), "Attack");
}

TEST_F(AnimGameData, ZombieRootMotionGoesToTheAgentAtTheClipsSpeed) {
  Animator* a;
  AgentStandIn* agent;
  auto* root = zombie("data/anim/zombie.json", &a, nullptr, &agent);
  // Turning by -90 degrees about Y takes forward from +Z to -X, so motion reported in the model's
  // own axes would show up in z and fail the checks below.
  root->setEulerAngles({0, -90, 0});  // facing -X
  a->applyRootMotion = true;
  a->setInteger("animState", 8);
  run(0.5f);
  ASSERT_EQ(a->currentStateName(), "Run");
  // Whatever was gathered while blending from the default state into Run is dropped, so the next 2
  // s measure the run clip alone: 3 x 2 = 6.
  agent->moved = Vec3(0.0f);
  run(2.0f);
  EXPECT_NEAR(agent->moved.x, -6.0f, 0.01f) << "the run clip's 3 m/s";
  EXPECT_NEAR(agent->moved.z, 0.0f, 0.01f);
  EXPECT_EQ(root->position(), Vec3(0.0f)) << "the agent moves the zombie, not the animator";
}

TEST_F(AnimGameData, BruteNeverFlinchesAndSlamsWithMobileShake) {
  Animator* a;
  ZombieEvents* ev;
  zombie("data/anim/zombie_brute.json", &a, &ev);
  a->setInteger("animState", 3);
  // Hit stays set for the whole test, as nothing clears it, so the brute must ignore it both while
  // attacking and when changing to Walk.
  a->setBool("Hit", true);
  run(6.0f);
  EXPECT_EQ(a->currentStateName(), "Attack");
  EXPECT_GE(ev->shakes, 3);
  // The brute's attack reports through MobileShake in place of PlayerDamage, the reverse of the
  // ordinary zombie's.
  EXPECT_EQ(ev->blows, 0);
  a->setInteger("animState", 0);
  run(0.5f);
  EXPECT_EQ(a->currentStateName(), "Walk");
}

TEST_F(AnimGameData, BruteDeathEndsByDestroyingItsObject) {
  // The bones are flat children here, not nested as in zombie(), since this test is about the
  // closing event and its timing, not the pose.
  nlohmann::json bones = nlohmann::json::array();
  for (const char* b : engine::kHumanoidBones) bones.push_back({{"name", b}});
  nlohmann::json doc = {
      {"object",
       {{"name", "DeadBrute"},
        {"children", bones},
        {"behaviours",
         {{{"type", "ZombieEvents"}},
          {{"type", "Animation"},
           {"fields", {{"clips", {"data/anim/zombie_clips.json#brute_death"}}, {"clip", "brute_death"}}}}}}}}};
  auto* o = engine::instantiate(world, doc, "test");
  ASSERT_NE(o, nullptr);
  // A handle turns false once its object is gone, whereas o would be left dangling. For the same
  // reason the length is read before the clip runs out.
  const engine::Handle<engine::GameObject> h(o);
  auto* anim = o->getComponent<engine::Animation>();
  const float length = anim->clipLength("brute_death");
  ASSERT_GT(length, 0.5f);
  // The clip starts from the "clip" field without a call to play. The two runs stop 0.1 s before
  // its end and 0.1 s after it, which pins the destruction to the end of the fall.
  run(length - 0.1f);
  EXPECT_TRUE(h);
  run(0.2f);
  EXPECT_FALSE(h) << "Destroyer at the end of the fall";
}

TEST_F(AnimGameData, WeaponClipSetsCarryTheFirearmsClips) {
  for (const char* file : {"data/anim/weapon_rifle.json", "data/anim/weapon_pistol.json",
                           "data/anim/weapon_shotgun.json", "data/anim/weapon_sniper.json"}) {
    SCOPED_TRACE(file);
    auto* weapon = world.createObject("Weapon");
    auto* gun = world.createObject("Gun", weapon);
    // All four weapons get the same set of parts under Gun, whichever of them a given clip set
    // moves.
    world.createObject("Magazine", gun);
    world.createObject("Pump", gun);
    world.createObject("Bolt", gun);
    auto* anim = weapon->addComponent<engine::Animation>();
    anim->clips = {file};
    for (const char* name : {"fire", "reload", "ready", "hide"}) {
      ASSERT_TRUE(anim->hasClip(name)) << name;
      EXPECT_FALSE(engine::loadClip(file, name)->loop) << name << " must end, the firearm waits for it";
      EXPECT_FLOAT_EQ(anim->clipLength(name), engine::loadClip(file, name)->length);
    }
    anim->play("fire", 1.1f);
    // The second argument of play is a speed, so the clip finishes sooner: its length divided by
    // 1.1.
    const float expected = anim->clipLength("fire") / 1.1f;
    int frames = 0;
    // The frame limit, 5 s of playing time, keeps a clip that never ends from hanging the test.
    while (anim->isPlaying() && frames < 1000) {
      world.step(0.005f);
      ++frames;
    }
    // The end is noticed on a whole frame, so the measured time may be off by one 5 ms step; the
    // tolerance is just above that.
    EXPECT_NEAR(frames * 0.005f, expected, 0.006f);
    EXPECT_NEAR(glm::length(gun->localPosition()), 0.0f, 1e-4f) << "the kick comes back";
    anim->play("hide");
    // Runs on after the clip's motion to show that the lowered pose stays and the gun does not
    // spring back.
    run(1.0f);
    EXPECT_LT(gun->localPosition().y, -0.1f) << "put away and held down";
  }
}

TEST_F(AnimGameData, HolderControllersFollowSpeedAndGrounded) {
  for (const char* file : {"data/anim/weapon_holder.json", "data/anim/head_bob.json"}) {
    SCOPED_TRACE(file);
    auto* holder = world.createObject("Holder");
    auto* a = holder->addComponent<Animator>();
    a->controller = file;
    engine::LogCapture cap;
    // Path length added up frame by frame. A sway keeps returning to where it began, so the net
    // displacement would say little about it.
    float travelled[2] = {0, 0};
    for (int pass = 0; pass < 2; ++pass) {
      const float target = pass == 0 ? 0.0f : 8.0f;
      Vec3 last = holder->localPosition();
      for (int i = 0; i < 120; ++i) {
        // The last two arguments are a damping time and the frame's duration, so the value eases
        // towards its target and has to be set again every frame. The 120 frames give it 2 s to
        // settle.
        a->setFloat("speed", target, 0.2f, 1.0f / 60.0f);
        a->setBool("grounded", true);
        a->setBool("jump", false);
        world.step(1.0f / 60.0f);
        travelled[pass] += glm::length(holder->localPosition() - last);
        last = holder->localPosition();
      }
    }
    // A ratio between the two passes, not fixed distances, so one check fits both controllers
    // although their sway differs in size.
    EXPECT_GT(travelled[1], travelled[0] * 3) << "running sways far more than standing";
    a->setBool("grounded", false);
    run(0.5f);
    EXPECT_EQ(a->currentStateName(), "Air");
    a->setBool("grounded", true);
    run(0.5f);
    EXPECT_EQ(a->currentStateName(), "Move");
    EXPECT_EQ(cap.count(engine::LogLevel::Warning), 0) << "the player's three parameters all exist";
  }
}

}  // namespace
