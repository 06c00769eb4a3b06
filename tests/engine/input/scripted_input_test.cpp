// Scripted input: direct control and timelines by frame and by time, read through the
// Input system the way behaviours read it.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/input/scripted_input.h"
#include "engine/scene/world.h"

namespace {

using engine::Input;
using engine::InputScript;
using engine::Key;

// Checks that scripted input, played from a timeline or set directly, reaches a behaviour on the
// expected frames. A Recorder samples Input once per update and appends one Frame, so an index
// into its vector is a frame number counted from the first run or from the last clear. Tests set
// up the script, run the world for some frames, then compare the recorded entries.
struct Frame {
  bool run, jump, jumpDown, jumpUp, switchDown;
  float vertical;
};

class Recorder : public engine::Behaviour {
 public:
  std::vector<Frame> frames;
  void update() override {
    auto& in = world().system<Input>();
    // The values must follow the order of Frame's fields: the first five are all bool, so a swap
    // would compile and record the wrong input.
    frames.push_back({in.getButton("Fire2"), in.getButton("Jump"), in.getButtonDown("Jump"), in.getButtonUp("Jump"),
                      in.getKeyDown(Key::LeftBracket), in.getAxisRaw("Vertical")});
  }
};

struct ScriptTest : ::testing::Test {
  engine::World world{1};
  engine::ScriptedInput& script = world.system<Input>().addSource<engine::ScriptedInput>();
  // Created before a test runs any frame, so frames[0] is the world's first frame.
  Recorder* rec = world.createObject("Rec")->addComponent<Recorder>();
};

TEST_F(ScriptTest, RunForwardForThirtyFramesThenJump) {
  script.play(InputScript()
                  .at(0)
                  .hold("Fire2")
                  .axis("Vertical", 1)
                  .after(30)
                  .release("Fire2")
                  .axis("Vertical", 0)
                  .press("Jump"));
  EXPECT_TRUE(script.playing());
  // Frames 0 to 29 run forward; after(30) counts from at(0), so frame 30 lets go and presses Jump.
  // Frame 31 shows the release and frame 32 is idle, which makes 33.
  world.run(33);
  ASSERT_EQ(rec->frames.size(), 33u);
  for (int f = 0; f < 30; ++f) {
    SCOPED_TRACE(f);
    EXPECT_TRUE(rec->frames[f].run);
    EXPECT_EQ(rec->frames[f].vertical, 1.0f);
    EXPECT_FALSE(rec->frames[f].jump);
  }
  EXPECT_FALSE(rec->frames[30].run);
  EXPECT_EQ(rec->frames[30].vertical, 0.0f);
  EXPECT_TRUE(rec->frames[30].jumpDown);
  EXPECT_TRUE(rec->frames[31].jumpUp);
  EXPECT_FALSE(rec->frames[32].jump);
  EXPECT_FALSE(script.playing());
}

TEST_F(ScriptTest, StepsByTimeFallOnTheFirstFrameThatReachesThem) {
  // At 60 frames a second, 0.5 s after the first frame is the 31st frame (index 30).
  script.play(InputScript().atTime(0.5).pressKey(Key::LeftBracket).afterTime(0.25).hold("Jump"));
  world.run(50);
  for (std::size_t f = 0; f < rec->frames.size(); ++f) {
    EXPECT_EQ(rec->frames[f].switchDown, f == 30) << f;
    // afterTime counts from the step before it: 0.5 + 0.25 = 0.75 s, and 0.75 * 60 = 45.
    EXPECT_EQ(rec->frames[f].jumpDown, f == 45) << f;
  }
  // At 20 frames a second the same script lands on frame 10.
  rec->frames.clear();
  // The first script ends with Jump held, so it is let go before the next one plays.
  script.releaseAll();
  script.play(InputScript().atTime(0.5).pressKey(Key::LeftBracket));
  // Script time starts again at play, whatever the world has already run: 0.5 / 0.05 = 10.
  world.run(12, 0.05f);
  for (std::size_t f = 0; f < rec->frames.size(); ++f) EXPECT_EQ(rec->frames[f].switchDown, f == 10) << f;
}

TEST_F(ScriptTest, StepsWrittenOutOfOrderStillFireOnTheirFrames) {
  script.play(InputScript().at(5).release("Jump").at(2).hold("Jump"));
  world.run(8);
  // at() is absolute, so the hold on frame 2 comes before the release on frame 5, and Jump is down
  // on frames 2, 3 and 4.
  for (std::size_t f = 0; f < rec->frames.size(); ++f) EXPECT_EQ(rec->frames[f].jump, f >= 2 && f < 5) << f;
  // The highest frame counts, not the one written last, which is 2.
  EXPECT_EQ(InputScript().at(5).hold("Jump").at(2).release("Jump").lastFrame(), 5);
}

TEST_F(ScriptTest, DirectControlPersistsExceptPresses) {
  script.setAxis("Vertical", -0.5f);
  script.press("Jump");
  script.pressKey(Key::LeftBracket);
  world.run(3);
  EXPECT_TRUE(rec->frames[0].jumpDown);
  EXPECT_TRUE(rec->frames[0].switchDown);
  EXPECT_TRUE(rec->frames[1].jumpUp);
  EXPECT_FALSE(rec->frames[1].switchDown);
  for (const auto& f : rec->frames) EXPECT_EQ(f.vertical, -0.5f);
  script.reset();
  // The recorder keeps appending, so back() is the fourth frame, the first after the reset.
  world.run(1);
  EXPECT_EQ(rec->frames.back().vertical, 0.0f);
}

TEST_F(ScriptTest, UnknownNamesAreReportedAndLeftOut) {
  // Capturing starts before the script is built, because bad names are logged by the building
  // calls and not by play.
  engine::LogCapture logs;
  auto s = InputScript().at(0).hold("Fire9").axis("Sideways", 1).hold("Jump");
  script.hold("Sprint");
  script.setAxis("Forward", 1);
  EXPECT_EQ(logs.count(engine::LogLevel::Error, "Fire9"), 1);
  EXPECT_EQ(logs.count(engine::LogLevel::Error, "Sideways"), 1);
  EXPECT_EQ(logs.count(engine::LogLevel::Error, "Sprint"), 1);
  EXPECT_EQ(logs.count(engine::LogLevel::Error, "Forward"), 1);
  script.play(std::move(s));
  world.run(1);
  EXPECT_TRUE(rec->frames[0].jump);  // the rest of the step still applies
  EXPECT_FALSE(rec->frames[0].run);
}

}  // namespace
