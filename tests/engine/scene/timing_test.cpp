/*
 * Checks everything that waits on the world's clock: calls scheduled by name, coroutine routines
 * and fixed steps. The tests advance the world by whole frames of 1/60 s, so 60 frames are one
 * second at time scale 1, and then read counters on a single behaviour. Changing the time scale
 * between runs shows which waits follow game time and which do not.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"

namespace {
class Timed : public engine::Behaviour {
 public:
  int ticks = 0;
  int steps = 0;
  bool finished = false;
  void Tick() { ++ticks; }
  engine::Routine stepper(float gap) {
    // Never returns by itself, so it ends only when stopped from outside. The wait comes first, so
    // nothing is counted at the start.
    for (;;) {
      co_await engine::wait(gap);
      ++steps;
    }
  }
  engine::Routine child() {
    co_await engine::wait(0.5f);
    ++steps;
  }
  engine::Routine parent() {
    co_await child();
    co_await child();
    finished = true;
  }
  engine::Routine realClock() {
    co_await engine::waitReal(0.5f);
    finished = true;
  }
};
// Scheduled calls look methods up by name, so Tick must be registered; routines are called
// directly and need no entry.
ROTLINE_BEHAVIOUR(Timed) { t.method("Tick", &Timed::Tick); }

struct TimingTest : ::testing::Test {
  engine::World world{3};
  // Must stay below world, since members are initialised in order and this one uses it.
  Timed* timed = world.createObject("T")->addComponent<Timed>();
};
}  // namespace

TEST_F(TimingTest, RepeatingScheduledCallKeepsItsPeriodAndStopsWhenCancelled) {
  timed->invokeRepeating("Tick", 1.0f, 0.5f);
  world.run(59);  // 0.983 s
  EXPECT_EQ(timed->ticks, 0);
  world.run(1);  // 1.0 s
  EXPECT_EQ(timed->ticks, 1);
  world.run(120);  // 3.0 s: calls at 1.0, 1.5, ..., 3.0
  EXPECT_EQ(timed->ticks, 5);
  EXPECT_TRUE(timed->isInvoking("Tick"));
  timed->cancelInvoke("Tick");
  world.run(120);
  EXPECT_EQ(timed->ticks, 5);
}

TEST_F(TimingTest, ScheduledCallsStandStillAtTimeScaleZero) {
  timed->invoke("Tick", 0.2f);
  world.time().timeScale = 0.0f;
  world.run(100);
  EXPECT_EQ(timed->ticks, 0);
  world.time().timeScale = 1.0f;
  // 0.2 s is 12 frames; the thirteenth leaves room for rounding.
  world.run(13);
  EXPECT_EQ(timed->ticks, 1);
}

TEST_F(TimingTest, SchedulingAnUnknownMethodWarns) {
  engine::LogCapture logs;
  timed->invoke("Tock", 0.1f);
  EXPECT_EQ(logs.count(engine::LogLevel::Warning, "Tock"), 1);
  EXPECT_FALSE(timed->isInvoking("Tock"));
}

TEST_F(TimingTest, RoutinesWaitGameTimeAndPauseAtScaleZero) {
  timed->startRoutine(timed->stepper(0.2f));
  // Five steps need exactly 12 frames per wait. Losing one frame each time would make it 13, and
  // only four steps would fit in 60.
  world.run(60);
  EXPECT_EQ(timed->steps, 5);
  world.time().timeScale = 0.0f;
  world.run(120);
  EXPECT_EQ(timed->steps, 5);
  world.time().timeScale = 2.0f;
  world.run(30);  // 1 s of game time in half a second
  EXPECT_EQ(timed->steps, 10);
}

TEST_F(TimingTest, RealTimeRoutineRunsWhilePaused) {
  world.time().timeScale = 0.0f;
  timed->startRoutine(timed->realClock());
  world.run(31);
  EXPECT_TRUE(timed->finished);
}

TEST_F(TimingTest, AwaitedChildRoutinesRunInTurn) {
  timed->startRoutine(timed->parent());
  // Frame 31 is at 0.517 s, past the first child's 0.5 s only. The second child starts after that
  // and ends near 1.0 s, within the 61 frames run in total.
  world.run(31);
  EXPECT_EQ(timed->steps, 1);
  EXPECT_FALSE(timed->finished);
  world.run(30);
  EXPECT_EQ(timed->steps, 2);
  EXPECT_TRUE(timed->finished);
  EXPECT_EQ(world.routineCount(), 0u);
}

TEST_F(TimingTest, RoutinesEndWithTheirObjectAndWhenStopped) {
  auto* other = world.createObject("O")->addComponent<Timed>();
  const auto id = timed->startRoutine(timed->stepper(0.1f));
  other->startRoutine(other->stepper(0.1f));
  world.run(12);
  EXPECT_EQ(timed->steps, 2);
  timed->stopRoutine(id);
  world.destroy(&other->gameObject());
  world.run(60);
  EXPECT_EQ(timed->steps, 2);
  EXPECT_EQ(world.routineCount(), 0u);
}

TEST_F(TimingTest, DeactivationStopsRoutines) {
  timed->startRoutine(timed->stepper(0.1f));
  // 7 frames are 0.117 s, enough for one step. Switching the object back on must not resume the
  // routine, or about ten more would follow.
  world.run(7);
  timed->gameObject().setActive(false);
  timed->gameObject().setActive(true);
  world.run(60);
  EXPECT_EQ(timed->steps, 1);
}

TEST_F(TimingTest, FixedStepsFollowGameTime) {
  struct Fixed : engine::Behaviour {
    int n = 0;
    void fixedUpdate() override { ++n; }
  };
  auto* f = world.createObject("F")->addComponent<Fixed>();
  world.run(60);  // 1 s at 0.02 s steps
  // One step of slack, because summed frame times may land just short of the last step.
  EXPECT_NEAR(f->n, 50, 1);
  world.time().timeScale = 0.0f;
  world.run(60);
  EXPECT_NEAR(f->n, 50, 1);
}
