// The bindings table as play reads it: a rebinding moves an action to its new key or pad
// button and takes it off the old one, conflicts, the capture the controls page waits with.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/input/bindings.h"
#include "engine/input/gamepad.h"
#include "engine/input/input.h"
#include "engine/input/keyboard_mouse.h"
#include "engine/scene/world.h"

namespace {

using engine::Action;
using engine::Key;
using engine::KeyInput;
using engine::MouseButton;
namespace pad = engine::gamepad;

// The members initialise in the order they are declared: input and bindings come out of world, and
// kb and gamepad out of input, so reordering them would use a reference before it is bound.
struct BindingsTest : ::testing::Test {
  engine::World world{1};
  engine::Input& input = world.system<engine::Input>();
  engine::InputBindings& bindings = world.system<engine::InputBindings>();
  engine::KeyboardMouse& kb = input.addSource<engine::KeyboardMouse>();
  engine::Gamepad& gamepad = input.addSource<engine::Gamepad>();

  BindingsTest() {
    // Both devices read the same table, so one bindings.set changes keyboard, mouse and pad
    // together.
    kb.setBindings(&bindings);
    gamepad.setBindings(&bindings);
  }
  // Edits a copy of the current table and sets it back whole, so earlier changes stay in force
  // until a test sets the defaults again.
  void rebind(const std::function<void(engine::Bindings&)>& change) {
    engine::Bindings b = bindings.table();
    change(b);
    bindings.set(b);
  }
  // What the action drives reads held this frame.
  bool drives(Action a) const {
    // An action drives exactly one of a button, a key or one direction of an axis. The axis must
    // equal the sign exactly, so a full step of 1 or -1 counts and a half-leaned stick would not.
    const engine::ActionInfo& info = engine::actionInfo(a);
    switch (info.drives) {
      case engine::ActionInfo::Drives::button:
        return input.getButton(info.button);
      case engine::ActionInfo::Drives::key:
        return input.getKey(info.key);
      case engine::ActionInfo::Drives::axis:
        return input.getAxisRaw(info.axis) == info.sign;
    }
    return false;
  }
  // Presses the control, runs a frame so the press is latched, and reads the action before letting
  // go. The second frame latches the release, so the next call starts with nothing held.
  bool whileHeld(KeyInput in, Action a) {
    const auto set = [&](bool down) {
      if (in.kind == KeyInput::Kind::key)
        down ? kb.keyDown(in.key) : kb.keyUp(in.key);
      else
        kb.mouseButton(in.mouse, down);
    };
    set(true);
    world.run(1);
    const bool held = drives(a);
    set(false);
    world.run(1);
    return held;
  }
  // The pad's version of whileHeld. Triggers reach the gamepad as axes, so they are sent as 1 or 0
  // through axis; every other input goes through button.
  bool whilePadHeld(engine::PadInput p, Action a) {
    const auto set = [&](bool down) {
      if (p == engine::kPadTriggerRight || p == engine::kPadTriggerLeft)
        gamepad.axis(p == engine::kPadTriggerRight ? pad::kAxisTriggerRight : pad::kAxisTriggerLeft,
                     down ? 1.0f : 0.0f);
      else
        gamepad.button(p, down);
    };
    set(true);
    world.run(1);
    const bool held = drives(a);
    set(false);
    world.run(1);
    return held;
  }
};

TEST_F(BindingsTest, AKeyRebindingDrivesTheActionAndTheOldKeyNoLongerDoes) {
  struct Case {
    Action action;
    KeyInput old, now;
  };
  const Case cases[] = {
      {Action::Jump, KeyInput::of(Key::Space), KeyInput::of(Key::J)},
      {Action::Fire, KeyInput::of(MouseButton::Left), KeyInput::of(Key::F)},
      {Action::Aim, KeyInput::of(MouseButton::Right), KeyInput::of(MouseButton::X1)},
      {Action::MoveForward, KeyInput::of(Key::W), KeyInput::of(Key::I)},
      {Action::MoveLeft, KeyInput::of(Key::Left), KeyInput::of(Key::J)},
      {Action::Run, KeyInput::of(Key::LeftShift), KeyInput::of(Key::LeftCtrl)},
      // The keys the game reads as keys: the old one stops reaching getKey too.
      {Action::NextWeapon, KeyInput::of(Key::LeftBracket), KeyInput::of(Key::Q)},
      {Action::GrenadeCharge, KeyInput::of(Key::K), KeyInput::of(MouseButton::Middle)},
      {Action::Shield, KeyInput::of(Key::H), KeyInput::of(Key::Num4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(engine::actionInfo(c.action).name) + " on " + engine::keyInputName(c.now));
    // Each case starts from the built-in table. J, for one, goes to Jump in the first case and to
    // MoveLeft in the fifth, and without the reset the fifth would begin with J already taken.
    bindings.set(engine::Bindings::defaults());
    // The old control has to work first; otherwise the EXPECT_FALSE below would pass for a control
    // that never drove the action.
    ASSERT_TRUE(whileHeld(c.old, c.action));
    rebind([&](engine::Bindings& b) { b.bindKey(c.action, c.now); });
    EXPECT_TRUE(whileHeld(c.now, c.action));
    EXPECT_FALSE(whileHeld(c.old, c.action));
  }
  // A rebound K no longer reads as the grenade charge's key, but the new key does not
  // turn into something else either: the Q bound to the weapon switch reads as [.
  bindings.set(engine::Bindings::defaults());
  rebind([](engine::Bindings& b) { b.bindKey(Action::NextWeapon, KeyInput::of(Key::Q)); });
  // Q stays down for the one frame that is read, so getKeyDown can see its edge: the press shows
  // up both as the action's key and as Q.
  kb.keyDown(Key::Q);
  world.run(1);
  EXPECT_TRUE(input.getKeyDown(Key::LeftBracket));
  EXPECT_TRUE(input.getKey(Key::Q)) << "a plain key is still reported as itself";
}

TEST_F(BindingsTest, APadRebindingDrivesTheActionAndTheOldButtonNoLongerDoes) {
  struct Case {
    Action action;
    engine::PadInput old, now;
  };
  const Case cases[] = {
      {Action::Jump, pad::kButtonA, pad::kButtonY},
      {Action::Fire, engine::kPadTriggerRight, pad::kButtonRightShoulder},
      {Action::Reload, pad::kButtonX, engine::kPadTriggerLeft},
      {Action::NextWeapon, pad::kButtonY, pad::kButtonDpadLeft},
      {Action::Shield, pad::kButtonDpadDown, pad::kButtonRightStick},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(engine::actionInfo(c.action).name) + " on " + std::string(engine::padInputName(c.now)));
    bindings.set(engine::Bindings::defaults());
    // As with the keys, this shows that the old input drives the action before the rebinding takes
    // it away.
    ASSERT_TRUE(whilePadHeld(c.old, c.action));
    rebind([&](engine::Bindings& b) { b.bindPad(c.action, c.now); });
    EXPECT_TRUE(whilePadHeld(c.now, c.action));
    EXPECT_FALSE(whilePadHeld(c.old, c.action));
  }
  // A trigger that no longer fires gives no "Fire1" axis either.
  rebind([](engine::Bindings& b) { b.bindPad(Action::Fire, pad::kButtonRightShoulder); });
  // A pad with Fire on this trigger reports a 0.05 pull as 0.05 on the "Fire1" axis though it is
  // too light for a press, so an exact zero shows that the analog value moved away along with the
  // button.
  gamepad.axis(pad::kAxisTriggerRight, 0.05f);
  world.run(1);
  EXPECT_EQ(input.getAxis("Fire1"), 0.0f);
}

TEST_F(BindingsTest, RunStaysLatchedOnWhateverPadButtonItIsBoundTo) {
  rebind([](engine::Bindings& b) { b.bindPad(Action::Run, pad::kButtonRightShoulder); });
  // The stick must be leaning for the run to last: the shoulder button is down for one frame only,
  // and the five frames after its release read Fire2 from the latch alone.
  gamepad.axis(pad::kAxisLeftY, -1.0f);
  gamepad.button(pad::kButtonRightShoulder, true);
  world.run(1);
  gamepad.button(pad::kButtonRightShoulder, false);
  world.run(5);
  EXPECT_TRUE(input.getButton("Fire2")) << "runs while the stick leans";
  gamepad.axis(pad::kAxisLeftY, 0.0f);
  // Bringing the stick back to rest ends the latch, with no second press of the button.
  world.run(1);
  EXPECT_FALSE(input.getButton("Fire2"));
  gamepad.button(pad::kButtonLeftStick, true);
  world.run(1);
  EXPECT_FALSE(input.getButton("Fire2")) << "the stick click no longer runs";
}

TEST(Bindings, BindingATakenControlMovesItAndSaysWhoLostIt) {
  engine::Bindings b = engine::Bindings::defaults();
  EXPECT_TRUE(b.conflicts().empty()) << "the built-in controls share nothing";

  // bindKey returns the action that lost the control. C was Crouch's, so Crouch is returned and
  // its first slot is left empty, while Jump gives up Space in exchange.
  EXPECT_EQ(b.bindKey(Action::Jump, KeyInput::of(Key::C)), Action::Crouch);
  EXPECT_EQ(b.actionOf(KeyInput::of(Key::C)), Action::Jump);
  EXPECT_TRUE(b.keys[engine::index(Action::Crouch)][0].empty());
  EXPECT_EQ(b.actionOf(KeyInput::of(Key::Space)), std::nullopt) << "Jump's own old key is let go";
  // Up was forward's second key: forward keeps W.
  EXPECT_EQ(b.bindKey(Action::Jump, KeyInput::of(Key::Up)), Action::MoveForward);
  EXPECT_EQ(b.actionOf(KeyInput::of(Key::W)), Action::MoveForward);
  // An action has a row of key slots but a single pad input, so when Reload takes A from Jump,
  // Jump is left with kPadNone.
  EXPECT_EQ(b.bindPad(Action::Reload, pad::kButtonA), Action::Jump);
  EXPECT_EQ(b.pad[engine::index(Action::Jump)], engine::kPadNone);
  EXPECT_TRUE(b.conflicts().empty());

  // What cannot be bound changes nothing.
  const engine::Bindings before = b;
  // A nullopt result only says that no action lost a control. The comparison with the copy in
  // before is what shows that the refused calls left the table as it was, Jump's present binding
  // included.
  EXPECT_EQ(b.bindKey(Action::Jump, KeyInput::of(Key::Escape)), std::nullopt);
  EXPECT_EQ(b.bindPad(Action::Jump, pad::kButtonStart), std::nullopt);
  EXPECT_EQ(b.bindPad(Action::MoveForward, pad::kButtonB), std::nullopt) << "movement is the stick's";
  EXPECT_EQ(b.bindPad(Action::Jump, 99), std::nullopt);
  EXPECT_EQ(b, before);

  // Shared controls can only come from outside (a tampered store): both are reported.
  b.keys[engine::index(Action::Melee)][1] = KeyInput::of(Key::G);
  // Both clashes are written straight into the arrays, because bindKey and bindPad would move the
  // control to its new action instead of sharing it.
  b.pad[engine::index(Action::Aim)] = b.pad[engine::index(Action::Fire)];
  const auto conflicts = b.conflicts();
  ASSERT_EQ(conflicts.size(), 2u);
  // The order is checked too: Fire and Aim come ahead of Melee and ThrowGrenade. The pad flag
  // tells a shared pad input from a shared key.
  EXPECT_EQ(conflicts[0].a, Action::Fire);
  EXPECT_EQ(conflicts[0].b, Action::Aim);
  EXPECT_TRUE(conflicts[0].pad);
  EXPECT_EQ(conflicts[1].a, Action::Melee);
  EXPECT_EQ(conflicts[1].b, Action::ThrowGrenade);
  EXPECT_FALSE(conflicts[1].pad);
}

TEST(Bindings, NamesRoundTripAndUnknownOnesAreRefused) {
  // Value 0 is left out; every other key has to come back from its name as the same KeyInput,
  // which also means that no two of them can share a name.
  for (int k = 1; k < static_cast<int>(engine::kKeyCount); ++k) {
    const auto in = KeyInput::of(static_cast<Key>(k));
    EXPECT_EQ(engine::keyInputFromName(engine::keyInputName(in)), in) << engine::keyInputName(in);
  }
  for (auto m : {MouseButton::Left, MouseButton::Middle, MouseButton::Right, MouseButton::X1, MouseButton::X2})
    EXPECT_EQ(engine::keyInputFromName(engine::keyInputName(KeyInput::of(m))), KeyInput::of(m));
  // The loop begins at -1, so that value needs a name of its own that reads back as -1, just like
  // the real inputs.
  for (int p = -1; p < engine::kPadInputCount; ++p)
    EXPECT_EQ(engine::padInputFromName(engine::padInputName(p)), p) << p;
  // Matching is exact: wrong case, a shortened name, a button's name or extra words after a key
  // give nullopt from both lookups.
  for (const char* bad : {"", "space", "Mouse", "Unknown", "Fire1", "W Up"}) {
    EXPECT_EQ(engine::keyInputFromName(bad), std::nullopt) << bad;
    EXPECT_EQ(engine::padInputFromName(bad), std::nullopt) << bad;
  }
}

TEST_F(BindingsTest, ACaptureTakesTheNextPressAwayFromPlay) {
  bindings.beginCapture();
  kb.keyDown(Key::Space);
  // The frame is run so that a press leaking through the capture would be latched and show up as
  // Jump.
  world.run(1);
  EXPECT_FALSE(input.getButton("Jump")) << "the press was the page's";
  EXPECT_FALSE(bindings.capturing());
  auto got = bindings.takeCaptured();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->kind, engine::InputBindings::Captured::Kind::key);
  EXPECT_EQ(got->key, KeyInput::of(Key::Space));
  // Taking the result clears it, so a page that asks again does not bind the same press twice.
  EXPECT_FALSE(bindings.takeCaptured()) << "taken once";
  kb.keyUp(Key::Space);

  // Escape cancels and never reaches the menu (which would leave the page).
  bindings.beginCapture();
  kb.keyDown(Key::Escape);
  world.run(1);
  EXPECT_FALSE(input.getKeyDown(Key::Escape));
  // A cancelled capture still leaves a result to take, with its own kind, so the page can tell it
  // from a capture that is still waiting.
  EXPECT_EQ(bindings.takeCaptured()->kind, engine::InputBindings::Captured::Kind::cancelled);
  kb.keyUp(Key::Escape);

  // The pad: a button, a trigger pulled past its point, start cancels.
  bindings.beginCapture();
  gamepad.button(pad::kButtonA, true);
  world.run(1);
  EXPECT_FALSE(input.getNav(engine::UiNav::Submit)) << "A did not also press the focused cell";
  EXPECT_EQ(bindings.takeCaptured()->pad, pad::kButtonA);
  gamepad.button(pad::kButtonA, false);
  bindings.beginCapture();
  gamepad.axis(pad::kAxisTriggerLeft, 0.05f);
  EXPECT_TRUE(bindings.capturing()) << "a trigger resting short of its point is no press";
  // The capture ends inside the axis call: the result is taken here without running a frame, and
  // the same goes for the start button and the mouse button below.
  gamepad.axis(pad::kAxisTriggerLeft, 0.8f);
  EXPECT_EQ(bindings.takeCaptured()->pad, engine::kPadTriggerLeft);
  bindings.beginCapture();
  gamepad.button(pad::kButtonStart, true);
  EXPECT_EQ(bindings.takeCaptured()->kind, engine::InputBindings::Captured::Kind::cancelled);
  gamepad.button(pad::kButtonStart, false);

  // A mouse button is a press too; with no capture, presses play as before.
  bindings.beginCapture();
  kb.mouseButton(MouseButton::Right, true);
  EXPECT_EQ(bindings.takeCaptured()->key, KeyInput::of(MouseButton::Right));
  kb.mouseButton(MouseButton::Right, false);
  // Lets a frame pass with everything released, so the Jump check that follows starts from a clean
  // latch.
  world.run(1);
  EXPECT_TRUE(whileHeld(KeyInput::of(Key::Space), Action::Jump));
}

}  // namespace
