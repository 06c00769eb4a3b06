// The real menu walked with a gamepad alone: the focus, the pad's A and B, the popup and the
// mode panel, as a player on a sofa uses them.
#include <gtest/gtest.h>

#include <string>

#include "engine/input/gamepad.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/focus_navigator.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"
#include "menu_fixture.h"

namespace {

using engine::gamepad::kButtonA;
using engine::gamepad::kButtonB;
using engine::gamepad::kButtonDpadDown;
using engine::gamepad::kButtonDpadLeft;
using engine::gamepad::kButtonDpadRight;
using engine::gamepad::kButtonDpadUp;
using game::UIScreenType;
using menu_test::GC;
using menu_test::MenuTest;

struct FocusMenu : MenuTest {
  engine::Gamepad* pad = nullptr;

  void openWithPad() {
    openMenu();
    pad = &world.system<engine::Input>().addSource<engine::Gamepad>();
    settle();
  }
  // One frame, then the layout a renderer would draw it with (which keeps the focus on a
  // widget that qualifies, as screens fade in and out).
  void frame() {
    game.runFrames(1);
    world.system<engine::ui::UiSystem>().layout();
  }
  void press(int button) {
    pad->button(button, true);
    frame();
    pad->button(button, false);
    frame();
    for (int i = 0; i < 180 && busy(); ++i) frame();
  }
  // Where the ring is, as the next frame draws it.
  std::string focused() {
    world.system<engine::ui::UiSystem>().layout();
    const engine::ui::Selectable* b = world.system<engine::ui::FocusNavigator>().focused();
    return b ? b->gameObject().path() : "";
  }
};

TEST_F(FocusMenu, AGamepadAloneWalksMainToSettingsAndBackAndLaunchesAStage) {
  openWithPad();
  EXPECT_EQ(focused(), "") << "no ring before the pad is used";
  press(kButtonA);  // wakes the focus on the main action
  ASSERT_EQ(focused(), "UIRoot/MainScreen/PlayButton");
  press(kButtonDpadLeft);
  ASSERT_EQ(focused(), "UIRoot/MainScreen/DailyBonusButton") << "left of PLAY, in its row";
  press(kButtonDpadDown);
  ASSERT_EQ(focused(), "UIRoot/MainScreen/SettingsButton");
  press(kButtonA);
  EXPECT_TRUE(runUntil([&] { return ui->alpha("UIRoot/SettingsScreen") > 0.99f; }));
  EXPECT_EQ(focused(), "UIRoot/SettingsScreen/Box/Back");
  // The page buttons beside Back, then the look sensitivity by the pad alone: up the aiming
  // column to its top row.
  press(kButtonDpadLeft);
  ASSERT_EQ(focused(), "UIRoot/SettingsScreen/Box/ControlsButton");
  press(kButtonDpadRight);
  ASSERT_EQ(focused(), "UIRoot/SettingsScreen/Box/Back");
  press(kButtonDpadUp);
  ASSERT_EQ(focused(), "UIRoot/SettingsScreen/Box/GyroInvert/Button");
  for (const char* row : {"GyroSpeed/Slider", "Gyro/Button", "AimAssist/Slider", "Sensitivity/Slider"}) {
    press(kButtonDpadUp);
    ASSERT_EQ(focused(), std::string("UIRoot/SettingsScreen/Box/") + row);
  }
  constexpr const char* kSlider = "UIRoot/SettingsScreen/Box/Sensitivity/Slider";
  const float before = ui->sliderValue(kSlider);
  press(kButtonDpadRight);
  EXPECT_NEAR(ui->sliderValue(kSlider), before + 5.5f / 20.0f, 1e-4f);
  EXPECT_FLOAT_EQ(engine::Prefs::current()->getFloat("Sensitivity").value_or(0.0f), ui->sliderValue(kSlider));
  // B is the panel's Back.
  press(kButtonB);
  EXPECT_TRUE(runUntil([&] { return ui->alpha("UIRoot/SettingsScreen") < 0.01f; }));
  settle();
  EXPECT_EQ(active(), UIScreenType::Main);
  EXPECT_EQ(focused(), "UIRoot/MainScreen/SettingsButton") << "focus comes back where it was";

  press(kButtonDpadUp);
  ASSERT_EQ(focused(), "UIRoot/MainScreen/DailyBonusButton");
  press(kButtonDpadRight);
  ASSERT_EQ(focused(), "UIRoot/MainScreen/PlayButton");
  press(kButtonA);
  ASSERT_TRUE(ui->active("UIRoot/ModePanel"));
  ASSERT_EQ(focused(), "UIRoot/ModePanel/Box/Stage") << "the mode panel takes the focus";
  press(kButtonA);
  EXPECT_EQ(key(GC::gameLevelTypeKey), 0);
  EXPECT_TRUE(ui->active("UIRoot/LoadingPanel"));
  EXPECT_TRUE(runUntil([&] { return world.scenes().activeSceneIndex() == 2; }));
}

TEST_F(FocusMenu, APopupTakesTheFocusAndBAnswersItsLastButton) {
  openWithPad();
  press(kButtonA);
  press(kButtonA);  // PLAY: the mode panel
  ASSERT_TRUE(ui->active("UIRoot/ModePanel"));
  press(kButtonDpadRight);
  ASSERT_EQ(focused(), "UIRoot/ModePanel/Box/Survival");
  press(kButtonA);  // locked: "Mission Locked"
  ASSERT_TRUE(menu->popup->isOpen());
  EXPECT_EQ(focused(), "UIRoot/Popup/Buttons/Button1");
  for (int b : {kButtonDpadLeft, kButtonDpadRight, kButtonDpadUp, kButtonDpadDown}) {
    press(b);
    EXPECT_EQ(focused(), "UIRoot/Popup/Buttons/Button1") << "the focus left the popup";
  }
  press(kButtonB);
  EXPECT_FALSE(menu->popup->isOpen());
  EXPECT_TRUE(ui->active("UIRoot/ModePanel")) << "one B closed the popup only";
  EXPECT_EQ(focused(), "UIRoot/ModePanel/Box/Survival");
  press(kButtonB);
  EXPECT_FALSE(ui->active("UIRoot/ModePanel"));
  EXPECT_EQ(focused(), "UIRoot/MainScreen/PlayButton");
  EXPECT_EQ(world.scenes().activeSceneIndex(), 1);
}

// A screen reached with the pad takes the focus (not the top bar, which stays), and B
// brings it back to the button that led there.
TEST_F(FocusMenu, AScreenThatComesInTakesTheFocusAndBReturnsIt) {
  openWithPad();
  press(kButtonA);
  press(kButtonDpadLeft);
  press(kButtonDpadUp);
  ASSERT_EQ(focused(), "UIRoot/MainScreen/StoreButton");
  press(kButtonA);
  EXPECT_EQ(active(), UIScreenType::Store);
  EXPECT_EQ(focused().rfind("UIRoot/StoreScreen/", 0), 0u) << focused();
  press(kButtonB);
  EXPECT_EQ(active(), UIScreenType::Main);
  EXPECT_EQ(focused(), "UIRoot/MainScreen/StoreButton");
}

}  // namespace
