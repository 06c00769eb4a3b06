// The controls page of the real menu: opened from the settings, it shows every binding,
// binds the next key or pad button pressed for the chosen row, shows what a taken control
// cost the other row, cancels on Escape, resets, marks a stored conflict, and plays the new
// binding as soon as the page is left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/input/bindings.h"
#include "engine/input/gamepad.h"
#include "engine/input/input.h"
#include "engine/input/keyboard_mouse.h"
#include "engine/ui/focus_navigator.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"
#include "game/frontend/controls_page.h"
#include "game/state/control_bindings.h"
#include "game/state/game_keys.h"
#include "menu_fixture.h"

namespace {

using engine::Action;
using engine::Key;
using GK = game::GameKeys;
using menu_test::MenuTest;
namespace pad = engine::gamepad;

constexpr const char* kPanel = "UIRoot/ControlsPanel";
std::string cell(const char* action, const char* column) {
  return std::string(kPanel) + "/Box/" + action + "/" + column;
}

struct ControlsPage : MenuTest {
  engine::KeyboardMouse* kb = nullptr;
  engine::Gamepad* gamepad = nullptr;

  // The menu with a keyboard and a pad wired to the world's bindings, as the program has them.
  void open(const std::function<void()>& store = {}) {
    openMenu(store);
    auto& input = world.system<engine::Input>();
    kb = &input.addSource<engine::KeyboardMouse>();
    gamepad = &input.addSource<engine::Gamepad>();
    kb->setBindings(&world.system<engine::InputBindings>());
    gamepad->setBindings(&world.system<engine::InputBindings>());
    tapAndSettle("UIRoot/MainScreen/SettingsButton");
    tap("UIRoot/SettingsScreen/Box/ControlsButton");
    game.runFrames(1);
    ASSERT_TRUE(ui->active(kPanel));
  }
  game::ControlsPage& page() { return *world.find(kPanel)->getComponent<game::ControlsPage>(); }
  std::string label(const char* action, const char* column) { return ui->text(cell(action, column) + "/Label"); }
  std::string message() { return ui->text(std::string(kPanel) + "/Box/Message"); }
  void key(Key k) {
    kb->keyDown(k);
    game.runFrames(1);
    kb->keyUp(k);
    game.runFrames(1);
  }
  void button(int b) {
    gamepad->button(b, true);
    frame();
    gamepad->button(b, false);
    frame();
  }
  // One frame, then the layout a renderer would draw it with (which keeps the focus on a
  // widget that qualifies).
  void frame() {
    game.runFrames(1);
    world.system<engine::ui::UiSystem>().layout();
  }
  std::string focused() {
    world.system<engine::ui::UiSystem>().layout();
    const engine::ui::Selectable* b = world.system<engine::ui::FocusNavigator>().focused();
    return b ? b->gameObject().path() : "";
  }
  // Wakes the focus and steps the d-pad toward `target`, as a player would.
  bool walkTo(const std::string& target) {
    button(pad::kButtonDpadDown);  // only wakes it
    for (int i = 0; i < 30; ++i) {
      const std::string now = focused();
      if (now == target) return true;
      const auto from = ui->center(now), to = ui->center(target);
      if (!from || !to) return false;
      const engine::Vec2 d{to->x - from->x, to->y - from->y};
      if (std::abs(d.y) > 20.0f)
        button(d.y > 0 ? pad::kButtonDpadDown : pad::kButtonDpadUp);
      else
        button(d.x > 0 ? pad::kButtonDpadRight : pad::kButtonDpadLeft);
    }
    return focused() == target;
  }
  engine::Color cellColor(const char* action, const char* column) {
    return world.find(cell(action, column))->getComponent<engine::ui::Image>()->color;
  }
};

TEST_F(ControlsPage, ShowsEveryActionWithItsBuiltInKeyAndPadButton) {
  open();
  struct Row {
    const char* action;
    const char* key;
    const char* pad;
  };
  for (const Row& r :
       {Row{"MoveForward", "W / UP", "L STICK"}, Row{"MoveLeft", "A / LEFT", "L STICK"}, Row{"Fire", "MOUSE L", "RT"},
        Row{"Aim", "MOUSE R", "LT"}, Row{"Run", "SHIFT", "L STICK"}, Row{"Jump", "SPACE", "A"}, Row{"Crouch", "C", "B"},
        Row{"Reload", "R", "X"}, Row{"Melee", "V", "LB"}, Row{"ThrowGrenade", "G", "RB"}, Row{"NextWeapon", "[", "Y"},
        Row{"GrenadeCharge", "K", "D-PAD UP"}, Row{"Shield", "H", "D-PAD DOWN"}}) {
    SCOPED_TRACE(r.action);
    EXPECT_EQ(label(r.action, "Key"), r.key);
    EXPECT_EQ(label(r.action, "Pad"), r.pad);
  }
  EXPECT_FALSE(ui->interactable(cell("MoveForward", "Pad"))) << "moving is the stick's";
  EXPECT_EQ(message(), "");
}

TEST_F(ControlsPage, AKeyPressedForARowBindsItStoresItAndPlaysAtOnce) {
  open();
  tap(cell("Jump", "Key"));
  game.runFrames(1);
  EXPECT_EQ(label("Jump", "Key"), "PRESS...");
  EXPECT_NE(message().find("JUMP"), std::string::npos);
  key(Key::J);
  EXPECT_EQ(label("Jump", "Key"), "J");
  EXPECT_EQ(GK::GetStringGameKeyValue("controlKeysJump"), "J");
  EXPECT_FALSE(page().waitingFor());

  // Back to the settings (Escape), then play reads the new key and not the old one.
  key(Key::Escape);
  EXPECT_FALSE(ui->active(kPanel));
  world.system<engine::ui::UiSystem>().layout();
  EXPECT_EQ(ui->alpha("UIRoot/SettingsScreen"), 1.0f) << "the settings show again";
  auto& input = world.system<engine::Input>();
  kb->keyDown(Key::J);
  game.runFrames(1);
  EXPECT_TRUE(input.getButton("Jump"));
  kb->keyUp(Key::J);
  kb->keyDown(Key::Space);
  game.runFrames(1);
  EXPECT_FALSE(input.getButton("Jump"));
  kb->keyUp(Key::Space);
}

TEST_F(ControlsPage, ATakenKeyMovesAndTheOtherRowSaysItIsUnbound) {
  open();
  tap(cell("Jump", "Key"));
  key(Key::C);
  EXPECT_EQ(label("Jump", "Key"), "C");
  EXPECT_EQ(label("Crouch", "Key"), "NONE");
  EXPECT_EQ(message(), "C MOVED FROM CROUCH TO JUMP: CROUCH IS NOW UNBOUND");
  EXPECT_EQ(GK::GetStringGameKeyValue("controlKeysCrouch"), "None");
  // A second key of the other action: it keeps its first one.
  tap(cell("Reload", "Key"));
  key(Key::Up);
  EXPECT_EQ(label("MoveForward", "Key"), "W");
  EXPECT_EQ(message(), "UP MOVED FROM MOVE FORWARD TO RELOAD");
  EXPECT_TRUE(world.system<engine::InputBindings>().table().conflicts().empty());
}

TEST_F(ControlsPage, EscapeCancelsTheWaitAndChangesNothing) {
  open();
  tap(cell("Reload", "Key"));
  key(Key::Escape);
  EXPECT_TRUE(ui->active(kPanel)) << "the Escape was the wait's, not the page's";
  EXPECT_EQ(label("Reload", "Key"), "R");
  EXPECT_FALSE(GK::HasKey("controlKeysReload"));
  EXPECT_EQ(message(), "");
  // Tapping the waiting cell again stops the wait too.
  tap(cell("Reload", "Key"));
  tap(cell("Reload", "Key"));
  EXPECT_FALSE(page().waitingFor());
  key(Key::Escape);
  EXPECT_FALSE(ui->active(kPanel));
}

TEST_F(ControlsPage, AWaitLeftOpenEndsWithItsScene) {
  open();
  tap(cell("Jump", "Key"));
  reopenMenu();  // as when the menu is left for a session
  kb->keyDown(Key::Space);
  game.runFrames(1);
  EXPECT_TRUE(world.system<engine::Input>().getButton("Jump")) << "the press plays, nothing waits for it";
  EXPECT_FALSE(world.system<engine::InputBindings>().takeCaptured());
}

TEST_F(ControlsPage, APadAloneRebindsAButtonAndLeavesWithB) {
  open();
  world.system<engine::ui::UiSystem>().layout();
  std::vector<std::string> reachable;
  for (engine::ui::Selectable* s : world.system<engine::ui::FocusNavigator>().candidates())
    reachable.push_back(s->gameObject().path());
  for (std::size_t i = 0; i < engine::kActionCount; ++i) {
    const std::string name(engine::actionInfo(static_cast<Action>(i)).name);
    EXPECT_NE(std::find(reachable.begin(), reachable.end(), cell(name.c_str(), "Key")), reachable.end()) << name;
    if (engine::actionInfo(static_cast<Action>(i)).padBindable) {
      EXPECT_NE(std::find(reachable.begin(), reachable.end(), cell(name.c_str(), "Pad")), reachable.end()) << name;
    }
  }
  EXPECT_EQ(
      std::count_if(reachable.begin(), reachable.end(), [](const std::string& p) { return p.rfind(kPanel, 0) != 0; }),
      0)
      << "the settings under the page take no focus";

  // The d-pad walks the focus to Jump's pad cell, A presses it, the next button binds.
  ASSERT_TRUE(walkTo(cell("Jump", "Pad")));
  button(pad::kButtonA);
  EXPECT_EQ(page().waitingFor(), Action::Jump);
  button(pad::kButtonY);
  EXPECT_EQ(label("Jump", "Pad"), "Y");
  EXPECT_EQ(label("NextWeapon", "Pad"), "NONE");
  EXPECT_EQ(GK::GetStringGameKeyValue("controlPadJump"), "Y");
  // A trigger binds as well; start cancels.
  tap(cell("NextWeapon", "Pad"));
  gamepad->axis(pad::kAxisTriggerLeft, 1.0f);
  game.runFrames(1);
  gamepad->axis(pad::kAxisTriggerLeft, 0.0f);
  EXPECT_EQ(label("NextWeapon", "Pad"), "LT");
  EXPECT_EQ(label("Aim", "Pad"), "NONE");
  tap(cell("Crouch", "Pad"));
  button(pad::kButtonStart);
  EXPECT_EQ(label("Crouch", "Pad"), "B");
  EXPECT_TRUE(ui->active(kPanel));

  button(pad::kButtonB);
  EXPECT_FALSE(ui->active(kPanel)) << "B leaves the page, as Escape does";
  auto& input = world.system<engine::Input>();
  gamepad->button(pad::kButtonY, true);
  game.runFrames(1);
  EXPECT_TRUE(input.getButton("Jump"));
  gamepad->button(pad::kButtonY, false);
  game.runFrames(1);
  EXPECT_FALSE(input.getKey(Key::LeftBracket)) << "Y no longer switches weapon";
}

TEST_F(ControlsPage, ResetRestoresTheBuiltInControls) {
  open();
  tap(cell("Jump", "Key"));
  key(Key::C);
  tap(cell("Fire", "Pad"));
  button(pad::kButtonX);
  tap(std::string(kPanel) + "/Box/Reset");
  game.runFrames(1);
  EXPECT_EQ(world.system<engine::InputBindings>().table(), engine::Bindings::defaults());
  EXPECT_EQ(game::ControlBindings::read(), engine::Bindings::defaults());
  EXPECT_EQ(label("Jump", "Key"), "SPACE");
  EXPECT_EQ(label("Crouch", "Key"), "C");
  EXPECT_EQ(label("Fire", "Pad"), "RT");
  EXPECT_EQ(message(), "DEFAULT CONTROLS RESTORED");
}

TEST_F(ControlsPage, AStoredConflictMarksBothRowsAndTamperedValuesShowTheBuiltIn) {
  open([] {
    GK::SetStringGameKeyValue("controlKeysMelee", "G");
    GK::SetStringGameKeyValue("controlKeysJump", "NoSuchKey");
    GK::SetStringGameKeyValue("controlPadReload", "Start");
  });
  EXPECT_EQ(label("Melee", "Key"), "G");
  EXPECT_EQ(label("Jump", "Key"), "SPACE");
  EXPECT_EQ(label("Reload", "Pad"), "X");
  const engine::Color plain = cellColor("Jump", "Key");
  EXPECT_NE(cellColor("Melee", "Key"), plain);
  EXPECT_EQ(cellColor("Melee", "Key"), cellColor("ThrowGrenade", "Key"));
  EXPECT_EQ(message(), "MELEE AND THROW GRENADE SHARE A KEY: PICK A NEW ONE FOR EITHER");
  // Giving Melee a key of its own clears it.
  tap(cell("Melee", "Key"));
  key(Key::B);
  EXPECT_EQ(cellColor("ThrowGrenade", "Key"), plain);
}

}  // namespace

// A touch screen has no Escape and no start: the page says it needs a keyboard or a pad, and
// the wait line names the way out a finger has, a second tap on the cell.
TEST_F(ControlsPage, ATouchPlayerIsToldHowToEndTheWait) {
  open();
  for (const char* column : {"Key", "Pad"}) {
    SCOPED_TRACE(column);
    const std::string before = label("Jump", column);
    tap(cell("Jump", column));
    ASSERT_TRUE(page().waitingFor());
    EXPECT_NE(message().find("A SECOND TAP CANCELS"), std::string::npos) << message();
    tap(cell("Jump", column));
    EXPECT_FALSE(page().waitingFor());
    EXPECT_EQ(label("Jump", column), before);
    EXPECT_EQ(message(), "");
  }
}
