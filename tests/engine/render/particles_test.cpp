/*
 * Builds particle emitters in a small World, steps it by whole frames and checks how many
 * particles live and where they are. Counts change as the world steps, while position, size and
 * colour come from evaluating a particle at a chosen time, so curve and motion checks need no
 * stepping. Emitter fields have to be set before the object is activated, because activation plays
 * the burst. The last test fills the same fields from scene JSON and expects a wrong enum name to
 * be refused with its path.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/render/particles.h"
#include "engine/render/render_scene.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"

using namespace engine;
using namespace engine::render;

namespace {
constexpr float kDt = 1.0f / 60.0f;

// A fresh world is made per test with the value 3. Tests that compare random results build further
// worlds from the same value, so equal draws are expected.
struct ParticlesTest : ::testing::Test {
  World world{3};
  ParticleEmitter* make(const std::function<void(ParticleEmitter&)>& setup, Vec3 pos = Vec3(0.0f)) {
    // The object starts inactive so that setup runs before the burst. If it were active when the
    // component was added, the burst would play with default fields.
    GameObject* o = world.createInactiveObject("Effect");
    o->setPosition(pos);
    auto* e = o->addComponent<ParticleEmitter>();
    setup(*e);
    o->setActive(true);
    return e;
  }
};
}  // namespace

TEST_F(ParticlesTest, BurstPlaysOnActivationAndDiesWithItsLifetime) {
  auto* e = make([](ParticleEmitter& p) {
    p.burst = 12;
    p.duration = 0.2f;
    p.lifetime = {0.4f, 0.5f};
  });
  // Read before any step: the burst happens inside setActive(true), not on the first update.
  EXPECT_EQ(e->particleCount(), 12);
  EXPECT_TRUE(e->isAlive());
  // 27 steps of 1/60 s fall between the shortest life (0.4) and the longest (0.5), so some of the
  // twelve may have died but not the whole burst.
  world.run(27);  // 0.45 s: some still alive
  EXPECT_GT(e->particleCount(), 0);
  // 33 steps make 0.55 s, past both the 0.2 s duration and the longest life. isAlive() turns false
  // when emission has ended and no particle is left.
  world.run(6);  // past 0.5 s
  EXPECT_EQ(e->particleCount(), 0);
  EXPECT_FALSE(e->isAlive()) << "a one-shot stops after its duration with nothing left";
}

TEST_F(ParticlesTest, RateEmitsOverTimeAndTheCapHolds) {
  auto* steady = make([](ParticleEmitter& p) {
    p.burst = 0;
    p.rate = 30.0f;
    p.loop = true;
    p.lifetime = {10, 10};
    p.maxParticles = 1000;
  });
  // One second at 30 a second gives 30. The tolerance of one allows for a fraction of a particle
  // still owed at the last step. Ten-second lives and the high cap keep deaths and clipping out of
  // the count.
  world.run(60);
  EXPECT_NEAR(steady->particleCount(), 30, 1);

  auto* capped = make([](ParticleEmitter& p) {
    p.burst = 50;
    p.maxParticles = 8;
    p.lifetime = {10, 10};
  });
  // The burst of 50 is cut to the cap of 8. With ten-second lives no slot frees up, so the Emit(5)
  // that follows adds nothing.
  EXPECT_EQ(capped->particleCount(), 8);
  capped->Emit(5);
  EXPECT_EQ(capped->particleCount(), 8);

  // A looping emitter bursts again at the start of each cycle.
  auto* looping = make([](ParticleEmitter& p) {
    p.burst = 4;
    p.loop = true;
    p.duration = 0.5f;
    p.lifetime = {10, 10};
  });
  // 31 steps make about 0.517 s, just past the 0.5 s cycle: 4 from activation and 4 from the
  // second cycle.
  world.run(31);
  EXPECT_EQ(looping->particleCount(), 8);
  looping->Stop();
  // Another second would cross the cycle starts at 1.0 and 1.5 s and reach 16, so a steady 8 shows
  // that Stop() ended the bursts.
  world.run(60);
  EXPECT_EQ(looping->particleCount(), 8) << "stopping keeps the living particles";
}

// Positions are evaluated in closed form; they must match the equations of motion, with and
// without drag.
TEST_F(ParticlesTest, MotionFollowsGravityAndDragExactly) {
  auto* e = make(
      [](ParticleEmitter& p) {
        p.burst = 1;
        p.speed = {4, 4};
        p.shape = ParticleShape::Cone;
        p.coneAngle = 0;  // straight along the object's forward (+Z)
        p.gravity = 1;
        p.lifetime = {5, 5};
      },
      {1, 2, 3});
  ASSERT_EQ(e->particleCount(), 1);
  const Particle p = e->particles()[0];
  // Birth is an absolute world time, so ages are added to it. It stays a double to keep small ages
  // exact when added.
  const double t0 = p.birth;
  const float t = 0.75f;
  ParticleState s = e->evaluate(p, t0 + t);
  // With t = 0.75 the expected point is x = 1, z = 3 + 3 = 6 and y = 2 - 2.759 = -0.759.
  EXPECT_NEAR(s.position.x, 1.0f, 1e-4f);
  EXPECT_NEAR(s.position.z, 3.0f + 4.0f * t, 1e-4f);
  EXPECT_NEAR(s.position.y, 2.0f - 0.5f * 9.81f * t * t, 1e-4f);
  EXPECT_NEAR(s.velocity.y, -9.81f * t, 1e-4f);

  // Drag is read from the emitter at evaluation, so changing it now affects a particle already
  // born. Terminal speed is gravity over drag, 9.81 / 2 = 4.905, and 30 s is long enough to reach
  // it although the particle's life is 5 s.
  e->drag = 2.0f;
  s = e->evaluate(p, t0 + 30.0);
  EXPECT_NEAR(s.velocity.y, -9.81f / 2.0f, 1e-3f) << "falls at the terminal speed";
  EXPECT_NEAR(s.velocity.z, 0.0f, 1e-3f);
  // Drag only slows: the path is shorter than without it.
  EXPECT_LT(e->evaluate(p, t0 + t).position.z, 3.0f + 4.0f * t);
  EXPECT_GT(e->evaluate(p, t0 + t).position.z, 3.0f);
}

TEST_F(ParticlesTest, SizeAndColourFollowTheirCurvesOverLife) {
  auto* e = make([](ParticleEmitter& p) {
    p.burst = 1;
    p.lifetime = {2, 2};
    p.size = {1, 1};
    p.sizeOverLife = {1, 3, 0};
    p.colorOverLife = {{1, 0, 0, 1}, {0, 0, 1, 0}};
  });
  const Particle p = e->particles()[0];
  // Turns a life fraction into a time: with a life of 2 s, at(0.75) evaluates 1.5 s after birth.
  // Three size keys sit at 0, 0.5 and 1, so 0.75 is halfway from 3 to 0, which is 1.5.
  const auto at = [&](double f) { return e->evaluate(p, p.birth + 2.0 * f); };
  EXPECT_NEAR(at(0).size, 1.0f, 1e-5f);
  EXPECT_NEAR(at(0.5).size, 3.0f, 1e-5f);
  EXPECT_NEAR(at(0.75).size, 1.5f, 1e-5f);
  EXPECT_NEAR(at(0.5).color.r, 0.5f, 1e-5f);
  EXPECT_NEAR(at(0.5).color.b, 0.5f, 1e-5f);
  EXPECT_NEAR(at(1.0).color.a, 0.0f, 1e-5f);
  EXPECT_NEAR(at(0.25).life, 0.25f, 1e-5f);
}

TEST_F(ParticlesTest, APausedGameFreezesEffects) {
  auto* e = make([](ParticleEmitter& p) {
    p.burst = 5;
    p.rate = 20;
    p.loop = true;
    p.speed = {3, 3};
    p.lifetime = {0.3f, 0.3f};
  });
  world.run(6);
  const int count = e->particleCount();
  const Vec3 before = e->evaluate(e->particles()[0], world.time().time).position;
  world.time().timeScale = 0.0f;
  // Two seconds of frames are far more than the 0.3 s lives. If emitters aged by frame count
  // instead of scaled time, the particles would have been replaced.
  world.run(120);
  EXPECT_EQ(e->particleCount(), count) << "nothing born, nothing dies";
  EXPECT_EQ(e->evaluate(e->particles()[0], world.time().time).position, before);
}

// Effects draw from their own random source: a burst must not change what the game's
// random draws return (spawn positions, damage rolls), or a windowed run would differ from
// the headless one.
TEST_F(ParticlesTest, EffectsLeaveTheGameRandomStreamAloneAndRepeat) {
  // Same starting value but no emitter. If the burst or the rate took a single number from the
  // world's stream, the five draws below would drift apart.
  World plain{3};
  make([](ParticleEmitter& p) {
    p.burst = 40;
    p.rate = 50;
    p.loop = true;
  });
  world.run(30);
  plain.run(30);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(world.random().range(0, 1000000), plain.random().range(0, 1000000));

  World again{3};
  GameObject* o = again.createInactiveObject("Effect");
  auto* twin = o->addComponent<ParticleEmitter>();
  twin->burst = 40;
  twin->rate = 50;
  twin->loop = true;
  o->setActive(true);
  again.run(30);
  auto* first = world.findObjectOfType<ParticleEmitter>();
  // Must hold before the loop, which indexes both lists by the twin's count.
  ASSERT_EQ(first->particleCount(), twin->particleCount());
  for (int i = 0; i < twin->particleCount(); ++i)
    EXPECT_EQ(first->particles()[i].velocity, twin->particles()[i].velocity);
}

TEST_F(ParticlesTest, LocalSpaceParticlesRideWithTheEmitterAndDoneEffectsGo) {
  auto* local = make([](ParticleEmitter& p) {
    p.burst = 1;
    p.speed = {0, 0};
    p.lifetime = {5, 5};
    p.worldSpace = false;
  });
  auto* fixed = make([](ParticleEmitter& p) {
    p.burst = 1;
    p.speed = {0, 0};
    p.lifetime = {5, 5};
  });
  // Moved after the burst at zero speed, so a difference in x comes from the space the particle is
  // kept in: 5 when it follows the object, 0 when it stays where it was born.
  local->gameObject().setPosition({5, 0, 0});
  fixed->gameObject().setPosition({5, 0, 0});
  const double now = world.time().time;
  EXPECT_NEAR(local->evaluate(local->particles()[0], now).position.x, 5.0f, 1e-5f);
  EXPECT_NEAR(fixed->evaluate(fixed->particles()[0], now).position.x, 0.0f, 1e-5f);

  auto* oneShot = make([](ParticleEmitter& p) {
    p.burst = 3;
    p.lifetime = {0.2f, 0.2f};
    p.duration = 0.1f;
    p.destroyWhenDone = true;
  });
  // A handle is used because the object is destroyed during the run, which would leave oneShot
  // dangling. 20 steps make 0.33 s, past the 0.1 s duration plus the 0.2 s life.
  Handle<GameObject> handle(&oneShot->gameObject());
  world.run(20);
  EXPECT_FALSE(handle) << "a finished effect removes its object";
}

TEST(ParticleEmitterData, FieldsReadFromSceneFiles) {
  World world;
  const auto doc = nlohmann::json::parse(R"({"objects": [{"name": "Blood", "behaviours": [{"type": "ParticleEmitter",
      "fields": {"burst": 20, "shape": "Cone", "blend": "Additive", "colorOverLife": [[1, 0, 0, 1], "#55000000"],
                 "sizeOverLife": [1, 0.5], "lifetime": [0.2, 0.4], "stretch": 0.05, "playOnAwake": false}}]}]})");
  ASSERT_TRUE(world.scenes().loadSceneDocument(doc, "scenes/fx.json")) << world.scenes().lastError();
  auto* e = world.find("Blood")->getComponent<ParticleEmitter>();
  EXPECT_EQ(e->shape, ParticleShape::Cone);
  EXPECT_EQ(e->blend, ParticleBlend::Additive);
  ASSERT_EQ(e->colorOverLife.size(), 2u);
  // The hex string's first pair is red: 0x55 is 85, and 85 / 255 is about 0.333. The list mixes an
  // array colour and a string colour to cover both forms.
  EXPECT_NEAR(e->colorOverLife[1].r, 0x55 / 255.0f, 1e-4f);
  EXPECT_EQ(e->particleCount(), 0) << "playOnAwake off";
  // Calls the method by name with an argument. Since playOnAwake kept the burst of 20 from
  // playing, the count is exactly the 4 asked for.
  EXPECT_TRUE(e->callMethod("Emit", 4));
  EXPECT_EQ(e->particleCount(), 4);

  World bad;
  const auto wrong = nlohmann::json::parse(
      R"({"objects": [{"name": "X", "behaviours": [{"type": "ParticleEmitter", "fields": {"blend": "Glow"}}]}]})");
  EXPECT_FALSE(bad.scenes().loadSceneDocument(wrong, "scenes/fx.json"));
  EXPECT_NE(bad.scenes().lastError().find("/fields/blend"), std::string::npos) << bad.scenes().lastError();
}
