#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"

namespace {
std::vector<std::string> events;

class Probe : public engine::Behaviour {
 public:
  std::string label = "?";
  void awake() override { events.push_back(label + ".awake"); }
  void onEnable() override { events.push_back(label + ".enable"); }
  void start() override { events.push_back(label + ".start"); }
  void update() override { events.push_back(label + ".update"); }
  void onDisable() override { events.push_back(label + ".disable"); }
  void onDestroy() override { events.push_back(label + ".destroy"); }
  void Ping(float v) { events.push_back(label + ".ping " + std::to_string(static_cast<int>(v))); }
};
ROTLINE_BEHAVIOUR(Probe) {
  t.field("label", &Probe::label);
  t.method("Ping", &Probe::Ping);
}

// Only overrides start: it must never be put on the per-frame list.
class StartOnly : public engine::Behaviour {
 public:
  int starts = 0;
  void start() override { ++starts; }
};

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override { events.clear(); }
  engine::World world{7};
};

engine::GameObject* withProbe(engine::World& w, const std::string& label, engine::GameObject* parent = nullptr,
                              bool active = true) {
  auto* o = active ? w.createObject(label, parent) : w.createInactiveObject(label, parent);
  o->addComponent<Probe>()->label = label;
  return o;
}
}  // namespace

TEST_F(LifecycleTest, AwakeOfEveryObjectRunsBeforeAnyStartAndStartBeforeFirstUpdate) {
  // Labels are set after awake for objects built in code, so build through a scene document
  // where fields are read before anything wakes.
  nlohmann::json doc = {{"objects",
                         {{{"name", "A"}, {"behaviours", {{{"type", "Probe"}, {"fields", {{"label", "A"}}}}}}},
                          {{"name", "B"}, {"behaviours", {{{"type", "Probe"}, {"fields", {{"label", "B"}}}}}}}}}};
  ASSERT_TRUE(world.scenes().loadSceneDocument(doc, "test"));
  world.step(1.0f / 60);
  const std::vector<std::string> expected = {"A.awake", "A.enable", "B.awake",  "B.enable",
                                             "A.start", "B.start",  "A.update", "B.update"};
  EXPECT_EQ(events, expected);
}

TEST_F(LifecycleTest, InactiveObjectWakesOnFirstActivationOnly) {
  auto* parent = world.createInactiveObject("P");
  auto* child = world.createObject("C", parent);
  child->addComponent<Probe>()->label = "C";
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(child->activeInHierarchy());
  world.step(0.016f);
  EXPECT_TRUE(events.empty()) << "nothing under an inactive parent runs";
  parent->setActive(true);
  world.step(0.016f);
  parent->setActive(false);
  parent->setActive(true);
  world.step(0.016f);
  const std::vector<std::string> expected = {"C.awake",   "C.enable", "C.start", "C.update",
                                             "C.disable", "C.enable", "C.update"};
  EXPECT_EQ(events, expected);
}

TEST_F(LifecycleTest, DestroyHappensAtEndOfFrameAndHandlesGoStale) {
  auto* o = withProbe(world, "X");
  engine::Handle<engine::GameObject> h = o;
  engine::Handle<Probe> hp = o->getComponent<Probe>();
  world.step(0.016f);
  events.clear();
  world.destroy(o);  // outside a frame: at once
  EXPECT_FALSE(h);
  EXPECT_FALSE(hp);
  EXPECT_TRUE(h.stale());
  EXPECT_EQ(events, (std::vector<std::string>{"X.disable", "X.destroy"}));

  // A destroy with a delay waits for game time, which stops at time scale 0.
  auto* d = withProbe(world, "D");
  engine::Handle<engine::GameObject> hd = d;
  world.destroy(d, 0.5f);
  world.run(20);
  EXPECT_TRUE(hd);
  world.time().timeScale = 0.0f;
  world.run(60);
  EXPECT_TRUE(hd);
  world.time().timeScale = 1.0f;
  world.run(20);
  EXPECT_FALSE(hd);
}

TEST_F(LifecycleTest, PerFrameListHoldsOnlyBehavioursThatTick) {
  auto* o = world.createObject("S");
  auto* s = o->addComponent<StartOnly>();
  world.run(3);
  EXPECT_EQ(s->starts, 1);
}

TEST_F(LifecycleTest, MessagesReachReceiversAndMissingReceiversAreFine) {
  auto* root = withProbe(world, "R");
  auto* mid = world.createObject("M", root);  // no receiver here
  auto* leaf = withProbe(world, "L", mid);
  events.clear();
  engine::LogCapture logs;
  leaf->sendMessageUpwards("Ping", 3.0f);
  root->broadcastMessage("Ping", 4);
  mid->sendMessage("Ping", 5.0f);
  root->sendMessage("NoSuchMethod");
  const std::vector<std::string> expected = {"L.ping 3", "R.ping 3", "R.ping 4", "L.ping 4"};
  EXPECT_EQ(events, expected);
  EXPECT_EQ(logs.count(engine::LogLevel::Warning), 0);
  // A wrongly typed argument is dropped with a warning, not a crash.
  root->sendMessage("Ping", std::string("text"));
  EXPECT_EQ(logs.count(engine::LogLevel::Warning, "Probe.Ping"), 1);
}

TEST_F(LifecycleTest, FindSkipsInactiveAndDestroyedObjects) {
  auto* a = world.createObject("Enemy");
  auto* inactive = world.createObject("Hidden");
  inactive->setActive(false);
  auto* child = world.createObject("Head", a);
  EXPECT_EQ(world.find("Enemy"), a);
  EXPECT_EQ(world.find("Enemy/Head"), child);
  EXPECT_EQ(world.find("Hidden"), nullptr);
  world.step(0.016f);
  a->addComponent<Probe>();
  EXPECT_EQ(world.findObjectOfType<Probe>(), a->getComponent<Probe>());
  // Asked to go inside a frame: not found any more, gone at the end of the frame.
  struct Killer : engine::Behaviour {
    engine::GameObject* target = nullptr;
    engine::World* w = nullptr;
    bool seenAfter = true;
    void update() override {
      if (!target) return;
      w->destroy(target);
      seenAfter = w->find("Enemy") != nullptr;
      target = nullptr;
    }
  };
  auto* k = world.createObject("K")->addComponent<Killer>();
  k->target = a;
  k->w = &world;
  world.step(0.016f);
  EXPECT_FALSE(k->seenAfter);
  EXPECT_EQ(world.findObjectOfType<Probe>(), nullptr);
}

TEST_F(LifecycleTest, TransformTreeComposesAndReparentingKeepsWorldPose) {
  auto* p = world.createObject("P");
  p->setPosition({10, 0, 0});
  p->setEulerAngles({0, 90, 0});  // +Z forward turns to +X
  auto* c = world.createObject("C", p);
  c->setLocalPosition({0, 0, 2});
  EXPECT_NEAR(c->position().x, 12.0f, 1e-4);
  EXPECT_NEAR(c->position().z, 0.0f, 1e-4);
  EXPECT_NEAR(p->forward().x, 1.0f, 1e-5);
  c->setParent(nullptr);
  EXPECT_NEAR(c->position().x, 12.0f, 1e-4);
  EXPECT_NEAR(c->eulerAngles().y, 90.0f, 1e-3);
  // Euler round trip for a first-person pose.
  c->setEulerAngles({-20, 135, 0});
  EXPECT_NEAR(c->eulerAngles().x, 340.0f, 1e-3);
  EXPECT_NEAR(c->eulerAngles().y, 135.0f, 1e-3);
}

// The pose version is what the physics sync trusts: it must rise for an object whenever
// anything above it moves or it changes parent, also once it has been read (and cached),
// and stay put while nothing on its chain changes. setPositionAndRotation is one change.
TEST_F(LifecycleTest, PoseVersionRisesWithAnyChangeAlongTheParentChain) {
  auto* root = world.createObject("Root");
  auto* bone = world.createObject("Bone", root);
  auto* tip = world.createObject("Tip", bone);
  auto* other = world.createObject("Other");
  std::uint64_t seen = tip->poseVersion();
  EXPECT_EQ(tip->poseVersion(), seen) << "read twice with nothing changed";
  const std::function<void()> changes[] = {
      [&] { root->setPosition({1, 0, 0}); },
      [&] { bone->setLocalRotation(engine::Quat(0.9f, 0.1f, 0, 0)); },
      [&] { root->setLocalScale({2, 2, 2}); },
      [&] { tip->setLocalPosition({0, 1, 0}); },
      [&] { bone->setParent(other); },
      [&] { other->setPositionAndRotation({0, 0, 3}, engine::Quat(1, 0, 0, 0)); },
  };
  for (std::size_t i = 0; i < std::size(changes); ++i) {
    (void)bone->poseVersion();  // the middle of the chain cached first
    changes[i]();
    const std::uint64_t now = tip->poseVersion();
    EXPECT_GT(now, seen) << "change " << i;
    EXPECT_EQ(tip->poseVersion(), now) << "change " << i;
    seen = now;
  }
  const engine::Vec3 at = tip->position();
  other->setPosition(other->position() + engine::Vec3(0, 0, 1));
  EXPECT_NEAR(tip->position().z, at.z + 1.0f, 1e-4) << "the tip rides on Other now";
  seen = tip->poseVersion();
  root->setPosition({5, 0, 0});
  EXPECT_EQ(tip->poseVersion(), seen) << "its old root is no longer above it";
}

namespace {
struct LateSystem : engine::System {
  explicit LateSystem(engine::World&) {}
  int order() const override { return -5; }
  int frames = 0;
  void beginFrame() override { ++frames; }
};
struct MakerSystem : engine::System {
  explicit MakerSystem(engine::World& w) : world(w) {}
  engine::World& world;
  int order() const override { return 10; }
  int frames = 0;
  void beginFrame() override {
    ++frames;
    world.system<LateSystem>();  // made while the frame walks the systems
  }
};
}  // namespace

TEST(SystemsTest, ASystemMadeDuringTheFrameDoesNotDisturbTheOthers) {
  engine::World w;
  auto& maker = w.system<MakerSystem>();
  w.run(3);
  EXPECT_EQ(maker.frames, 3) << "never skipped or run twice";
  EXPECT_EQ(w.system<LateSystem>().frames, 3) << "runs from the frame it was made in";
}

TEST_F(LifecycleTest, ObjectDestroyedBeforeItsFirstFrameNeverStarts) {
  auto* o = withProbe(world, "Gone");
  world.destroy(o);  // outside a frame: at once, while its start is still queued
  world.step(0.016f);
  // (The label is set after awake, so the first two read "?".)
  EXPECT_EQ(events, (std::vector<std::string>{"?.awake", "?.enable", "Gone.disable", "Gone.destroy"}));
}
