// The Input system: one latch per frame, one-frame edges, how sources combine, and names.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "engine/core/log.h"
#include "engine/input/gamepad.h"
#include "engine/input/input.h"
#include "engine/input/keyboard_mouse.h"
#include "engine/input/scripted_input.h"
#include "engine/input/touch_controls.h"
#include "engine/scene/world.h"

namespace {

using engine::Axis;
using engine::Button;
using engine::Input;
using engine::Key;

// The three answers are kept together so that whole runs of frames can be compared at once.
struct Reading {
  bool held, down, up;
  bool operator==(const Reading&) const = default;
};

// Reads "Jump" in every phase of the frame; any difference inside one frame is a fault.
class JumpReader : public engine::Behaviour {
 public:
  std::vector<Reading> frames;
  std::vector<Reading> late;
  // Physics steps do not line up with frames: a frame may have none, so each reading carries its
  // frame's number instead of relying on its place in the list.
  std::vector<std::pair<long long, Reading>> fixed;  // with the frame it ran in
  void update() override { frames.push_back(read()); }
  void lateUpdate() override { late.push_back(read()); }
  void fixedUpdate() override { fixed.emplace_back(time().frameCount, read()); }

 private:
  Reading read() const {
    auto& in = world().system<Input>();
    return {in.getButton("Jump"), in.getButtonDown("Jump"), in.getButtonUp("Jump")};
  }
};

// Presses Space from inside update, as a badly placed event handler would.
class MidFrameTyper : public engine::Behaviour {
 public:
  // The test must set this before the first frame, since update uses it without a check.
  engine::KeyboardMouse* keyboard = nullptr;
  void update() override { keyboard->keyDown(Key::Space); }
};

// The script and the keyboard are both present in every test here, so any reading is already a
// combination of two sources.
struct InputTest : ::testing::Test {
  engine::World world{1};
  Input& input = world.system<Input>();
  engine::ScriptedInput& script = input.addSource<engine::ScriptedInput>();
  engine::KeyboardMouse& keyboard = input.addSource<engine::KeyboardMouse>();
};

TEST_F(InputTest, DownAndUpLastExactlyOneFrameWhileHeldStays) {
  auto* reader = world.createObject("R")->addComponent<JumpReader>();
  world.run(1);
  script.hold("Jump");
  world.run(3);
  script.release("Jump");
  world.run(2);
  // One entry per frame: idle, the press with its down edge, two frames of plain holding, the
  // release with its up edge, then idle again.
  const std::vector<Reading> expected = {{false, false, false}, {true, true, false},  {true, false, false},
                                         {true, false, false},  {false, false, true}, {false, false, false}};
  EXPECT_EQ(reader->frames, expected);
  EXPECT_EQ(reader->late, expected);
  // A one-frame press reads held, then up.
  script.press("Jump");
  world.run(2);
  // Six frames have run before this press, so its two frames are entries 6 and 7.
  EXPECT_EQ(reader->frames[6], (Reading{true, true, false}));
  EXPECT_EQ(reader->frames[7], (Reading{false, false, true}));
  // Physics steps inside a frame see that frame's values too (0.02 s steps in 1/60 s frames).
  ASSERT_GT(reader->fixed.size(), 4u);
  // frameCount is 1 in the first frame while the list starts at 0, hence the minus one. The eight
  // frames last about 0.133 s, room for six steps of 0.02 s.
  for (const auto& [frame, r] : reader->fixed) EXPECT_EQ(r, reader->frames[static_cast<std::size_t>(frame - 1)]);
}

TEST_F(InputTest, EveryBehaviourSeesTheFrameLatchedAtItsStart) {
  auto* typer = world.createObject("Typer")->addComponent<MidFrameTyper>();
  typer->keyboard = &keyboard;
  auto* reader = world.createObject("R")->addComponent<JumpReader>();
  world.run(1);
  // Space went down during frame 1's update; frame 1's later readers still saw it up.
  ASSERT_EQ(reader->frames.size(), 1u);
  EXPECT_FALSE(reader->frames[0].held);
  // lateUpdate follows update, so this reading comes after the key went down and still must not
  // show it.
  EXPECT_FALSE(reader->late[0].held);
  world.run(1);
  // The press waited for the next latch and arrives there with its down edge intact, so an event
  // sent in the middle of a frame is late but not lost.
  EXPECT_EQ(reader->frames[1], (Reading{true, true, false}));
}

TEST_F(InputTest, ATapShorterThanAFrameStillReadsForOneFrame) {
  // Both events arrive before the latch, when the key is already up again. Reading only its
  // present state would miss the tap.
  keyboard.keyDown(Key::Space);
  keyboard.keyUp(Key::Space);
  world.run(1);
  EXPECT_TRUE(input.getButton("Jump"));
  EXPECT_TRUE(input.getButtonDown("Jump"));
  EXPECT_TRUE(input.getKeyDown(Key::Space));
  // The release is put off by one frame, so even the shortest tap gives a down edge and then an up
  // edge, never both at once.
  world.run(1);
  EXPECT_FALSE(input.getButton("Jump"));
  EXPECT_TRUE(input.getButtonUp("Jump"));
  EXPECT_TRUE(input.getKeyUp(Key::Space));
}

TEST_F(InputTest, KeysHaveHeldDownAndUpLikeButtons) {
  keyboard.keyDown(Key::Escape);
  world.run(1);
  EXPECT_TRUE(input.getKey(Key::Escape));
  EXPECT_TRUE(input.getKeyDown(Key::Escape));
  world.run(1);
  EXPECT_TRUE(input.getKey(Key::Escape));
  EXPECT_FALSE(input.getKeyDown(Key::Escape));
  keyboard.keyUp(Key::Escape);
  world.run(1);
  EXPECT_FALSE(input.getKey(Key::Escape));
  EXPECT_TRUE(input.getKeyUp(Key::Escape));
  world.run(1);
  EXPECT_FALSE(input.getKeyUp(Key::Escape));
  EXPECT_FALSE(input.getKey(Key::X));
}

TEST_F(InputTest, KeyboardAndTouchStickAddUpAndClamp) {
  auto& touch = input.addSource<engine::TouchControls>();
  touch.setScreenSize(1280, 720);
  // Moving the finger one radius from where it went down is a full push. Taking the radius from
  // the control keeps the test right for other screen sizes.
  const float r = touch.controls()[0].radius;

  keyboard.keyDown(Key::W);
  touch.touchDown(1, 300, 500);
  // Screen y grows downwards, so forward is minus r.
  touch.touchMove(1, 300, 500 - r);  // full forward
  world.run(1);
  EXPECT_FLOAT_EQ(input.getAxisRaw("Vertical"), 1.0f);  // 1 + 1, clamped

  touch.touchMove(1, 300, 500 + r);  // full back against W
  world.run(1);
  // The key's 1 and the stick's -1 are added before clamping and cancel; if one source simply won,
  // this would read 1 or -1.
  EXPECT_NEAR(input.getAxisRaw("Vertical"), 0.0f, 1e-5f);

  keyboard.keyUp(Key::W);
  keyboard.keyDown(Key::D);
  // The finger is now level with where it started, so the vertical axis must go back to 0 while
  // left cancels D.
  touch.touchMove(1, 300 - r, 500);  // full left against D
  world.run(1);
  EXPECT_NEAR(input.getAxisRaw("Horizontal"), 0.0f, 1e-5f);
  EXPECT_NEAR(input.getAxisRaw("Vertical"), 0.0f, 1e-5f);

  touch.touchMove(1, 300 + r, 500);  // both right: clamped to 1
  world.run(1);
  EXPECT_FLOAT_EQ(input.getAxisRaw("Horizontal"), 1.0f);
}

TEST_F(InputTest, LookDeltasAddAcrossSourcesWithoutClamping) {
  keyboard.mouseMotion(100, 0);  // 10 units
  script.setAxis("Mouse X", 25);
  script.setAxis("Mouse Y", -3);
  world.run(1);
  // The mouse's 10 and the script's 25 make 35. A movement axis would be clamped to 1, but look
  // values are amounts turned in the frame and have to add up in full.
  EXPECT_FLOAT_EQ(input.getAxis("Mouse X"), 35.0f);
  EXPECT_FLOAT_EQ(input.getAxisRaw("Mouse X"), 35.0f);
  EXPECT_FLOAT_EQ(input.getAxis("Mouse Y"), -3.0f);
  world.run(1);  // the mouse moved once; the script holds its value
  EXPECT_FLOAT_EQ(input.getAxis("Mouse X"), 25.0f);
}

TEST_F(InputTest, ButtonsAreOredSoOneSourceLettingGoIsNoRelease) {
  keyboard.mouseButton(engine::MouseButton::Left, true);
  script.hold("Fire1");
  world.run(1);
  EXPECT_TRUE(input.getButtonDown("Fire1"));
  keyboard.mouseButton(engine::MouseButton::Left, false);
  // The script still holds Fire1, so the combined button never goes up. Edges come from the
  // combined state, not from each source.
  world.run(1);
  EXPECT_TRUE(input.getButton("Fire1"));
  EXPECT_FALSE(input.getButtonUp("Fire1"));
  EXPECT_FALSE(input.getButtonDown("Fire1"));
  script.release("Fire1");
  world.run(1);
  EXPECT_TRUE(input.getButtonUp("Fire1"));
}

TEST_F(InputTest, GetAxisEasesKeysButNotSticksAndSnapsOnReversal) {
  keyboard.keyDown(Key::D);
  world.run(1);  // 1/60 s at 3 units per second
  EXPECT_FLOAT_EQ(input.getAxisRaw("Horizontal"), 1.0f);
  // Keys ease in at 3 units per second, so one frame of 1/60 s gives 3 / 60 = 0.05.
  EXPECT_NEAR(input.getAxis("Horizontal"), 0.05f, 1e-5f);
  world.run(9);
  EXPECT_NEAR(input.getAxis("Horizontal"), 0.5f, 1e-4f);
  // Thirty frames in all would come to 1.5 at that rate, so the value has to stop at 1.
  world.run(20);
  EXPECT_FLOAT_EQ(input.getAxis("Horizontal"), 1.0f);
  // Reversing drops through zero at once instead of coasting back.
  keyboard.keyUp(Key::D);
  keyboard.keyDown(Key::A);
  world.run(1);
  // The value jumps from 1 to 0 and takes its first step of 0.05 the other way in the same frame.
  EXPECT_NEAR(input.getAxis("Horizontal"), -0.05f, 1e-5f);
  // Letting go returns at the same rate.
  keyboard.keyUp(Key::A);
  world.run(1);
  EXPECT_NEAR(input.getAxis("Horizontal"), 0.0f, 1e-5f);

  // A scripted (analog) value is there in full in the first frame.
  script.setAxis("Vertical", 0.7f);
  // Vertical skips the easing that keys get; at 3 units per second it would show only 0.05 here.
  world.run(1);
  EXPECT_FLOAT_EQ(input.getAxis("Vertical"), 0.7f);
  EXPECT_FLOAT_EQ(input.getAxisRaw("Vertical"), 0.7f);
}

TEST_F(InputTest, ButtonNamesReadAsAxesWithTheirAnalogValue) {
  auto& pad = input.addSource<engine::Gamepad>();
  pad.axis(engine::gamepad::kAxisTriggerRight, 0.05f);  // resting finger, under the threshold
  world.run(1);
  EXPECT_FALSE(input.getButton("Fire1"));
  // The light pull is visible as an analog value though the button does not count as held.
  EXPECT_FLOAT_EQ(input.getAxis("Fire1"), 0.05f);
  pad.axis(engine::gamepad::kAxisTriggerRight, 0.6f);
  world.run(1);
  EXPECT_TRUE(input.getButtonDown("Fire1"));
  // Past the threshold the button counts as pressed and its axis reads a full 1, not the 0.6 of
  // the pull.
  EXPECT_FLOAT_EQ(input.getAxis("Fire1"), 1.0f);
  script.hold("Aim");
  world.run(1);
  EXPECT_FLOAT_EQ(input.getAxisRaw("Aim"), 1.0f);
}

TEST_F(InputTest, UnknownNamesWarnOnceAndReadNothing) {
  engine::LogCapture logs;
  world.run(1);
  // Each name is asked for many times, through different getters and over three frames, yet may
  // warn once only: a script polling a misspelt name every frame would otherwise flood the log.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(input.getAxis("Mouse Z"), 0.0f);
    EXPECT_EQ(input.getAxisRaw("Mouse Z"), 0.0f);
    EXPECT_FALSE(input.getButton("Shoot"));
    EXPECT_FALSE(input.getButtonDown("Shoot"));
    EXPECT_FALSE(input.getButtonUp("Shoot"));
    EXPECT_FALSE(input.getButton("horizontal"));  // names are case-sensitive
    world.run(1);
  }
  EXPECT_EQ(logs.count(engine::LogLevel::Warning, "Mouse Z"), 1);
  EXPECT_EQ(logs.count(engine::LogLevel::Warning, "Shoot"), 1);
  EXPECT_EQ(logs.count(engine::LogLevel::Warning, "horizontal"), 1);
  // Known names never warn.
  input.getAxis("Horizontal");
  input.getAxis("Mouse Y");
  input.getButton("ThrowGrenade");
  // The total is still the three from above, so none of the known names added a warning.
  EXPECT_EQ(logs.count(engine::LogLevel::Warning), 3);
}

TEST_F(InputTest, ADisabledSourceLetsGoAndIgnoresItsEvents) {
  keyboard.keyDown(Key::W);
  keyboard.mouseButton(engine::MouseButton::Left, true);
  world.run(1);
  EXPECT_TRUE(input.getButton("Fire1"));
  keyboard.setEnabled(false);
  // These events arrive while the source is off. They must be dropped, not queued for when it is
  // switched on again.
  keyboard.mouseMotion(500, 0);
  keyboard.keyDown(Key::Space);
  world.run(1);
  // Switching the source off lets go of the mouse button, which play sees as an ordinary release.
  EXPECT_TRUE(input.getButtonUp("Fire1"));
  EXPECT_EQ(input.getAxisRaw("Vertical"), 0.0f);
  EXPECT_EQ(input.getAxis("Mouse X"), 0.0f);
  keyboard.setEnabled(true);
  world.run(1);
  // Nothing it saw while off comes back.
  EXPECT_FALSE(input.getButton("Fire1"));
  EXPECT_FALSE(input.getButton("Jump"));
  EXPECT_EQ(input.getAxis("Mouse X"), 0.0f);
}

TEST_F(InputTest, ResettingSourcesReleasesEverythingNextFrame) {
  keyboard.keyDown(Key::G);
  script.hold("Reload");
  script.holdKey(Key::K);
  world.run(1);
  // No keyUp or release is sent for any of the three. The reset alone has to let them go, and the
  // next frame turns that into up edges.
  input.resetSources();
  world.run(1);
  EXPECT_TRUE(input.getButtonUp("ThrowGrenade"));
  EXPECT_TRUE(input.getButtonUp("Reload"));
  EXPECT_TRUE(input.getKeyUp(Key::K));
}

TEST_F(InputTest, RemovedSourceStopsContributing) {
  auto& pad = input.addSource<engine::Gamepad>();
  pad.button(engine::gamepad::kButtonA, true);
  world.run(1);
  EXPECT_TRUE(input.getButton("Jump"));
  EXPECT_EQ(input.findSource<engine::Gamepad>(), &pad);
  // A is still down when the pad is removed, so the up edge below comes from the missing
  // contribution and not from a button event.
  input.removeSource(pad);
  EXPECT_EQ(input.findSource<engine::Gamepad>(), nullptr);
  world.run(1);
  EXPECT_TRUE(input.getButtonUp("Jump"));
}

TEST_F(InputTest, NonFiniteValuesFromASourceAreDropped) {
  script.setAxis(Axis::Vertical, 0.5f);
  // Feeds bad numbers straight into the frame, past any checks the real devices make on their own
  // events.
  struct Broken : engine::InputSource {
    void contribute(engine::InputFrame& f) override {
      f.addAnalog(Axis::Vertical, std::numeric_limits<float>::quiet_NaN());
      f.addAnalog(Axis::MouseX, std::numeric_limits<float>::infinity());
      f.addButtonValue(Button::Aim, std::numeric_limits<float>::quiet_NaN());
    }
  };
  input.addSource<Broken>();
  world.run(1);
  // Adding NaN to 0.5 would make the whole axis NaN, so the bad value has to be dropped before the
  // sum, leaving what the other sources gave.
  EXPECT_FLOAT_EQ(input.getAxisRaw("Vertical"), 0.5f);  // the script's value survives
  EXPECT_EQ(input.getAxis("Mouse X"), 0.0f);
  EXPECT_EQ(input.getAxis("Aim"), 0.0f);
}

}  // namespace
