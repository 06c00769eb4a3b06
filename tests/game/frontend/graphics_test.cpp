// The graphics page behind the settings' GRAPHICS button: it opens over the settings and
// Back or Escape returns to them; the render scale, quality and battery saver store at once
// and survive a restart of the store; battery saver puts the low preset, a 30 fps cap and a
// lower render scale in force and turning it off brings back what was set; tampered values
// read as the nearest valid ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/input/scripted_input.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/focus_navigator.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"
#include "game/frontend/graphics_panel.h"
#include "game/state/comfort_settings.h"
#include "menu_fixture.h"

namespace {

using CS = game::ComfortSettings;
using menu_test::GC;
using menu_test::MenuTest;

constexpr const char* kPanel = "UIRoot/GraphicsPanel";
std::string at(const std::string& part) { return std::string(kPanel) + "/Box/" + part; }

struct Graphics : MenuTest {
  void open() {
    openMenu();
    tapAndSettle("UIRoot/MainScreen/SettingsButton");
    tapAndSettle("UIRoot/SettingsScreen/Box/GraphicsButton");
  }
};

TEST_F(Graphics, TheButtonOpensThePageOverTheSettingsAndBackOrEscapeReturns) {
  openMenu();
  tapAndSettle("UIRoot/MainScreen/SettingsButton");
  EXPECT_FALSE(ui->active(kPanel)) << "closed until asked for";
  auto& keys = world.system<engine::Input>().addSource<engine::ScriptedInput>();
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way == 0 ? "Back" : "Escape");
    tapAndSettle("UIRoot/SettingsScreen/Box/GraphicsButton");
    ASSERT_TRUE(ui->active(kPanel));
    EXPECT_TRUE(clickPlaying());
    EXPECT_EQ(ui->text(at("Title")), "GRAPHICS");
    if (way == 0) {
      tapAndSettle(at("Back"));
    } else {
      keys.pressKey(engine::Key::Escape);
      game.runFrames(1);
      settle();
    }
    EXPECT_FALSE(ui->active(kPanel));
    EXPECT_GT(ui->alpha("UIRoot/SettingsScreen"), 0.99f) << "one step back: the settings, not the main menu";
    EXPECT_TRUE(ui->interactable("UIRoot/SettingsScreen/Box/GraphicsButton"));
  }
}

TEST_F(Graphics, EachRowStoresAtOnceAndShowsWhatIsInForce) {
  open();
  EXPECT_EQ(ui->text(at("RenderScale/Value")), "100%");
  EXPECT_FLOAT_EQ(ui->sliderValue(at("RenderScale/Slider")), 100.0f);
  ui->drag(at("RenderScale/Slider"), {-120.0f, 0.0f});
  const int scale = CS::renderScale();
  EXPECT_LT(scale, 90);
  EXPECT_GE(scale, CS::kMinRenderScale);
  EXPECT_FLOAT_EQ(ui->sliderValue(at("RenderScale/Slider")), static_cast<float>(scale)) << "whole percent";
  EXPECT_EQ(ui->text(at("RenderScale/Value")), std::to_string(scale) + "%");

  // The preset steps HIGH, LOW, MEDIUM, HIGH, its row saying what it changes.
  EXPECT_EQ(ui->text(at("Quality/Button")), "HIGH");
  for (int expected : {CS::kQualityLow, CS::kQualityMedium, CS::kQualityHigh}) {
    tap(at("Quality/Button"));
    EXPECT_EQ(CS::quality(), expected);
    EXPECT_EQ(ui->text(at("Quality/Button")), CS::qualityLabel(expected));
    EXPECT_EQ(ui->text(at("Quality/Detail")), game::GraphicsPanel::qualityDetail(expected));
  }
  EXPECT_EQ(ui->text(at("BatterySaver/Button")), "OFF");
  tap(at("BatterySaver/Button"));
  EXPECT_TRUE(CS::batterySaver());
  EXPECT_EQ(ui->text(at("BatterySaver/Button")), "ON");
  EXPECT_EQ(ui->text(at("Quality/Button")), "LOW") << "the rows show what battery saver puts in force";
  EXPECT_EQ(ui->text(at("RenderScale/Value")), std::to_string(std::min(scale, CS::kBatterySaverRenderScale)) + "%");
  // The settings' frame cap row shows the cap in force once the page is closed.
  tapAndSettle(at("Back"));
  EXPECT_EQ(ui->text("UIRoot/SettingsScreen/Box/FrameCap/Button/Label"), "30");

  // The menu comes back showing what was stored.
  reopenMenu();
  tapAndSettle("UIRoot/MainScreen/SettingsButton");
  tapAndSettle("UIRoot/SettingsScreen/Box/GraphicsButton");
  EXPECT_EQ(ui->text(at("BatterySaver/Button")), "ON");
  tap(at("BatterySaver/Button"));
  EXPECT_EQ(ui->text(at("Quality/Button")), "HIGH");
  EXPECT_EQ(ui->text(at("RenderScale/Value")), std::to_string(scale) + "%");
}

// Battery saver takes the low preset, a 30 fps cap and a render scale of at most 70 %; the
// player's own choices stay stored beneath and are in force again once it is off. A choice
// made by hand while it is on ends it, on top of what the player had set.
TEST_F(Graphics, BatterySaverSetsItsValuesAndTurningItOffRestoresThePlayers) {
  openMenu();
  struct Mine {
    int scale, quality, cap;
  };
  for (const Mine m :
       {Mine{100, CS::kQualityHigh, 0}, Mine{60, CS::kQualityMedium, 120}, Mine{85, CS::kQualityLow, 60}}) {
    SCOPED_TRACE(m.scale);
    CS::setRenderScale(m.scale);
    CS::setQuality(m.quality);
    CS::setFrameCap(m.cap);
    CS::setBatterySaver(true);
    EXPECT_EQ(CS::quality(), CS::kQualityLow);
    EXPECT_EQ(CS::frameCap(), 30);
    EXPECT_EQ(CS::renderScale(), std::min(m.scale, 70));
    EXPECT_EQ(CS::chosenQuality(), m.quality) << "the player's choice stays stored";
    CS::setBatterySaver(false);
    EXPECT_EQ(CS::renderScale(), m.scale);
    EXPECT_EQ(CS::quality(), m.quality);
    EXPECT_EQ(CS::frameCap(), m.cap);
  }
  CS::setBatterySaver(true);
  CS::setFrameCap(60);
  EXPECT_FALSE(CS::batterySaver()) << "a cap chosen by hand ends battery saver";
  EXPECT_EQ(CS::frameCap(), 60);
  EXPECT_EQ(CS::quality(), CS::kQualityLow) << "the player's own preset from before";
  CS::setBatterySaver(true);
  CS::setQuality(CS::kQualityHigh);
  EXPECT_FALSE(CS::batterySaver());
  EXPECT_EQ(CS::frameCap(), 60);
}

TEST(GraphicsSettings, TamperedValuesReadAsTheNearestValidOnes) {
  struct Case {
    int scale, quality, saver;
    int expectScale, expectQuality;
    bool expectSaver;
  };
  for (const Case c : {Case{400, 9, 5, 70, CS::kQualityLow, true}, Case{-20, -3, -1, 50, CS::kQualityLow, false},
                       Case{10, 1, 0, 50, CS::kQualityMedium, false}}) {
    SCOPED_TRACE(c.scale);
    menu_test::Menu t;
    t.openMenu([&] {
      GC::SetIntegerGameKeyValue(CS::renderScaleKey, c.scale);
      GC::SetIntegerGameKeyValue(CS::qualityKey, c.quality);
      GC::SetIntegerGameKeyValue(CS::batterySaverKey, c.saver);
    });
    EXPECT_EQ(CS::renderScale(), c.expectScale);
    EXPECT_EQ(CS::quality(), c.expectQuality);
    EXPECT_EQ(CS::batterySaver(), c.expectSaver);
    t.tapAndSettle("UIRoot/MainScreen/SettingsButton");
    t.tapAndSettle("UIRoot/SettingsScreen/Box/GraphicsButton");
    EXPECT_EQ(t.ui->text(at("RenderScale/Value")), std::to_string(c.expectScale) + "%");
    EXPECT_EQ(t.ui->text(at("Quality/Button")), CS::qualityLabel(c.expectQuality));
  }
  // A store with none of the keys: what the game always drew.
  menu_test::Menu fresh;
  fresh.openMenu();
  EXPECT_EQ(CS::renderScale(), 100);
  EXPECT_EQ(CS::quality(), CS::kQualityHigh);
  EXPECT_FALSE(CS::batterySaver());
}

TEST(GraphicsStore, TheGraphicsSettingsSurviveARestartOfTheStore) {
  const auto file = std::filesystem::temp_directory_path() / "rotline_graphics_test.prefs";
  std::filesystem::remove(file);
  {
    auto store = engine::Prefs::open(file);
    ASSERT_NE(store, nullptr);
    engine::Prefs::setCurrent(store.get());
    CS::setRenderScale(65);
    CS::setQuality(CS::kQualityMedium);
    CS::setFrameCap(120);
    CS::setBatterySaver(true);
    ASSERT_TRUE(store->flush());
    engine::Prefs::setCurrent(nullptr);
  }
  auto store = engine::Prefs::open(file);
  ASSERT_NE(store, nullptr);
  engine::Prefs::setCurrent(store.get());
  EXPECT_TRUE(CS::batterySaver());
  EXPECT_EQ(CS::renderScale(), 65);
  EXPECT_EQ(CS::frameCap(), 30);
  CS::setBatterySaver(false);
  EXPECT_EQ(CS::quality(), CS::kQualityMedium);
  EXPECT_EQ(CS::frameCap(), 120);
  engine::Prefs::setCurrent(nullptr);
  store.reset();
  std::filesystem::remove(file);
}

TEST_F(Graphics, APadReachesEveryRowAndBackOnThePageAlone) {
  open();
  world.system<engine::ui::UiSystem>().layout();
  std::vector<std::string> reachable;
  for (engine::ui::Selectable* s : world.system<engine::ui::FocusNavigator>().candidates())
    reachable.push_back(s->gameObject().path());
  for (const char* row : {"RenderScale/Slider", "Quality/Button", "BatterySaver/Button", "Back"})
    EXPECT_NE(std::find(reachable.begin(), reachable.end(), at(row)), reachable.end()) << row;
  for (const std::string& p : reachable) EXPECT_EQ(p.rfind(kPanel, 0), 0u) << p << " lies behind the page";
}

}  // namespace
