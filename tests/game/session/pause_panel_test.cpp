// The real gameplay scene's pause panel with its comfort rows: a tap on a row changes the
// stored setting the game reads live, the HUD's own rows keep working beside them, and
// keyboard or gamepad focus reaches every row of the panel.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/scene/world.h"
#include "engine/ui/focus_navigator.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_driver.h"
#include "engine/ui/ui_system.h"
#include "game/session/wave_manager.h"
#include "game/session/zombie_ui_manager.h"
#include "game/state/comfort_settings.h"
#include "game/state/game_configuration.h"
#include "support/game_world.h"

namespace pause_panel_test {

using game::ComfortSettings;

// The trailing slash lets at() append a row's path directly, so the tests name rows relative to
// the panel's box.
constexpr const char* kBox = "HUD/Canvas/SessionPanels/PausePanel/Box/";

// Each test starts in the real gameplay scene with the pause panel already open. A fatal assertion
// in SetUp makes the framework skip the test body, so the tests can rely on that state.
struct PausePanel : ::testing::Test {
  std::unique_ptr<testing_support::GameWorld> game;
  std::unique_ptr<engine::ui::UiDriver> ui;

  void SetUp() override {
    game = std::make_unique<testing_support::GameWorld>();
    // The store is filled before loadScene, so the scene's objects find these values when they
    // start.
    game->store().setInt("LevelType", 0);
    game->store().setInt("playerLevel", 1);
    game->store().setInt(game::GameConfiguration::gameHealthKey, 100);
    ui = std::make_unique<engine::ui::UiDriver>(game->world());
    ASSERT_TRUE(game->loadScene(2));
    game->runSeconds(6.0f);  // past the loading cover
    ASSERT_TRUE(ui->tap("HUD/Canvas/SessionPanels/PauseButton"));
    game->runFrames(2);
    ASSERT_TRUE(ui->active("HUD/Canvas/SessionPanels/PausePanel"));
  }
  // The driver was built on the game's world, so it goes first. The static instance pointers
  // outlive the world and are cleared last, or the next test would start with pointers left from
  // this one.
  void TearDown() override {
    ui.reset();
    game.reset();
    game::WaveManager::instance = nullptr;
    game::ZombieUIManager::instance = nullptr;
  }
  static std::string at(const char* row) { return std::string(kBox) + row; }
  // Returns the scene path of the focused control after bringing the layout up to date. With
  // nothing focused it gives an empty string, so a comparison with a row fails readably instead of
  // dereferencing null.
  std::string focused() {
    game->world().system<engine::ui::UiSystem>().layout();
    const engine::ui::Selectable* s = game->world().system<engine::ui::FocusNavigator>().focused();
    return s ? s->gameObject().path() : "";
  }
};

TEST_F(PausePanel, TheComfortRowsStoreTheirSettingsAndTheHudRowsStillWork) {
  EXPECT_EQ(ui->text(at("Comfort/HeadBob/Button/Label")), "ON");
  ASSERT_TRUE(ui->tap(at("Comfort/HeadBob/Button")));
  // Read through ComfortSettings and not from the label, so this proves the stored setting changed
  // and not just the panel's text.
  EXPECT_FALSE(ComfortSettings::headBob());
  EXPECT_EQ(ui->text(at("Comfort/HeadBob/Button/Label")), "OFF");
  ASSERT_TRUE(ui->tap(at("Comfort/Shake/Button")));
  EXPECT_FALSE(ComfortSettings::screenShake());
  ASSERT_TRUE(ui->tap(at("Comfort/Haptics/Button")));
  EXPECT_FALSE(ComfortSettings::haptics());

  // The starting angle is remembered because the test asks only that a drag to the right raises
  // it, whatever the default is.
  const float fov = ComfortSettings::fieldOfView();
  ASSERT_TRUE(ui->drag(at("Comfort/FieldOfView/Slider/Handle"), {120.0f, 0.0f}));
  EXPECT_GT(ComfortSettings::fieldOfView(), fov);
  // The label shows the nearest whole number: 72.6 becomes 73.1 after adding 0.5 and is cut to 73.
  EXPECT_EQ(ui->text(at("Comfort/FieldOfView/Value")),
            std::to_string(static_cast<int>(ComfortSettings::fieldOfView() + 0.5f)));
  // The pull is long enough to run into the slider's low end, so the value is exactly zero, which
  // the label words as OFF and not as 0.
  ASSERT_TRUE(ui->drag(at("Comfort/AimAssist/Slider/Handle"), {-400.0f, 0.0f}));
  EXPECT_EQ(ComfortSettings::aimAssist(), 0.0f);
  EXPECT_EQ(ui->text(at("Comfort/AimAssist/Value")), "OFF");

  // The HUD's sensitivity row keeps its own value text and key.
  ASSERT_TRUE(ui->drag(at("Sensitivity/Slider/Handle"), {60.0f, 0.0f}));
  const float sensitivity = game::GameConfiguration::GetFloatGameKeyValue("Sensitivity");
  EXPECT_FLOAT_EQ(ui->sliderValue(at("Sensitivity/Slider")), sensitivity);
  // 2 is the sensitivity used when nothing is stored, so a larger value shows that the drag
  // reached the store.
  EXPECT_GT(sensitivity, 2.0f);
  ASSERT_TRUE(ui->tap(at("Resume")));
  game->runFrames(2);
  EXPECT_FALSE(ui->active("HUD/Canvas/SessionPanels/PausePanel"));
}

TEST_F(PausePanel, FocusWalksUpEachColumnFromTheButtonsBelowIt) {
  auto& focus = game->world().system<engine::ui::FocusNavigator>();
  focus.show();
  using D = engine::ui::FocusDirection;
  // The bottom row is Home, Retry, Resume, so three moves are enough to cross it. The assertion
  // after them fixes Home as the start of the walk.
  for (int i = 0; i < 3; ++i) focus.move(D::Left);
  ASSERT_EQ(focused(), at("Home"));
  // One move and the row it must land on, as a path inside the panel's box.
  struct Step {
    D direction;
    const char* lands;
  };
  // Up the left column one row at a time, down again, along the bottom and on into the right
  // column, up it.
  for (const Step& step : {Step{D::Up, "Comfort/AimAssist/Slider"},
                           {D::Up, "Sensitivity/Slider"},
                           {D::Up, "Comfort/Haptics/Button"},
                           {D::Up, "Sound/SoundButton"},
                           {D::Down, "Comfort/Haptics/Button"},
                           {D::Down, "Sensitivity/Slider"},
                           {D::Down, "Comfort/AimAssist/Slider"},
                           {D::Down, "Home"},
                           {D::Right, "Retry"},
                           {D::Right, "Resume"},
                           {D::Right, "Comfort/Shake/Button"},
                           {D::Up, "Comfort/HeadBob/Button"},
                           {D::Up, "Comfort/FieldOfView/Slider"}}) {
    focus.move(step.direction);
    // Fatal, because each step starts from where the last one landed; after one wrong landing the
    // later failures would mean nothing.
    ASSERT_EQ(focused(), at(step.lands));
  }
}

}  // namespace pause_panel_test
