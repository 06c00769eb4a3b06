// The legacy clip player: play, speed, ends, cross-fades, events and bad names.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "anim_fixture.h"
#include "engine/anim/animation.h"
#include "engine/core/log.h"
#include "engine/scene/registry.h"

namespace {

using anim_test::AnimFixture;
using anim_test::pitchOf;
using engine::Animation;

// Receives the clips' events. TurnOff deactivates the very object that carries the player, which
// is how a clip can end its own display.
class Flash : public engine::Behaviour {
 public:
  int offs = 0;
  std::vector<std::string> marks;
  void TurnOff() {
    ++offs;
    gameObject().setActive(false);
  }
  void Mark(std::string what) { marks.push_back(std::move(what)); }
};
// Clip files name event methods as strings, so the names registered here must match the "method"
// entries in the JSON.
ROTLINE_BEHAVIOUR(Flash) {
  t.method("TurnOff", &Flash::TurnOff);
  t.method("Mark", &Flash::Mark);
}

// The tracks address the child object named Gun. "hide" has its event exactly at the clip's end,
// and "idle" has a single key, so its pitch is -10 at every moment of its loop.
constexpr const char* kGun = R"({"clips": {
  "fire": {"length": 0.3, "tracks": {"Gun": {"position": [[0, [0, 0, 0]], [0.1, [0, 0, -0.05]], [0.3, [0, 0, 0]]]}},
           "events": [{"time": 0.1, "method": "Mark", "arg": "kick"}]},
  "hide": {"length": 0.5, "tracks": {"Gun": {"rotation": [[0, [0, 0, 0]], [0.5, [40, 0, 0]]]}},
           "events": [{"time": 0.5, "method": "Mark", "arg": "down"}]},
  "idle": {"length": 2, "loop": true, "tracks": {"Gun": {"rotation": [[0, [-10, 0, 0]]]}}}}})";

struct AnimationTest : AnimFixture {
  engine::GameObject* weapon = nullptr;
  engine::GameObject* gun = nullptr;
  Flash* flash = nullptr;
  Animation* anim = nullptr;
  void SetUp() override {
    // The base set-up goes first: it points the asset root at the temporary folder and empties the
    // caches, so the file written next is the one that gets loaded.
    AnimFixture::SetUp();
    write("data/anim/gun.json", kGun);
    weapon = world.createObject("Rifle");
    gun = world.createObject("Gun", weapon);
    flash = weapon->addComponent<Flash>();
    anim = weapon->addComponent<Animation>();
    anim->clips = {"data/anim/gun.json"};
  }
  // Frames of dt until the clip stops (at most limit).
  int framesUntilStopped(const char* name, float dt = 0.01f, int limit = 1000) {
    // A clip that never stops returns limit, which then fails the caller's comparison instead of
    // hanging the test.
    int n = 0;
    while (anim->isPlaying(name) && n < limit) {
      world.step(dt);
      ++n;
    }
    return n;
  }
};

TEST_F(AnimationTest, NonLoopingClipEndsAtItsLengthAndSpeedScalesIt) {
  EXPECT_TRUE(anim->hasClip("fire"));
  EXPECT_FALSE(anim->hasClip("reload"));
  EXPECT_FLOAT_EQ(anim->clipLength("fire"), 0.3f);
  EXPECT_FLOAT_EQ(anim->clipLength("hide"), 0.5f);
  EXPECT_FALSE(anim->isPlaying());
  // Expected frames are length / speed / 0.01: at speed 2, 0.3 s plays in 0.15 s, or 15 frames; at
  // 1.1 it takes 0.273 s, rounded up to 28. The check allows one frame either way for rounding.
  struct Case {
    float speed;
    int frames;  // of 0.01 s
  } cases[] = {{1.0f, 30}, {2.0f, 15}, {0.5f, 60}, {1.1f, 28}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    ASSERT_TRUE(anim->play("fire", c.speed));
    EXPECT_TRUE(anim->isPlaying());
    EXPECT_TRUE(anim->isPlaying("fire"));
    EXPECT_FLOAT_EQ(anim->speedOf("fire"), c.speed);
    EXPECT_NEAR(framesUntilStopped("fire"), c.frames, 1);
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_FLOAT_EQ(anim->clipLength("fire"), 0.3f) << "the length is of the clip, not of its playback";
  }
}

TEST_F(AnimationTest, EndedClipHoldsItsLastPoseAndFiresItsEndEventOnce) {
  anim->play("hide");
  // Two seconds of frames for a 0.5 s clip: the long rest shows that the end event does not repeat
  // and the pose stays at 40.
  world.run(100, 0.02f);
  EXPECT_FALSE(anim->isPlaying());
  EXPECT_NEAR(pitchOf(*gun), 40.0f, 0.01f);
  EXPECT_EQ(flash->marks, std::vector<std::string>{"down"});

  anim->play("fire");
  // Six frames reach 0.12 s of a 0.3 s clip, so stop() catches the gun on its way back and the
  // held position is not simply the end pose.
  world.run(6, 0.02f);  // past the kick at 0.1 s
  anim->stop();
  EXPECT_FALSE(anim->isPlaying());
  const engine::Vec3 held = gun->localPosition();
  world.run(10, 0.02f);
  EXPECT_EQ(gun->localPosition(), held) << "a stopped player leaves the bones alone";
  EXPECT_EQ(flash->marks, (std::vector<std::string>{"down", "kick"}));
}

TEST_F(AnimationTest, PlayRestartsAndStopsTheOthersCrossFadeBlends) {
  anim->play("idle");
  world.run(10, 0.1f);
  EXPECT_TRUE(anim->isPlaying("idle")) << "a looping clip keeps playing";
  // Ten frames of 0.1 s are half of the 2 s loop, so no wrap is involved here.
  EXPECT_NEAR(anim->time("idle"), 1.0, 1e-5);
  anim->play("hide");
  EXPECT_FALSE(anim->isPlaying("idle"));
  world.run(2, 0.1f);
  anim->play("hide");
  EXPECT_EQ(anim->time("hide"), 0.0) << "play starts from the beginning";

  // Back to idle alone, so that the fade below starts from a plain -10 pose.
  anim->play("idle");
  world.step(0.1f);
  EXPECT_NEAR(pitchOf(*gun), -10.0f, 0.01f);
  ASSERT_TRUE(anim->crossFade("hide", 0.4f));
  world.step(0.1f);  // hide at 0.1 s (pitch 8) weighs a quarter against idle (-10)
  // A quarter of the way from -10 to 8 is about -5.5. Only the range is checked, which is enough
  // to show that both clips contribute.
  const float mid = pitchOf(*gun);
  EXPECT_GT(mid, -10.0f);
  EXPECT_LT(mid, 8.0f);
  EXPECT_TRUE(anim->isPlaying("idle")) << "fading out still plays";
  // With the step above this makes 0.5 s: the 0.4 s fade is over, so idle has stopped, and hide
  // has reached its own end.
  world.run(4, 0.1f);
  EXPECT_FALSE(anim->isPlaying("idle"));
  EXPECT_FALSE(anim->isPlaying("hide")) << "0.5 s clip has ended";
  EXPECT_NEAR(pitchOf(*gun), 40.0f, 0.01f);
}

TEST_F(AnimationTest, UnknownClipsWarnOnceAndPlayNothing) {
  engine::LogCapture cap;
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(anim->play("reload"));
  EXPECT_FALSE(anim->isPlaying());
  EXPECT_EQ(anim->clipLength("reload"), 0.0f);
  EXPECT_EQ(cap.count(engine::LogLevel::Warning, "\"reload\""), 1);

  // Assigning a new list makes the player load again. The part after # picks one clip out of a
  // file, so the third entry fails although its file is good.
  anim->clips = {"data/anim/gun.json", "data/anim/nope.json", "data/anim/gun.json#nothing"};
  EXPECT_TRUE(anim->hasClip("fire")) << "the good entries still load";
  EXPECT_EQ(cap.count(engine::LogLevel::Error, "nope.json"), 1);
  EXPECT_EQ(cap.count(engine::LogLevel::Error, "no clip named \"nothing\""), 1);
}

TEST_F(AnimationTest, PlaysAutomaticallyEachTimeItIsEnabled) {
  write("data/anim/ui.json", R"({"clips": {"flash": {"length": 0.6,
    "events": [{"time": 0.6, "method": "TurnOff"}]}}})");
  // Nothing here calls play(): the "clip" field names the clip that starts whenever the component
  // becomes enabled.
  nlohmann::json doc = {
      {"object",
       {{"name", "PainFlash"},
        {"behaviours",
         {{{"type", "Flash"}},
          {{"type", "Animation"}, {"fields", {{"clips", {"data/anim/ui.json#flash"}}, {"clip", "flash"}}}}}}}}};
  auto* o = engine::instantiate(world, doc, "test");
  ASSERT_NE(o, nullptr);
  auto* f = o->getComponent<Flash>();
  // 0.5 s is just short of the event at 0.6 s; the next two frames carry the clip past it.
  world.run(5, 0.1f);
  EXPECT_TRUE(o->activeSelf());
  world.run(2, 0.1f);
  EXPECT_FALSE(o->activeSelf()) << "the end event switched it off";
  EXPECT_EQ(f->offs, 1);
  o->setActive(true);  // shown again: plays again from the start
  world.run(7, 0.1f);
  EXPECT_FALSE(o->activeSelf());
  EXPECT_EQ(f->offs, 2);
}

}  // namespace
