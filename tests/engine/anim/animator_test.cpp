// The Animator on the headless loop: events, parameters and transitions, cross-fades, blends,
// root motion, and what happens with bad names and broken files.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "anim_fixture.h"
#include "engine/anim/animation_system.h"
#include "engine/anim/animator.h"
#include "engine/anim/controller.h"
#include "engine/core/log.h"
#include "engine/scene/registry.h"

namespace {

using anim_test::AnimFixture;
using anim_test::pitchOf;
using engine::Animator;
using engine::Vec3;

// Notes each event call with the game time at which it came. Both lists grow together, but a test
// may clear calls alone, after which their indexes no longer match.
class EventLog : public engine::Behaviour {
 public:
  std::vector<std::string> calls;
  std::vector<double> times;
  void Blow() { record("Blow"); }
  // The event's "arg" is joined to the name, so arg 2 is recorded as "Step2" and tells which clip
  // fired.
  void Step(int n) { record("Step" + std::to_string(n)); }

 private:
  void record(std::string what) {
    calls.push_back(std::move(what));
    times.push_back(world().time().time);
  }
};
ROTLINE_BEHAVIOUR(EventLog) {
  t.method("Blow", &EventLog::Blow);
  t.method("Step", &EventLog::Step);
}

// Stands in for an object that takes over root motion: it adds up what it is handed and moves
// nothing itself, so a test can tell the motion received from motion applied.
class Mover : public engine::Behaviour, public engine::RootMotionReceiver {
 public:
  Vec3 total{0.0f};
  float yaw = 0.0f;
  int calls = 0;
  void onAnimatorMove(Vec3 dp, engine::Quat dq) override {
    total += dp;
    yaw += 2.0f * std::atan2(dq.y, dq.w) * engine::kRadToDeg;
    ++calls;
  }
};
// No methods are registered because no clip event calls this class.
ROTLINE_BEHAVIOUR(Mover) {}

// One looping state whose clip has an event half way and turns an arm.
constexpr const char* kBeat = R"({
  "clips": {"beat": {"length": 1, "loop": true,
                     "tracks": {"Arm": {"rotation": [[0, [0, 0, 0]], [0.5, [60, 0, 0]], [1, [0, 0, 0]]]}},
                     "events": [{"time": 0.5, "method": "Blow"}]}},
  "states": {"Beat": {"clip": "beat"}}})";

// Shares the object layout between the tests. The clip tracks turn the child named Arm, and the
// event methods sit on the same object as the Animator.
struct AnimatorTest : AnimFixture {
  // The world is a parameter because one test builds a new world for each case. The two
  // out-pointers are optional.
  engine::GameObject* rig(engine::World& w, const char* controller, EventLog** log = nullptr,
                          Animator** anim = nullptr) {
    auto* o = w.createObject("Zombie");
    w.createObject("Arm", o);
    auto* l = o->addComponent<EventLog>();
    auto* a = o->addComponent<Animator>();
    a->controller = controller;
    if (log) *log = l;
    if (anim) *anim = a;
    return o;
  }
};

TEST_F(AnimatorTest, EventFiresOncePerLoopAtItsTime) {
  write("data/anim/beat.json", kBeat);
  EventLog* log;
  Animator* a;
  rig(world, "data/anim/beat.json", &log, &a);
  // Thirty frames of 0.1 s give 3.0 s, with events due at 0.5, 1.5 and 2.5.
  world.run(30, 0.1f);  // three passes of the clip
  ASSERT_EQ(log->calls.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const double due = 0.5 + static_cast<double>(i);
    // The small allowance covers rounding in the sum of many 0.1 s steps.
    EXPECT_GE(log->times[i], due - 1e-4) << "pass " << i;
    EXPECT_LT(log->times[i], due + 0.1) << "fires in the frame that reaches it";
  }
  // Normalized time keeps counting through the loops instead of wrapping to 0, so three passes
  // read 3.0.
  EXPECT_NEAR(a->normalizedTime(), 3.0, 1e-4);
}

TEST_F(AnimatorTest, LargeFramesFireEveryPassedEventOnce) {
  write("data/anim/beat.json", kBeat);
  // The expected count is the number of half-way points passed. Frames 0.3 and 1.0 end at 1.3 and
  // pass only 0.5; a further 2.4 ends at 3.7 and passes 1.5, 2.5 and 3.5, making four.
  struct Case {
    std::vector<float> frames;
    std::size_t expected;
    const char* what;
  } cases[] = {
      {{0.3f, 1.0f}, 1, "one frame crosses the event and the wrap"},
      {{0.3f, 1.0f, 2.4f}, 4, "then three passes in one frame"},
      {{0.45f, 0.1f, 0.1f}, 1, "small frames around the event"},
      {{1.0f, 1.0f, 1.0f}, 3, "frames of exactly one pass"},
      {{4.0f}, 4, "a single long frame"},
  };
  for (const auto& c : cases) {
    // A new world for each case starts the clock and the animator from zero.
    engine::World w(1);
    // Raises the limit on a frame's length above the longest one used, 4 s, so that it is not cut
    // short.
    w.time().maximumDeltaTime = 10.0f;
    EventLog* log;
    rig(w, "data/anim/beat.json", &log);
    for (float dt : c.frames) w.step(dt);
    EXPECT_EQ(log->calls.size(), c.expected) << c.what;
  }
}

TEST_F(AnimatorTest, NothingAdvancesWhileDisabledOrPaused) {
  write("data/anim/beat.json", kBeat);
  EventLog* log;
  Animator* a;
  auto* o = rig(world, "data/anim/beat.json", &log, &a);
  // Without this, switching the animator off would start its state over and the times compared
  // below could not match.
  a->keepStateOnDisable = true;
  auto* arm = o->findChild("Arm");
  world.run(3, 0.1f);
  const double t = a->normalizedTime();
  const float pose = pitchOf(*arm);
  EXPECT_NEAR(t, 0.3, 1e-6);
  // At 0.3 s the arm is 0.3 / 0.5 of the way to 60 degrees, which is 36.
  EXPECT_NEAR(pose, 36.0f, 0.5f);

  a->setEnabled(false);
  // A full second would pass the event at 0.5, so an animator that still ran would show both in
  // the time and in the log.
  world.run(10, 0.1f);
  EXPECT_EQ(a->normalizedTime(), t);
  EXPECT_TRUE(log->calls.empty());

  a->setEnabled(true);
  // Now the animator is enabled and only the time scale holds it.
  world.time().timeScale = 0.0f;
  world.run(10, 0.1f);
  EXPECT_EQ(a->normalizedTime(), t);
  EXPECT_FLOAT_EQ(pitchOf(*arm), pose);
  EXPECT_TRUE(log->calls.empty());

  // The object goes inactive before the time scale returns to 1, so from here inactivity alone has
  // to hold the animator.
  o->setActive(false);
  world.time().timeScale = 1.0f;
  world.run(10, 0.1f);
  EXPECT_EQ(a->normalizedTime(), t) << "an inactive object's animator is off too";

  o->setActive(true);
  // Two frames take the time from 0.3 to 0.5, just enough to reach the event. An animator that had
  // started over would be at 0.2 and fire nothing.
  world.run(2, 0.1f);
  EXPECT_EQ(log->calls.size(), 1u) << "picks up where it stopped: the event at 0.5";
}

TEST_F(AnimatorTest, SwitchedOffItStartsOverUnlessToldToKeepItsState) {
  write("data/anim/gate.json", R"({
    "parameters": {"Go": "trigger", "level": {"type": "int", "default": 2}},
    "clips": {"still": {"length": 1, "loop": true}},
    "defaultState": "Closed",
    "states": {"Closed": {"clip": "still"}, "Open": {"clip": "still"}},
    "transitions": [{"from": "Closed", "to": "Open", "conditions": [{"parameter": "Go"}], "duration": 0}]})");
  // Both settings go through the same steps, so each difference in the results comes from
  // keepStateOnDisable.
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    Animator* a;
    auto* o = rig(world, "data/anim/gate.json", nullptr, &a);
    a->keepStateOnDisable = keep;
    a->setTrigger("Go");
    // 5 differs from the default of 2, so the check below can tell a kept parameter from a reset
    // one.
    a->setInteger("level", 5);
    // The first frame ends with the move to Open, which then plays for the two frames left and
    // stands at 0.2.
    world.run(3, 0.1f);
    ASSERT_EQ(a->currentStateName(), "Open");
    o->setActive(false);
    // Off and on again with no frame between: the reset comes from the switching itself, not from
    // time spent inactive.
    o->setActive(true);
    world.step(0.1f);
    EXPECT_EQ(a->currentStateName(), keep ? "Open" : "Closed");
    EXPECT_EQ(a->getInteger("level"), keep ? 5 : 2);
    // One more frame makes 0.3 when the state was kept. A restarted animator has played just this
    // one frame of Closed, hence 0.1.
    EXPECT_NEAR(a->normalizedTime(), keep ? 0.3 : 0.1, 1e-5);
  }
}

TEST_F(AnimatorTest, TriggerIsConsumedByTheTransitionThatUsesIt) {
  // Both transitions wait for the same trigger, so a trigger left set after the first would carry
  // the animator straight on from A to B.
  write("data/anim/gate.json", R"({
    "parameters": {"Go": "trigger"},
    "clips": {"still": {"length": 1, "loop": true}},
    "defaultState": "Idle",
    "states": {"Idle": {"clip": "still"}, "A": {"clip": "still"}, "B": {"clip": "still"}},
    "transitions": [{"from": "Idle", "to": "A", "conditions": [{"parameter": "Go"}], "duration": 0},
                    {"from": "A", "to": "B", "conditions": [{"parameter": "Go"}], "duration": 0}]})");
  Animator* a;
  rig(world, "data/anim/gate.json", nullptr, &a);
  // With no trigger set the animator stays in its default state, however many frames pass.
  world.run(2, 0.1f);
  EXPECT_EQ(a->currentStateName(), "Idle");

  a->setTrigger("Go");
  world.step(0.1f);
  EXPECT_EQ(a->currentStateName(), "A");
  EXPECT_FALSE(a->getTrigger("Go"));
  // Two full seconds in A give a leftover trigger plenty of frames in which to show itself.
  world.run(20, 0.1f);
  EXPECT_EQ(a->currentStateName(), "A") << "the second transition needs a new trigger";

  a->setTrigger("Go");
  world.step(0.1f);
  EXPECT_EQ(a->currentStateName(), "B");

  a->setTrigger("Go");  // nothing leaves B: the trigger waits
  world.run(5, 0.1f);
  EXPECT_TRUE(a->getTrigger("Go"));
  a->resetTrigger("Go");
  EXPECT_FALSE(a->getTrigger("Go"));
}

TEST_F(AnimatorTest, IntParameterSwitchesStatesWithACrossFade) {
  // Each clip has a single key, so the arm has one fixed pitch in each state and every change in
  // it during the test comes from the cross-fade.
  write("data/anim/zombie.json", R"({
    "parameters": {"animState": {"type": "int", "default": 0}},
    "clips": {"walk": {"length": 1, "loop": true, "tracks": {"Arm": {"rotation": [[0, [-80, 0, 0]]]}}},
              "attack": {"length": 1, "loop": true, "tracks": {"Arm": {"rotation": [[0, [-150, 0, 0]]]}}}},
    "defaultState": "Walk",
    "states": {"Walk": {"clip": "walk"}, "Attack": {"clip": "attack"}},
    "transitions": [
      {"from": "Walk", "to": "Attack", "conditions": [{"parameter": "animState", "equals": 3}], "duration": 0.3},
      {"from": "Attack", "to": "Walk", "conditions": [{"parameter": "animState", "equals": 0}], "duration": 0.3}]})");
  Animator* a;
  auto* o = rig(world, "data/anim/zombie.json", nullptr, &a);
  auto* arm = o->findChild("Arm");
  world.step(0.1f);
  EXPECT_EQ(a->currentStateName(), "Walk");
  // The default state is entered without a fade: the first frame already shows its full pose.
  EXPECT_NEAR(pitchOf(*arm), -80.0f, 0.01f);

  // One change of the parameter and what it must lead to. The second leg starts in the state where
  // the first ended, so their order matters.
  struct Leg {
    int value;
    const char* from;
    const char* to;
    float pose;
  } legs[] = {{3, "Walk", "Attack", -150.0f}, {0, "Attack", "Walk", -80.0f}};
  for (const auto& leg : legs) {
    SCOPED_TRACE(leg.to);
    a->setInteger("animState", leg.value);
    EXPECT_EQ(a->getInteger("animState"), leg.value);
    world.step(0.1f);  // the transition starts at the end of this frame, from the old pose
    ASSERT_TRUE(a->isInTransition());
    // During a fade the current state is still the one being left; the target is reported by
    // nextStateName until the fade completes.
    EXPECT_EQ(a->currentStateName(), leg.from);
    EXPECT_EQ(a->nextStateName(), leg.to);
    float last = pitchOf(*arm);
    int frames = 0;
    // The limit of ten frames keeps a fade that never ends from hanging the test; the frame count
    // check below then fails.
    while (a->isInTransition() && frames < 10) {
      world.step(0.1f);
      ++frames;
      const float now = pitchOf(*arm);
      // The arm moves toward the new pose every frame and never past it.
      EXPECT_LT(std::abs(now - leg.pose), std::abs(last - leg.pose) + 1e-4f);
      last = now;
    }
    // 0.3 s at 0.1 s a frame is three frames; the fourth is allowed for rounding in the added-up
    // time.
    EXPECT_GE(frames, 3);
    EXPECT_LE(frames, 4) << "a 0.3 s cross-fade at 0.1 s frames";
    EXPECT_EQ(a->currentStateName(), leg.to);
    // Once the fade is over there is no next state, and the name is empty.
    EXPECT_EQ(a->nextStateName(), "");
    EXPECT_NEAR(pitchOf(*arm), leg.pose, 0.01f);
  }
}

TEST_F(AnimatorTest, ExitTimeAndDirectPlay) {
  write("data/anim/exit.json", R"({
    "clips": {"still": {"length": 1, "loop": true}},
    "defaultState": "A",
    "states": {"A": {"clip": "still"}, "B": {"clip": "still"}, "C": {"clip": "still", "speed": 2}},
    "transitions": [{"from": "A", "to": "B", "exitTime": 0.75, "duration": 0}]})");
  Animator* a;
  rig(world, "data/anim/exit.json", nullptr, &a);
  // Seven frames reach 0.7 of the one-second clip, short of the exit time 0.75; the eighth reaches
  // 0.8 and leaves.
  world.run(7, 0.1f);
  EXPECT_EQ(a->currentStateName(), "A");
  world.step(0.1f);
  EXPECT_EQ(a->currentStateName(), "B");
  // No transition leads to C, so only a direct play can enter it.
  a->play("C");
  world.run(2, 0.1f);
  EXPECT_EQ(a->currentStateName(), "C");
  // Two frames of 0.1 s at the state's speed of 2 advance a one-second clip by 0.4.
  EXPECT_NEAR(a->normalizedTime(), 0.4, 1e-5) << "the state's speed";
  a->speed = 0.5f;
  world.run(2, 0.1f);
  // The two speeds multiply: 0.2 s x 2 x 0.5 adds 0.2 to the earlier 0.4.
  EXPECT_NEAR(a->normalizedTime(), 0.6, 1e-5) << "the animator's speed on top";
}

TEST_F(AnimatorTest, BlendFollowsTheParameterAndOnlyTheLeadingClipFiresEvents) {
  // Both clips have an event at the same moment but with different arguments, so the recorded step
  // shows which of them was allowed to fire.
  write("data/anim/move.json", R"({
    "parameters": {"speed": "float"},
    "clips": {"idle": {"length": 1, "loop": true, "tracks": {"Arm": {"rotation": [[0, [0, 0, 0]]]}},
                       "events": [{"time": 0.5, "method": "Step", "arg": 1}]},
              "walk": {"length": 1, "loop": true, "tracks": {"Arm": {"rotation": [[0, [-60, 0, 0]]]}},
                       "events": [{"time": 0.5, "method": "Step", "arg": 2}]}},
    "states": {"Move": {"blend": {"parameter": "speed",
                                  "motions": [{"threshold": 0, "clip": "idle"}, {"threshold": 4, "clip": "walk"}]}}}})");
  EventLog* log;
  Animator* a;
  auto* o = rig(world, "data/anim/move.json", &log, &a);
  auto* arm = o->findChild("Arm");
  // The pose is the weighted mean of 0 and -60: speed 1 is a quarter of the way to threshold 4 and
  // gives -15, speed 3 gives -45. Above the last threshold the blend stays at the last clip, so 9
  // gives the same as 4. No case uses 2, where neither clip would lead.
  struct Case {
    float speed;
    float pose;
    const char* step;
  } cases[] = {{0, 0, "Step1"}, {1, -15, "Step1"}, {3, -45, "Step2"}, {4, -60, "Step2"}, {9, -60, "Step2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    a->setFloat("speed", c.speed);
    // Only the log is cleared; the animator plays on from case to case.
    log->calls.clear();
    // Ten frames are exactly one pass of the clips, so one event is due in each case.
    world.run(10, 0.1f);
    EXPECT_NEAR(pitchOf(*arm), c.pose, 0.6f);
    ASSERT_EQ(log->calls.size(), 1u);
    EXPECT_EQ(log->calls[0], c.step);
  }
}

TEST_F(AnimatorTest, DampedFloatApproachesItsTargetMonotonically) {
  write("data/anim/move.json", R"({"parameters": {"speed": "float"},
    "clips": {"still": {"length": 1, "loop": true}}, "states": {"Move": {"clip": "still"}}})");
  Animator* a;
  rig(world, "data/anim/move.json", nullptr, &a);
  // First up from the initial 0 to 4, then down again from where the first round ended, so that
  // both directions are covered.
  for (float target : {4.0f, 0.0f}) {
    SCOPED_TRACE(target);
    float last = a->getFloat("speed");
    for (int i = 0; i < 200; ++i) {
      // No world step runs in this loop: each damped call moves the value by itself, using the
      // time passed to it.
      a->setFloat("speed", target, 2.0f, 0.1f);
      const float now = a->getFloat("speed");
      EXPECT_LE(std::abs(now - target), std::abs(last - target)) << "step " << i;
      // Strict progress is asked for only while the value is clearly away from the target. Close
      // to it a step can become too small to change a float.
      if (std::abs(last - target) > 1e-3f) {
        EXPECT_LT(std::abs(now - target), std::abs(last - target)) << "still moving at step " << i;
      }
      // The new value must lie between the old one and the target, whichever of them is larger.
      EXPECT_LE(std::min(target, last) - 1e-6f, now) << "no overshoot";
      EXPECT_LE(now, std::max(target, last) + 1e-6f) << "no overshoot";
      last = now;
    }
    EXPECT_NEAR(last, target, 0.01f);
  }
  a->setFloat("speed", 7.0f);
  EXPECT_EQ(a->getFloat("speed"), 7.0f) << "undamped sets at once";
}

TEST_F(AnimatorTest, RootMotionMovesTheObjectAtTheClipsSpeed) {
  write("data/anim/walk.json", R"({"clips": {"walk": {"length": 0.8, "loop": true, "root": {"speed": 1.5}}},
    "states": {"Walk": {"clip": "walk"}}})");
  // Its own object, facing +X.
  Animator* a;
  auto* self = rig(world, "data/anim/walk.json", nullptr, &a);
  // A quarter turn makes forward +X, so motion applied along the world's Z instead of the object's
  // facing would be caught.
  self->setEulerAngles({0, 90, 0});
  a->applyRootMotion = true;
  // Off: the motion is measured but nothing moves.
  Animator* b;
  auto* still = rig(world, "data/anim/walk.json", nullptr, &b);
  // Routed: the animator sits on a (scaled-up) child of the object that takes the motion.
  auto* root = world.createObject("Brute");
  auto* mover = root->addComponent<Mover>();
  auto* model = world.createObject("Model", root);
  // The scale has to show in the motion handed over, and 2 makes it easy to tell from the unscaled
  // distance.
  model->setLocalScale(Vec3(2.0f));
  auto* c = model->addComponent<Animator>();
  c->controller = "data/anim/walk.json";
  c->applyRootMotion = true;

  world.run(20, 0.1f);
  EXPECT_NEAR(self->position().x, 3.0f, 1e-3f) << "1.5 m/s for 2 s along its facing";
  EXPECT_NEAR(self->position().z, 0.0f, 1e-3f);
  // The delta belongs to the last frame alone, 1.5 x 0.1, and is given in world axes: it lies
  // along X for the turned object and along Z for the unturned one below.
  EXPECT_NEAR(a->deltaPosition().x, 0.15f, 1e-4f);

  EXPECT_EQ(still->position(), Vec3(0.0f));
  EXPECT_NEAR(b->deltaPosition().z, 0.15f, 1e-4f);

  // One call for each frame, not one for each loop of the clip.
  EXPECT_EQ(mover->calls, 20);
  // 1.5 m/s for 2 s is 3, doubled by the model's scale to 6.
  EXPECT_NEAR(mover->total.z, 6.0f, 1e-3f) << "in the animator object's units: scale 2 doubles it";
  EXPECT_EQ(model->localPosition(), Vec3(0.0f)) << "the receiver owns the motion";
  // The mover only adds up what it gets, so the root stays in place; the animator must not move it
  // on its own.
  EXPECT_EQ(root->position(), Vec3(0.0f));
}

TEST_F(AnimatorTest, RootTurnRotatesTheObject) {
  write("data/anim/turn.json", R"({"clips": {"turn": {"length": 1, "loop": true, "root": {"turn": 45}}},
    "states": {"Turn": {"clip": "turn"}}})");
  Animator* a;
  auto* o = rig(world, "data/anim/turn.json", nullptr, &a);
  a->applyRootMotion = true;
  world.run(20, 0.1f);
  // Forward starts along +Z, so after 90 degrees its x component is 1.
  EXPECT_NEAR(o->forward().x, 1.0f, 1e-3f) << "45 degrees a second to the right for 2 s";
}

TEST_F(AnimatorTest, UnknownOrMistypedParametersWarnOncePerName) {
  write("data/anim/zombie.json", R"({"parameters": {"animState": "int"},
    "clips": {"still": {"length": 1, "loop": true}}, "states": {"Walk": {"clip": "still"}}})");
  Animator* a;
  // Two animators on one controller show that the warning is given once for the name, not once for
  // each animator.
  Animator* b;
  rig(world, "data/anim/zombie.json", nullptr, &a);
  rig(world, "data/anim/zombie.json", nullptr, &b);
  engine::LogCapture cap;
  for (int i = 0; i < 30; ++i) {
    a->setInteger("animStat", 3);
    b->setInteger("animStat", 3);
    a->setBool("Hitt", true);
    // The name exists but is an int. The value is refused and the parameter keeps its default of
    // 0, where a conversion would have left 2 or 3.
    a->setFloat("animState", 2.5f);
    world.step(0.1f);
  }
  EXPECT_EQ(cap.count(engine::LogLevel::Warning, "\"animStat\""), 1);
  EXPECT_EQ(cap.count(engine::LogLevel::Warning, "\"Hitt\""), 1);
  EXPECT_EQ(cap.count(engine::LogLevel::Warning, "is an int"), 1);
  EXPECT_EQ(a->getInteger("animState"), 0) << "ignored, not converted";
  EXPECT_FALSE(a->hasParameter("animStat"));
  EXPECT_TRUE(a->hasParameter("animState"));
}

TEST_F(AnimatorTest, BrokenControllerIsReportedOnceAndStaysStill) {
  // The file is valid JSON and its state is good; only the transition's target does not exist.
  // That one fault rejects the whole controller.
  write("data/anim/broken.json", R"({"clips": {"still": {"length": 1}}, "defaultState": "A",
    "states": {"A": {"clip": "still"}}, "transitions": [{"from": "A", "to": "Nowhere", "exitTime": 1}]})");
  engine::LogCapture cap;
  Animator* a;
  Animator* b;
  rig(world, "data/anim/broken.json", nullptr, &a);
  // A second user of the same file must not bring a second report, and neither must the five
  // frames that follow.
  rig(world, "data/anim/broken.json", nullptr, &b);
  rig(world, "data/anim/missing.json");
  world.run(5, 0.1f);
  EXPECT_EQ(cap.count(engine::LogLevel::Error, "broken.json: /transitions/0/to: no state named \"Nowhere\""), 1);
  EXPECT_EQ(cap.count(engine::LogLevel::Error, "missing.json"), 1);
  // A rejected controller leaves the animator without an asset or a state, and play on it does
  // nothing.
  EXPECT_EQ(a->controllerAsset(), nullptr);
  EXPECT_EQ(a->currentStateName(), "");
  a->play("A");  // harmless
  try {
    // A direct load throws where the component only logs, and it does so even though the same file
    // has failed before. The error carries the JSON pointer to the faulty value.
    engine::loadController("data/anim/broken.json");
    ADD_FAILURE() << "accepted";
  } catch (const engine::DataError& e) {
    EXPECT_EQ(e.pointer(), "/transitions/0/to");
  }
}

// Builds controllers straight from parsed text, so it needs no asset folder and no world.
TEST(AnimController, MalformedControllersNameWhatIsWrong) {
  const char* clips = R"("clips": {"still": {"length": 1, "loop": true}})";
  // The body is the inside of a JSON object, with the outer braces added in the loop. The pointer
  // must match exactly, and an empty one means the document as a whole; the message is only a
  // fragment to be found in the error's text.
  struct Case {
    std::string body;
    const char* pointer;
    const char* message;
  } cases[] = {
      {"\"defaultState\": \"A\"", "", "missing \"states\""},
      {std::string(clips) + R"(, "states": {"A": {"clip": "still"}, "B": {"clip": "still"}})", "", "defaultState"},
      {std::string(clips) + R"(, "states": {"A": {"clip": "walk"}})", "/states/A/clip", "unknown clip \"walk\""},
      {std::string(clips) + R"(, "states": {"A": {"clip": "still", "blend": {}}})", "/states/A", "either"},
      {std::string(clips) + R"(, "parameters": {"x": "double"}, "states": {"A": {"clip": "still"}})", "/parameters/x",
       "unknown parameter type"},
      {std::string(clips) + R"(, "parameters": {"x": "float"}, "states": {"A": {"clip": "still"}},
         "transitions": [{"from": "A", "to": "A", "conditions": [{"parameter": "y", "is": true}]}])",
       "/transitions/0/conditions/0/parameter", "unknown parameter \"y\""},
      {std::string(clips) + R"(, "parameters": {"x": "float"}, "states": {"A": {"clip": "still"}},
         "transitions": [{"from": "A", "to": "A", "conditions": [{"parameter": "x", "equals": 1}]}])",
       "/transitions/0/conditions/0", "greater or less"},
      {std::string(clips) + R"(, "parameters": {"t": "trigger"}, "states": {"A": {"clip": "still"}},
         "transitions": [{"from": "A", "to": "A", "conditions": [{"parameter": "t", "is": true}]}])",
       "/transitions/0/conditions/0/is", "no test"},
      {std::string(clips) + R"(, "parameters": {"n": "int"}, "states": {"A": {"clip": "still"}},
         "transitions": [{"from": "A", "to": "A", "conditions": [{"parameter": "n", "equals": 1.5}]}])",
       "/transitions/0/conditions/0/equals", "integer"},
      {std::string(clips) + R"(, "states": {"A": {"clip": "still"}}, "transitions": [{"from": "A", "to": "A"}])",
       "/transitions/0", "conditions or an exit time"},
      {std::string(clips) + R"(, "parameters": {"s": "float"}, "states": {"A": {"blend": {"parameter": "s",
         "motions": [{"threshold": 1, "clip": "still"}, {"threshold": 1, "clip": "still"}]}}})",
       "/states/A/blend/motions/1/threshold", "increase"},
      {std::string(clips) + R"(, "parameters": {"b": "bool"}, "states": {"A": {"blend": {"parameter": "b",
         "motions": [{"threshold": 0, "clip": "still"}]}}})",
       "/states/A/blend/parameter", "float or int"},
      {std::string(clips) + R"(, "states": {"A": {"clip": "still", "sped": 2}})", "/states/A/sped", "unknown member"},
      {std::string(clips) + R"(, "libraries": ["../../etc/x.json"], "states": {"A": {"clip": "still"}})",
       "/libraries/0", "relative to the assets folder"},
  };
  for (const auto& c : cases) {
    const std::string text = "{" + c.body + "}";
    try {
      engine::buildController(nlohmann::json::parse(text), "data/anim/c.json");
      // Reached only when a faulty controller is accepted. The failure is not fatal, so the
      // remaining cases still run.
      ADD_FAILURE() << "accepted: " << text;
    } catch (const engine::DataError& e) {
      // The input is printed as well, because the cases carry no names to tell them apart.
      EXPECT_EQ(e.pointer(), c.pointer) << text << " -> " << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
