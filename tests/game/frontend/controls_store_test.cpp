// The player's bindings in the preferences store: they survive a restart of the store and
// reach the world's input; tampered values are logged by key and read as the built-in ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/log.h"
#include "engine/input/bindings.h"
#include "engine/input/gamepad.h"
#include "engine/input/input.h"
#include "engine/input/keyboard_mouse.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/world.h"
#include "game/state/control_bindings.h"
#include "game/state/game_keys.h"
#include "support/game_world.h"

namespace {

using engine::Action;
using engine::Key;
using engine::KeyInput;
using game::ControlBindings;
using GK = game::GameKeys;
namespace pad = engine::gamepad;

// Writes changed bindings through one store, closes it, and reads them back through a second store
// on the same file, so whatever matches at the end came from disk. The stored strings, a new
// world's input and the reset are then checked against that second store.
TEST(ControlsStore, BindingsSurviveARestartAndDriveTheFreshWorld) {
  const auto file = std::filesystem::temp_directory_path() / "rotline_controls_test.prefs";
  // A file left by a run that stopped early would otherwise feed its old values into this one.
  std::filesystem::remove(file);
  engine::Bindings changed = engine::Bindings::defaults();
  changed.bindKey(Action::Jump, KeyInput::of(Key::J));
  changed.bindKey(Action::Fire, KeyInput::of(engine::MouseButton::X2));
  changed.bindKey(Action::Crouch, KeyInput::of(Key::Up));  // forward keeps W only
  changed.bindPad(Action::Reload, pad::kButtonA);          // Jump's pad button goes
  {
    auto store = engine::Prefs::open(file);
    ASSERT_NE(store, nullptr);
    engine::Prefs::setCurrent(store.get());
    ControlBindings::write(changed);
    ASSERT_TRUE(store->flush());
    // The current store is held as a raw pointer while the unique owner ends with this block, so
    // it is cleared before the store goes.
    engine::Prefs::setCurrent(nullptr);
  }
  auto store = engine::Prefs::open(file);
  ASSERT_NE(store, nullptr);
  engine::Prefs::setCurrent(store.get());
  EXPECT_EQ(ControlBindings::read(), changed);
  EXPECT_EQ(GK::GetStringGameKeyValue("controlKeysMoveForward"), "W");
  EXPECT_EQ(GK::GetStringGameKeyValue("controlPadJump"), "None");

  // A fresh world given the stored bindings plays them.
  engine::World world{1};
  auto& input = world.system<engine::Input>();
  auto& kb = input.addSource<engine::KeyboardMouse>();
  kb.setBindings(&world.system<engine::InputBindings>());
  ControlBindings::apply(world);
  kb.keyDown(Key::J);
  // The key event is only queued on the source until a frame runs; getButton is read after that
  // frame.
  world.run(1);
  EXPECT_TRUE(input.getButton("Jump"));
  kb.keyUp(Key::J);
  kb.keyDown(Key::Space);
  world.run(1);
  EXPECT_FALSE(input.getButton("Jump"));

  ControlBindings::reset();
  EXPECT_EQ(ControlBindings::read(), engine::Bindings::defaults());
  engine::Prefs::setCurrent(nullptr);
  // The store is released before its file is removed, so nothing still holds or rewrites it.
  store.reset();
  std::filesystem::remove(file);
}

TEST(ControlsStore, TamperedValuesAreLoggedByKeyAndReadAsTheBuiltInBinding) {
  testing_support::GameWorld game;
  struct Case {
    const char* key;
    const char* value;
    Action action;
    bool pad;
  };
  // Each row breaks one value in its own way: an unknown name, an empty string, too many names, or
  // a key or button that may not be bound. "MouseRight Mouse9" has a good first name, yet the
  // whole value is refused and logged.
  const Case cases[] = {
      {"controlKeysJump", "Spacebar", Action::Jump, false},
      {"controlKeysReload", "", Action::Reload, false},
      {"controlKeysMelee", "V B N", Action::Melee, false},
      {"controlKeysShield", "Escape", Action::Shield, false},
      {"controlKeysAim", "MouseRight Mouse9", Action::Aim, false},
      {"controlPadFire", "RightTriger", Action::Fire, true},
      {"controlPadJump", "Start", Action::Jump, true},
      {"controlPadMoveBack", "B", Action::MoveBack, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    GK::SetStringGameKeyValue(c.key, c.value);
    // A new capture for each case keeps the count of 1 below to this case's read alone.
    engine::LogCapture log;
    const engine::Bindings read = ControlBindings::read();
    const engine::Bindings& built = engine::Bindings::defaults();
    if (c.pad)
      EXPECT_EQ(read.pad[engine::index(c.action)], built.pad[engine::index(c.action)]);
    else
      EXPECT_EQ(read.keys[engine::index(c.action)], built.keys[engine::index(c.action)]);
    // The quotes make the match cover the whole key name, not a longer key that starts with it.
    EXPECT_EQ(log.count(engine::LogLevel::Warning, std::string("\"") + c.key + "\""), 1);
    // Without this, the bad value would warn again in the next case's read and spoil the zero
    // count at the end.
    game.store().deleteKey(c.key);
  }
  // What a store may hold that is not tampering: unbound, and a conflict (shown on the page).
  GK::SetStringGameKeyValue("controlKeysJump", "None");
  GK::SetStringGameKeyValue("controlKeysMelee", "G");
  engine::LogCapture log;
  const engine::Bindings read = ControlBindings::read();
  EXPECT_TRUE(read.keys[engine::index(Action::Jump)][0].empty());
  // The one conflict is Melee against ThrowGrenade, whose built-in key is G; the unbound Jump adds
  // none.
  EXPECT_EQ(read.conflicts().size(), 1u);
  EXPECT_EQ(log.count(engine::LogLevel::Warning), 0);
}

}  // namespace
