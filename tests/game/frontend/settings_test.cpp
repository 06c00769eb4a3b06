// The comfort, graphics and aiming rows of the menu's settings panel: each stores at once,
// shows what is stored when the menu comes back and after the store is reopened from disk,
// bad stored values show as safe ones, and a gamepad's focus reaches every row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/prefs/prefs.h"
#include "engine/ui/focus_navigator.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"
#include "game/frontend/comfort_panel.h"
#include "game/state/comfort_settings.h"
#include "menu_fixture.h"

namespace {

using CS = game::ComfortSettings;
using menu_test::GC;
using menu_test::MenuTest;

// Works the rows of the settings panel through the UI and compares what they show with what the
// ComfortSettings getters read back. The fixture opens the menu and then the panel, and rows are
// addressed by a name and a part of the row. Values pass through the current preferences store:
// the restart test opens a file-backed one itself, installs it with setCurrent, and clears that
// pointer before the store goes away.
constexpr const char* kBox = "UIRoot/SettingsScreen/Box/";
// For example, HeadBob and Button give UIRoot/SettingsScreen/Box/HeadBob/Button.
std::string at(const std::string& row, const char* part) { return kBox + row + "/" + part; }

struct Settings : MenuTest {
  void open() {
    openMenu();
    tapAndSettle("UIRoot/MainScreen/SettingsButton");
  }
  std::string label(const std::string& row) { return ui->text(at(row, "Button/Label")); }
};

TEST_F(Settings, EachSwitchStoresAtOnceAndShowsItsState) {
  open();
  struct Case {
    const char* row;
    // The getters are static, so a plain function pointer is enough to read each switch.
    bool (*read)();
    bool startsOn;
  };
  for (const Case c : {Case{"HeadBob", CS::headBob, true}, Case{"Shake", CS::screenShake, true},
                       Case{"Gyro", CS::gyro, false}, Case{"GyroInvert", CS::gyroInvert, false}}) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(c.read(), c.startsOn);
    EXPECT_EQ(label(c.row), c.startsOn ? "ON" : "OFF");
    tap(at(c.row, "Button"));
    // Nothing is saved or closed between the tap and this read, so the tap itself must store.
    EXPECT_EQ(c.read(), !c.startsOn);
    EXPECT_EQ(label(c.row), c.startsOn ? "OFF" : "ON");
    EXPECT_TRUE(clickPlaying());
  }
  // The frame cap steps through 30, 60, 120 and none, starting from none.
  EXPECT_EQ(label("FrameCap"), "UNLIMITED");
  // 0 stands for no cap; ending on it proves that the cycle closes where it began.
  for (int expected : {30, 60, 120, 0}) {
    tap(at("FrameCap", "Button"));
    EXPECT_EQ(CS::frameCap(), expected);
    EXPECT_EQ(label("FrameCap"), game::ComfortPanel::frameCapLabel(expected));
  }
}

TEST_F(Settings, SlidersStoreWhereTheyEndUpAndShowTheirValue) {
  open();
  EXPECT_EQ(ui->text(at("FieldOfView", "Value")), "65");
  EXPECT_FLOAT_EQ(ui->sliderValue(at("FieldOfView", "Slider")), 65.0f);
  // The value reached depends on the slider's width, so the test takes it from the slider and
  // holds the store and the label to it.
  ui->drag(at("FieldOfView", "Slider"), {120.0f, 0.0f});
  const float fov = ui->sliderValue(at("FieldOfView", "Slider"));
  EXPECT_GT(fov, 70.0f);
  EXPECT_EQ(fov, std::round(fov)) << "whole degrees";
  EXPECT_FLOAT_EQ(CS::fieldOfView(), fov);
  EXPECT_EQ(ui->text(at("FieldOfView", "Value")), std::to_string(static_cast<int>(fov)));

  // The drag goes well past the left end, so the value must stop at 0, which shows as a word
  // instead of a number.
  ui->drag(at("AimAssist", "Slider"), {-400.0f, 0.0f});
  EXPECT_FLOAT_EQ(CS::aimAssist(), 0.0f);
  EXPECT_EQ(ui->text(at("AimAssist", "Value")), "OFF");
  ui->drag(at("GyroSpeed", "Slider"), {60.0f, 0.0f});
  EXPECT_GT(CS::gyroSensitivity(), CS::kDefaultGyroSensitivity);
  EXPECT_FLOAT_EQ(CS::gyroSensitivity(), ui->sliderValue(at("GyroSpeed", "Slider")));

  // The menu comes back showing what was stored.
  reopenMenu();
  EXPECT_FLOAT_EQ(ui->sliderValue(at("FieldOfView", "Slider")), fov);
  EXPECT_FLOAT_EQ(ui->sliderValue(at("AimAssist", "Slider")), 0.0f);
}

TEST_F(Settings, BadStoredValuesShowAsSafeOnes) {
  openMenu([] {
    // 400 is brought down to the top value of 100, 45 is not one of the cap's steps and counts as
    // none, and -3 is raised to 0.
    GC::SetFloatGameKeyValue(CS::fieldOfViewKey, 400.0f);
    GC::SetIntegerGameKeyValue(CS::frameCapKey, 45);
    GC::SetFloatGameKeyValue(CS::aimAssistKey, -3.0f);
    GC::SetIntegerGameKeyValue(CS::headBobOffKey, 7);
  });
  // The panel is never opened here: the rows must be filled when the menu loads.
  EXPECT_EQ(ui->text(at("FieldOfView", "Value")), "100");
  EXPECT_EQ(label("FrameCap"), "UNLIMITED");
  EXPECT_EQ(ui->text(at("AimAssist", "Value")), "OFF");
  EXPECT_EQ(label("HeadBob"), "ON") << "only 1 switches it off";
}

TEST(SettingsStore, TheSettingsSurviveARestartOfTheStore) {
  const auto file = std::filesystem::temp_directory_path() / "rotline_settings_test.prefs";
  // A file left by an interrupted run would otherwise supply old values.
  std::filesystem::remove(file);
  {
    auto store = engine::Prefs::open(file);
    ASSERT_NE(store, nullptr);
    engine::Prefs::setCurrent(store.get());
    // The switches, the cap and the field of view are set away from their defaults, so a lost
    // value cannot pass as a kept one.
    CS::setFieldOfView(88.0f);
    CS::setHeadBob(false);
    CS::setScreenShake(false);
    CS::setFrameCap(30);
    CS::setAimAssist(0.25f);
    CS::setGyro(true);
    CS::setGyroSensitivity(2.5f);
    CS::setGyroInvert(true);
    ASSERT_TRUE(store->flush());
    // The store is destroyed at the closing brace, so the current pointer must be cleared before
    // it.
    engine::Prefs::setCurrent(nullptr);
  }
  auto store = engine::Prefs::open(file);
  ASSERT_NE(store, nullptr);
  engine::Prefs::setCurrent(store.get());
  EXPECT_FLOAT_EQ(CS::fieldOfView(), 88.0f);
  EXPECT_FALSE(CS::headBob());
  EXPECT_FALSE(CS::screenShake());
  EXPECT_EQ(CS::frameCap(), 30);
  EXPECT_FLOAT_EQ(CS::aimAssist(), 0.25f);
  EXPECT_TRUE(CS::gyro());
  EXPECT_FLOAT_EQ(CS::gyroSensitivity(), 2.5f);
  EXPECT_TRUE(CS::gyroInvert());
  engine::Prefs::setCurrent(nullptr);
  // The store is released before its file is removed, as some platforms refuse to delete an open
  // file.
  store.reset();
  std::filesystem::remove(file);
}

TEST_F(Settings, APadsFocusReachesEveryRow) {
  open();
  world.system<engine::ui::UiSystem>().layout();
  std::vector<std::string> reachable;
  for (engine::ui::Selectable* s : world.system<engine::ui::FocusNavigator>().candidates())
    reachable.push_back(s->gameObject().path());
  // This is a minimum: other reachable controls do not fail the test, and a missing row is named
  // in the message.
  for (const char* row :
       {"Sound/Button", "Sensitivity/Slider", "FieldOfView/Slider", "HeadBob/Button", "Shake/Button", "FrameCap/Button",
        "AimAssist/Slider", "Gyro/Button", "GyroSpeed/Slider", "GyroInvert/Button"})
    EXPECT_NE(std::find(reachable.begin(), reachable.end(), std::string(kBox) + row), reachable.end()) << row;
}

}  // namespace
