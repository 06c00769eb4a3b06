// The autoplay bot on the real menu: whatever opened by itself is answered first (a popup by
// its last button, a screen such as the daily bonus by its back button), then the stage is
// launched by taps, as a player's finger would.
#include <gtest/gtest.h>

#include "app/autoplay.h"
#include "engine/input/input.h"
#include "engine/ui/ui_input.h"
#include "game/frontend/menu_fixture.h"
#include "game/state/achievements.h"

namespace {

using game::UIPopupType;
using game::UIScreenType;
using menu_test::GC;

TEST(AutoplayMenu, AnswersWhatOpenedByItselfThenLaunchesAStageByTaps) {
  menu_test::Menu m;
  m.openMenu();
  // As the daily bonus opens by itself at a menu start, with a notice over it.
  m.menu->GoToScreen(UIScreenType::DailyBonus);
  m.settle();
  int noticeAnswered = 0;
  m.menu->ShowPopup(UIPopupType::TwoButtonPopup, "Message", "A notice",
                    {{"Yes", [&] { ADD_FAILURE() << "Yes"; }}, {"Later", [&] {
                                                                  ++noticeAnswered;
                                                                  m.menu->DismissPopup();
                                                                }}});
  m.settle();

  m.world.system<engine::Input>().addSource<app::Autoplay>(m.world, 1);
  bool wasHome = false;
  ASSERT_TRUE(m.runUntil(
      [&] {
        if (m.world.scenes().activeSceneIndex() == 1 && m.active() == UIScreenType::Main) wasHome = true;
        return m.ui->active("UIRoot/LoadingPanel");
      },
      20.0f));
  EXPECT_EQ(noticeAnswered, 1) << "the popup's last button";
  EXPECT_TRUE(wasHome) << "it left the daily bonus for the main screen";
  // The last tap was the stage card's, and it launched a stage.
  const auto& tap = m.world.system<engine::ui::UiInput>().lastTap();
  ASSERT_NE(tap.widget.get(), nullptr);
  EXPECT_EQ(tap.widget->path(), "UIRoot/ModePanel/Box/Stage");
  EXPECT_TRUE(tap.acted);
  EXPECT_EQ(m.key(GC::gameLevelTypeKey), 0);
  EXPECT_EQ(m.key(game::Achievements::simpleLevelCountKey), 1);
  EXPECT_TRUE(m.runUntil([&] { return m.world.scenes().activeSceneIndex() == 2; }));
}

}  // namespace
