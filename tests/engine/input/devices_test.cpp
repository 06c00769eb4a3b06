// Keyboard and mouse, gamepad, and the SDL number mapping the platform layer uses.
#include <gtest/gtest.h>

#include <SDL_gamecontroller.h>
#include <SDL_mouse.h>
#include <SDL_scancode.h>

#include <cmath>

#include "engine/input/gamepad.h"
#include "engine/input/input.h"
#include "engine/input/keyboard_mouse.h"
#include "engine/input/sdl_keys.h"
#include "engine/scene/world.h"

namespace {

using engine::Input;
using engine::Key;
namespace pad = engine::gamepad;

// The order here fixes the text heldButtons returns, so the expected strings must follow it: Jump
// and Crouch together would read "Jump Crouch".
const char* const kAllButtons[] = {"Jump", "Crouch", "Fire1", "Fire2", "Aim", "Reload", "Melee", "ThrowGrenade"};

// No bindings table is attached to the devices here, so these tests cover the controls they have
// without one.
struct DeviceTest : ::testing::Test {
  engine::World world{1};
  Input& input = world.system<Input>();

  // The buttons held this frame, by name, in a fixed order.
  std::string heldButtons() const {
    // Listing every held button, rather than asking for the expected one, makes a control that
    // presses an extra button fail as well.
    std::string out;
    for (const char* b : kAllButtons)
      if (input.getButton(b)) out += std::string(out.empty() ? "" : " ") + b;
    return out;
  }
};

TEST_F(DeviceTest, DesktopBindings) {
  auto& kb = input.addSource<engine::KeyboardMouse>();
  struct Case {
    Key key;
    const char* buttons;
  };
  const Case keys[] = {{Key::Space, "Jump"},       {Key::C, "Crouch"}, {Key::LeftShift, "Fire2"},
                       {Key::RightShift, "Fire2"}, {Key::R, "Reload"}, {Key::V, "Melee"},
                       {Key::G, "ThrowGrenade"},   {Key::K, ""},       {Key::Escape, ""},
                       {Key::LeftBracket, ""},     {Key::X, ""}};
  for (const auto& c : keys) {
    SCOPED_TRACE(engine::keyName(c.key));
    kb.keyDown(c.key);
    world.run(1);
    EXPECT_EQ(heldButtons(), c.buttons);
    EXPECT_TRUE(input.getKeyDown(c.key));  // every key also reads as itself
    // The key is let go and a frame run before the next case, or its button would still be in the
    // next list.
    kb.keyUp(c.key);
    world.run(1);
  }
  kb.mouseButton(engine::MouseButton::Left, true);
  world.run(1);
  EXPECT_EQ(heldButtons(), "Fire1");
  kb.mouseButton(engine::MouseButton::Left, false);
  kb.mouseButton(engine::MouseButton::Right, true);
  world.run(1);
  EXPECT_EQ(heldButtons(), "Aim");
  kb.mouseButton(engine::MouseButton::Right, false);
  // The middle button drives none of the listed names, so the list has to be empty rather than
  // still show Aim.
  kb.mouseButton(engine::MouseButton::Middle, true);
  world.run(1);
  EXPECT_EQ(heldButtons(), "");
}

TEST_F(DeviceTest, MovementKeysAndArrowsMakeOneStepEach) {
  auto& kb = input.addSource<engine::KeyboardMouse>();
  struct Case {
    std::vector<Key> keys;
    float h, v;
  };
  // Keys for the same direction do not add up, opposite ones cancel even across letters and arrows
  // (A with Right gives 0), and a diagonal keeps a full 1 on both axes.
  const Case cases[] = {
      {{Key::W}, 0, 1},
      {{Key::S}, 0, -1},
      {{Key::A}, -1, 0},
      {{Key::D}, 1, 0},
      {{Key::Up}, 0, 1},
      {{Key::Down}, 0, -1},
      {{Key::Left}, -1, 0},
      {{Key::Right}, 1, 0},
      {{Key::W, Key::Up}, 0, 1},  // two keys for one direction are still 1
      {{Key::W, Key::S}, 0, 0},
      {{Key::W, Key::D}, 1, 1},
      {{Key::A, Key::Right}, 0, 0},
  };
  for (const auto& c : cases) {
    for (Key k : c.keys) kb.keyDown(k);
    world.run(1);
    SCOPED_TRACE(::testing::Message() << engine::keyName(c.keys[0]) << " +" << c.keys.size() - 1);
    // The raw value is read because getAxis eases key movement in over several frames and would
    // not have reached 1 after one.
    EXPECT_EQ(input.getAxisRaw("Horizontal"), c.h);
    EXPECT_EQ(input.getAxisRaw("Vertical"), c.v);
    for (Key k : c.keys) kb.keyUp(k);
    world.run(1);
  }
}

TEST_F(DeviceTest, MouseLookScalesCountsAndLooksUpWhenMovedAway) {
  auto& kb = input.addSource<engine::KeyboardMouse>();
  kb.mouseMotion(60, -20);
  kb.mouseMotion(40, 0);  // several motions in one frame add up
  world.run(1);
  // Each count is worth 0.1 units by default: 60 + 40 counts make 10. Screen y grows downwards, so
  // -20 counts come out as +2.
  EXPECT_FLOAT_EQ(input.getAxis("Mouse X"), 10.0f);  // 100 counts: 30° at sensitivity 3
  EXPECT_FLOAT_EQ(input.getAxis("Mouse Y"), 2.0f);   // moved up the screen: look up
  // Motion is used up by the frame that latches it, so a frame without new events reads 0.
  world.run(1);
  EXPECT_EQ(input.getAxis("Mouse X"), 0.0f);
  kb.setInvertY(true);
  kb.setMouseScale(0.2f);
  kb.mouseMotion(0, -20);
  kb.mouseMotion(std::nanf(""), 5);  // ignored whole
  world.run(1);
  // -20 counts at 0.2 would be +4, and inverting makes it -4. Had the 5 from the broken motion
  // been kept, the sum would be -15 counts and the result -3.
  EXPECT_FLOAT_EQ(input.getAxis("Mouse Y"), -4.0f);
}

TEST_F(DeviceTest, GamepadButtonsAndTriggers) {
  auto& gp = input.addSource<engine::Gamepad>();
  struct Case {
    int id;
    const char* buttons;
    Key key;
  };
  const Case cases[] = {
      {pad::kButtonA, "Jump", Key::Unknown},
      {pad::kButtonB, "Crouch", Key::Unknown},
      {pad::kButtonX, "Reload", Key::Unknown},
      {pad::kButtonY, "", Key::LeftBracket},
      {pad::kButtonRightShoulder, "ThrowGrenade", Key::Unknown},
      {pad::kButtonLeftShoulder, "Melee", Key::Unknown},
      {pad::kButtonStart, "", Key::Escape},
      {pad::kButtonDpadUp, "", Key::K},
      {pad::kButtonBack, "", Key::Unknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    gp.button(c.id, true);
    world.run(1);
    EXPECT_EQ(heldButtons(), c.buttons);
    // All three keys are compared, so a button has to give its own key and neither of the others;
    // Key::Unknown in a case means that none of them may be held.
    for (Key k : {Key::LeftBracket, Key::Escape, Key::K}) EXPECT_EQ(input.getKey(k), k == c.key);
    gp.button(c.id, false);
    world.run(1);
  }
  gp.axis(pad::kAxisTriggerRight, 0.8f);
  world.run(1);
  EXPECT_EQ(heldButtons(), "Fire1");
  gp.axis(pad::kAxisTriggerRight, 0.0f);
  // The right trigger is let go and the left one pulled before the same frame, so "Aim" alone also
  // shows that Fire1 has ended.
  gp.axis(pad::kAxisTriggerLeft, 0.8f);
  world.run(1);
  EXPECT_EQ(heldButtons(), "Aim");
  // Ids SDL may send that nothing is bound to, and ids out of any range, do nothing.
  gp.axis(pad::kAxisTriggerLeft, 0.0f);
  gp.button(pad::kButtonCount - 1, true);
  gp.button(99, true);
  gp.button(-1, true);
  gp.axis(42, 1.0f);
  world.run(1);
  EXPECT_EQ(heldButtons(), "");
}

TEST_F(DeviceTest, GamepadSticksHaveDeadZonesAndLookScalesWithFrameTime) {
  auto& gp = input.addSource<engine::Gamepad>();
  // The expected values are worked out from the device's own tuning, so changing a dead zone or
  // rate does not break the test.
  const auto& t = gp.tuning();
  // Nine tenths of the dead zone must read as exactly 0, not as a small drift.
  gp.axis(pad::kAxisLeftX, t.moveDeadZone * 0.9f);  // drift at rest
  gp.axis(pad::kAxisRightX, t.lookDeadZone * 0.9f);
  world.run(1);
  EXPECT_EQ(input.getAxisRaw("Horizontal"), 0.0f);
  EXPECT_EQ(input.getAxis("Mouse X"), 0.0f);

  gp.axis(pad::kAxisLeftX, 0.0f);
  gp.axis(pad::kAxisLeftY, -1.0f);  // pushed away: forward
  gp.axis(pad::kAxisRightX, 1.0f);
  gp.axis(pad::kAxisRightY, -1.0f);  // pushed away: look up
  world.run(1);
  EXPECT_FLOAT_EQ(input.getAxisRaw("Vertical"), 1.0f);
  // lookRate is in units per second and run steps 1/60 s at a time, so one frame at full stick is
  // worth a sixtieth of it.
  const float perFrame = t.lookRate / 60.0f;
  // With both axes at full the stick's vector is about 1.41 long and is cut back to 1, so each
  // axis gets about 0.707 of the rate and looking diagonally is no faster.
  const float diag = 1.0f / std::sqrt(2.0f);
  EXPECT_NEAR(input.getAxis("Mouse X"), diag * perFrame, 1e-4f);
  EXPECT_NEAR(input.getAxis("Mouse Y"), diag * perFrame, 1e-4f);

  // One second of full right stick turns lookRate units whatever the frame rate.
  gp.axis(pad::kAxisRightY, 0.0f);
  for (float fps : {30.0f, 60.0f, 144.0f}) {
    float total = 0.0f;
    for (int i = 0; i < static_cast<int>(fps); ++i) {
      // The step length changes with the frame rate: 30 steps of 1/30 s and 144 of 1/144 s must
      // add up to the same turn. The tolerance leaves room for rounding in the sum.
      world.step(1.0f / fps);
      total += input.getAxis("Mouse X");
    }
    EXPECT_NEAR(total, t.lookRate, t.lookRate * 1e-3f) << fps;
  }

  // The response curve: half way past the dead zone gives a quarter of the rate.
  const float half = t.lookDeadZone + (1.0f - t.lookDeadZone) * 0.5f;
  // The travel beyond the dead zone is stretched to run from 0 to 1. With a dead zone of 0.2, half
  // would be 0.2 + 0.8 * 0.5 = 0.6, which counts as 0.5.
  gp.axis(pad::kAxisRightX, half);
  world.run(1);
  // The exponent then bends that 0.5; it comes to a quarter when lookExponent is 2.
  EXPECT_NEAR(input.getAxis("Mouse X"), std::pow(0.5f, t.lookExponent) * perFrame, 1e-4f);
}

TEST_F(DeviceTest, StickClickRunsUntilTheStickComesBackToRest) {
  auto& gp = input.addSource<engine::Gamepad>();
  gp.axis(pad::kAxisLeftY, -1.0f);
  // The click goes down and up before any frame runs, and still has to start the run.
  gp.button(pad::kButtonLeftStick, true);
  gp.button(pad::kButtonLeftStick, false);
  world.run(1);
  EXPECT_TRUE(input.getButtonDown("Fire2"));
  world.run(30);
  EXPECT_TRUE(input.getButton("Fire2"));
  gp.axis(pad::kAxisLeftY, 0.0f);
  // Coming to rest ends the run with a normal up edge, so code waiting for the release of Fire2
  // sees one.
  world.run(1);
  EXPECT_TRUE(input.getButtonUp("Fire2"));
  gp.axis(pad::kAxisLeftY, -1.0f);
  world.run(1);
  EXPECT_FALSE(input.getButton("Fire2"));  // moving again walks until the next click
}

TEST(SdlMappingTest, ScancodesAndButtonsMapToTheGamesKeys) {
  using engine::input::keyFromSdlScancode;
  struct Case {
    int scancode;
    Key key;
  };
  // SDL numbers the digit row 1 to 9 and then 0, so both ends of it are checked. AC_BACK is the
  // back button on Android and acts as Escape.
  const Case cases[] = {
      {SDL_SCANCODE_W, Key::W},
      {SDL_SCANCODE_A, Key::A},
      {SDL_SCANCODE_Z, Key::Z},
      {SDL_SCANCODE_1, Key::Num1},
      {SDL_SCANCODE_9, Key::Num9},
      {SDL_SCANCODE_0, Key::Num0},
      {SDL_SCANCODE_ESCAPE, Key::Escape},
      {SDL_SCANCODE_AC_BACK, Key::Escape},
      {SDL_SCANCODE_LEFTBRACKET, Key::LeftBracket},
      {SDL_SCANCODE_RIGHTBRACKET, Key::RightBracket},
      {SDL_SCANCODE_SPACE, Key::Space},
      {SDL_SCANCODE_LSHIFT, Key::LeftShift},
      {SDL_SCANCODE_RSHIFT, Key::RightShift},
      {SDL_SCANCODE_UP, Key::Up},
      {SDL_SCANCODE_LEFT, Key::Left},
      {SDL_SCANCODE_F1, Key::F1},
      {SDL_SCANCODE_F12, Key::F12},
      {SDL_SCANCODE_GRAVE, Key::Grave},
      {SDL_SCANCODE_CAPSLOCK, Key::Unknown},
      {SDL_SCANCODE_UNKNOWN, Key::Unknown},
      {-5, Key::Unknown},
      {100000, Key::Unknown},
  };
  // The last two cases lie outside SDL's scancodes and must give Unknown instead of being used as
  // an index.
  for (const auto& c : cases) EXPECT_EQ(keyFromSdlScancode(c.scancode), c.key) << c.scancode;

  EXPECT_EQ(engine::input::mouseButtonFromSdl(SDL_BUTTON_LEFT), engine::MouseButton::Left);
  EXPECT_EQ(engine::input::mouseButtonFromSdl(SDL_BUTTON_RIGHT), engine::MouseButton::Right);
  // SDL counts mouse buttons from 1, so 0 is not a button, and 9 is past those the game knows.
  EXPECT_EQ(engine::input::mouseButtonFromSdl(0), std::nullopt);
  EXPECT_EQ(engine::input::mouseButtonFromSdl(9), std::nullopt);

  EXPECT_FLOAT_EQ(engine::Gamepad::normalizeAxis(32767), 1.0f);
  // The signed 16-bit range reaches one further below zero than above. Dividing by 32767 alone
  // would give slightly less than -1 here, so both ends have to land on exactly 1 in size.
  EXPECT_FLOAT_EQ(engine::Gamepad::normalizeAxis(-32768), -1.0f);
  EXPECT_FLOAT_EQ(engine::Gamepad::normalizeAxis(0), 0.0f);
}

TEST(KeyNamesTest, EveryKeyNameRoundTrips) {
  for (std::size_t i = 1; i < engine::kKeyCount; ++i) {
    const auto k = static_cast<Key>(i);
    EXPECT_EQ(engine::keyFromName(engine::keyName(k)), k) << engine::keyName(k);
  }
  EXPECT_EQ(engine::keyFromName("Unknown"), std::nullopt);
  // Names are matched with their case, so only the exact spelling that keyName gives is found.
  EXPECT_EQ(engine::keyFromName("leftbracket"), std::nullopt);
}

}  // namespace
