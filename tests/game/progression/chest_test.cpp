// The reward chest: the gift table over many draws, and the overlay on the real menu (the
// reveal's timing, collect paying once through the wallet, a second chest discarding an
// uncollected gift, and the free chest of the daily bonus screen presenting a silver one).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include "engine/core/random.h"
#include "game/frontend/find_in_scene.h"
#include "game/frontend/menu_fixture.h"
#include "game/progression/chest_box_screen.h"
#include "game/progression/iso_time.h"

namespace {

using game::ChestType;
using game::UIChestBoxScreen;
using menu_test::GC;
using menu_test::MenuTest;

// Draws gifts in bulk and tallies their shares and extremes, then drives the overlay in the menu
// step by step. There InitChestScreen puts up a closed chest, a tap opens it, game time runs the
// reveal, and collecting pays. Until then the gift sits in giftReward as a prefs key and an
// amount, with "empty" and 0 for no gift. The minimums start at INT_MAX and the maximums at
// INT_MIN, so the first amount drawn replaces both.
struct Tally {
  int cash = 0, gold = 0, other = 0;
  int cashMin = INT_MAX, cashMax = INT_MIN, goldMin = INT_MAX, goldMax = INT_MIN;
};
Tally draw(ChestType chest, int n) {
  // A fixed seed gives the same draws on each run, so the share checks cannot pass one time and
  // fail the next.
  engine::Random random(11);
  Tally t;
  for (int i = 0; i < n; ++i) {
    const auto [key, amount] = UIChestBoxScreen::GetRandomGift(chest, random);
    if (key == GC::gameCashKey) {
      ++t.cash;
      t.cashMin = std::min(t.cashMin, amount);
      t.cashMax = std::max(t.cashMax, amount);
    } else if (key == GC::gameGoldKey) {
      ++t.gold;
      t.goldMin = std::min(t.goldMin, amount);
      t.goldMax = std::max(t.goldMax, amount);
    } else {
      ++t.other;
    }
  }
  return t;
}

TEST(ChestGifts, SilverPaysSomeCashMostOfTheTimeAndALittleGoldOtherwise) {
  const int n = 8000;
  const Tally t = draw(ChestType::Silver, n);
  EXPECT_EQ(t.other, 0);
  // The margin allows 5840 to 6160 cash gifts out of 8000, about four standard deviations either
  // side of 6000.
  EXPECT_NEAR(static_cast<double>(t.cash) / n, 0.75, 0.02);
  // Some 6000 draws fall on 100 amounts, so both ends are expected to come up and equality can be
  // checked.
  EXPECT_EQ(t.cashMin, 100);
  EXPECT_EQ(t.cashMax, 199) << "200 never comes up";
  EXPECT_EQ(t.goldMin, 5);
  EXPECT_EQ(t.goldMax, 12) << "13 never comes up";
}

TEST(ChestGifts, GoldenPaysMoreAndNoChestPaysNothing) {
  const Tally t = draw(ChestType::Golden, 8000);
  EXPECT_NEAR(t.cash / 8000.0, 0.75, 0.02);
  // Bounds only: about 6000 draws are spread over 2000 amounts, so either end may not come up.
  EXPECT_GE(t.cashMin, 3000);
  EXPECT_LE(t.cashMax, 4999);
  EXPECT_GE(t.goldMin, 50);
  EXPECT_LE(t.goldMax, 99);
  engine::Random random(3);
  for (ChestType none : {ChestType::None, static_cast<ChestType>(7)})
    EXPECT_EQ(UIChestBoxScreen::GetRandomGift(none, random), (std::pair<std::string, int>{"empty", 0}));
}

constexpr const char* kOverlay = "UIRoot/ChestBoxScreen";
constexpr const char* kTap = "UIRoot/ChestBoxScreen/TapToOpen";
constexpr const char* kCollect = "UIRoot/ChestBoxScreen/Collect";
constexpr const char* kAmount = "UIRoot/ChestBoxScreen/Amount";

class ChestTest : public MenuTest {
 protected:
  // Finds the overlay even while it is switched off, which the tests need in order to call
  // InitChestScreen on it.
  UIChestBoxScreen* chest() const { return game::findInScene<UIChestBoxScreen>(world); }
  int balance(const std::string& key) const { return GC::GetIntegerGameKeyValue(key); }
};

TEST_F(ChestTest, TheRevealShowsCollectOnlyAtItsEndAndCollectPaysOnce) {
  openMenu();
  ASSERT_NE(chest(), nullptr);
  EXPECT_FALSE(ui->active(kOverlay)) << "switched off until a chest comes";
  chest()->InitChestScreen(ChestType::Silver);
  game.runFrames(1);
  EXPECT_TRUE(ui->active(kTap));
  EXPECT_FALSE(ui->active(kCollect));
  EXPECT_EQ(chest()->img_ChestBox->sprite, "chest_silver");
  game.runSeconds(1.2f);
  tap(kTap);
  EXPECT_FALSE(ui->active(kTap));
  EXPECT_TRUE(chest()->isOpened);
  EXPECT_EQ(chest()->img_ChestBox->sprite, "chest_silver_open");
  // 0.2 + 0.3 + 0.1 s of game time in all.
  game.runSeconds(0.55f);
  EXPECT_FALSE(ui->active(kCollect));
  EXPECT_FALSE(ui->active(kAmount));
  game.runSeconds(0.1f);
  EXPECT_TRUE(ui->active(kCollect));
  // The binding copies the pair, so key and amount stay usable whatever the collect does to
  // giftReward.
  const auto [key, amount] = chest()->giftReward;
  ASSERT_TRUE(key == GC::gameCashKey || key == GC::gameGoldKey);
  ASSERT_GT(amount, 0);
  game.runSeconds(0.5f);
  EXPECT_EQ(ui->text(kAmount), std::to_string(amount)) << "counted up to the gift";

  const int before = balance(key);
  tapAndSettle(kCollect);
  EXPECT_EQ(balance(key), before + amount);
  EXPECT_FALSE(ui->active(kOverlay));
  const char* label = key == GC::gameCashKey ? "UIRoot/TopBar/Cash/Value" : "UIRoot/TopBar/Gold/Value";
  EXPECT_EQ(ui->text(label), std::to_string(before + amount));
  // Calls the handler directly, since the button is hidden with the overlay by now.
  chest()->OnCollectReward();
  EXPECT_EQ(balance(key), before + amount) << "a second collect pays nothing";
}

TEST_F(ChestTest, ASecondChestDiscardsAnUncollectedGift) {
  openMenu();
  const int cash = balance(GC::gameCashKey), gold = balance(GC::gameGoldKey);
  chest()->InitChestScreen(ChestType::Golden);
  game.runFrames(1);
  tap(kTap);
  game.runSeconds(1.0f);
  // Makes sure a gift is waiting; otherwise the second chest would have nothing to discard.
  ASSERT_TRUE(ui->active(kCollect));
  chest()->InitChestScreen(ChestType::Silver);
  game.runFrames(1);
  EXPECT_FALSE(chest()->isOpened);
  EXPECT_EQ(chest()->giftReward, (std::pair<std::string, int>{"empty", 0}));
  EXPECT_FALSE(ui->active(kCollect));
  EXPECT_TRUE(ui->active(kTap));
  EXPECT_EQ(chest()->txt_Tittle->text, "SILVER CHEST");
  EXPECT_EQ(balance(GC::gameCashKey), cash);
  EXPECT_EQ(balance(GC::gameGoldKey), gold);
}

TEST_F(ChestTest, TheFreeChestOfTheDailyScreenIsASilverOne) {
  const auto now = game::parseRoundTrip("2026-03-10T09:15:00.0000000+01:00");
  // The clock is pinned before the menu opens, so the stored start lies exactly 3600 s back and
  // the chest is already due.
  world.system<game::DeviceClock>().set(*now);
  openMenu([&] { GC::SetStringGameKeyValue("TimedRewardChest", game::formatRoundTrip(now->plusSeconds(-3600))); });
  tapAndSettle("UIRoot/MainScreen/DailyBonusButton");
  ASSERT_TRUE(ui->interactable("UIRoot/DailyBonusScreen/TimedReward/Open"));
  tapAndSettle("UIRoot/DailyBonusScreen/TimedReward/Open");
  EXPECT_EQ(chest()->currentChestType, ChestType::Silver);
  EXPECT_TRUE(ui->active(kTap));
  EXPECT_FALSE(ui->interactable("UIRoot/DailyBonusScreen/TimedReward/Open")) << "counting again";
}

}  // namespace
