// The daily bonus and the timed reward on a pinned device clock: the round-trip time text,
// the seven-day rules on the real menu screen (claims, the 24 and 48 hour marks, the wrap
// after day 7, a clock moved either way, tampered saves), the day grants, and the timed
// countdown across a closed game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "game/frontend/find_in_scene.h"
#include "game/frontend/menu_fixture.h"
#include "game/progression/chest_box_screen.h"
#include "game/progression/daily_rewards.h"
#include "game/progression/iso_time.h"
#include "game/progression/timed_rewards.h"
#include "support/game_world.h"

namespace {

using game::LocalDateTime;
using menu_test::GC;
using menu_test::MenuTest;

constexpr double kHour = 3600.0;
constexpr double kDay = 24 * kHour;
constexpr double kYear = 365 * kDay;

LocalDateTime at(const char* text) {
  const auto t = game::parseRoundTrip(text);
  EXPECT_TRUE(t) << text;
  return t.value_or(LocalDateTime{});
}

// ---- the time text ----

TEST(RoundTripTime, FormatsAndReadsBackEveryMoment) {
  const char* texts[] = {
      "2026-03-10T09:15:00.0000000+01:00", "2024-02-29T23:59:59.9999999-07:30", "0001-01-01T00:00:00.0000000+00:00",
      "9999-12-31T23:59:59.9999999+00:00", "1969-12-31T23:59:59.5000000+14:00", "2000-01-01T00:00:00.0000001-14:00",
  };
  for (const char* text : texts) {
    const auto t = game::parseRoundTrip(text);
    ASSERT_TRUE(t) << text;
    EXPECT_EQ(game::formatRoundTrip(*t), text);
  }
  // The same instant in two offsets is one moment.
  EXPECT_EQ(at("2026-03-10T09:15:00.0000000+01:00").utcTicks, at("2026-03-10T08:15:00.0000000Z").utcTicks);
  EXPECT_EQ(at("2026-03-10T08:15:00.0000000Z").offsetMinutes, 0);
  EXPECT_DOUBLE_EQ(at("2026-03-11T00:00:00.0000000+00:00").secondsSince(at("2026-03-10T00:00:00.0000000+00:00")), kDay);
}

TEST(RoundTripTime, RefusesAnythingElse) {
  const char* bad[] = {
      "",
      "garbage",
      "2026-03-10",
      "2026-03-10T09:15:00",                 // no fraction, no offset
      "2026-03-10T09:15:00.0000000",         // no offset: no instant
      "2026-03-10T09:15:00.000000+01:00",    // six fraction digits
      "2026-03-10 09:15:00.0000000+01:00",   // space for T
      "2026-13-10T09:15:00.0000000+01:00",   // month 13
      "2026-02-29T09:15:00.0000000+01:00",   // not a leap year
      "2026-04-31T09:15:00.0000000+01:00",   // April has 30 days
      "2026-03-10T24:00:00.0000000+01:00",   // hour 24
      "2026-03-10T09:60:00.0000000+01:00",   // minute 60
      "2026-03-10T09:15:60.0000000+01:00",   // second 60
      "2026-03-10T09:15:00.0000000+15:00",   // offset beyond 14:00
      "2026-03-10T09:15:00.0000000+01:60",   // offset minutes 60
      "2026-03-10T09:15:00.0000000 01:00",   // no sign
      "0000-01-01T00:00:00.0000000+00:00",   // year 0
      "0001-01-01T00:00:00.0000000+01:00",   // before year 1 in UTC
      "2026-03-10T09:15:00.0000000+01:00x",  // trailing text
      "+026-03-10T09:15:00.0000000+01:00",   // a sign in the year
      "2026-03-10T09:15:00.00000a0+01:00",   // a letter in the fraction
  };
  for (const char* text : bad) {
    std::string why;
    EXPECT_FALSE(game::parseRoundTrip(text, &why)) << text;
    EXPECT_FALSE(why.empty()) << text;
  }
}

// ---- the daily bonus screen ----

const LocalDateTime kNow = at("2026-03-10T09:15:00.0000000+01:00");
constexpr const char* kScreen = "UIRoot/DailyBonusScreen";
constexpr const char* kCountdown = "UIRoot/DailyBonusScreen/TimeDue/Words";
constexpr const char* kCountdownPanel = "UIRoot/DailyBonusScreen/TimeDue";

std::string tile(int day) { return std::string(kScreen) + "/Days/Day" + std::to_string(day); }
std::string claim(int day) { return tile(day) + "/Claim"; }

class DailyTest : public MenuTest {
 protected:
  game::DeviceClock& clock() { return world.system<game::DeviceClock>(); }
  game::DailyRewards* rules() const { return game::findInScene<game::DailyRewards>(world); }
  // The claim button's label of each tile, day 1 first.
  std::vector<std::string> labels() const {
    std::vector<std::string> out;
    for (int day = 1; day <= 7; ++day) out.push_back(ui->text(claim(day)));
    return out;
  }
  int claimedTiles() const {
    int n = 0;
    for (const auto& l : labels()) n += l == "CLAIMED";
    return n;
  }
  // The day whose tile says CLAIM; 0 for none.
  int offered() const {
    const auto l = labels();
    for (std::size_t i = 0; i < l.size(); ++i)
      if (l[i] == "CLAIM") return static_cast<int>(i) + 1;
    return 0;
  }
  void openDaily() { tapAndSettle("UIRoot/MainScreen/DailyBonusButton"); }
  // A player whose last claim was `day`, made `ago` seconds before now on the clock.
  void claimedBefore(int day, double ago, const std::string& storedTime = {}) {
    clock().set(kNow);
    openMenu([&] {
      GC::SetIntegerGameKeyValue("LastReward", day);
      GC::SetStringGameKeyValue("LastRewardTime",
                                storedTime.empty() ? game::formatRoundTrip(kNow.plusSeconds(-ago)) : storedTime);
    });
    openDaily();
  }
  // hh:mm:ss of the countdown as seconds; -1 when it does not read as one.
  int countdownSeconds() const {
    const std::string s = ui->text(kCountdown);
    int h = 0, m = 0, sec = 0;
    if (std::sscanf(s.c_str(), "Return in %d:%d:%d to claim your reward", &h, &m, &sec) != 3) return -1;
    return h * 3600 + m * 60 + sec;
  }
};

TEST_F(DailyTest, FirstLaunchOffersDayOneWithoutACountdown) {
  clock().set(kNow);
  openMenu();
  openDaily();
  EXPECT_EQ(labels(), (std::vector<std::string>{"CLAIM", "SOON", "SOON", "SOON", "SOON", "SOON", "SOON"}));
  EXPECT_TRUE(ui->active(tile(1) + "/Today"));
  EXPECT_FALSE(ui->active(tile(2) + "/Today"));
  EXPECT_FALSE(ui->active(kCountdownPanel));
}

TEST_F(DailyTest, ClaimingDayOnePaysRecordsAndCountsDownADay) {
  clock().set(kNow);
  openMenu();
  openDaily();
  const int cash = key(GC::gameCashKey);
  tapAndSettle(claim(1));
  EXPECT_EQ(menu->popup->title->text, "Congratulation");
  EXPECT_EQ(menu->popup->description->text, "You got 100 coins!");
  EXPECT_EQ(key(GC::gameCashKey), cash + 100);
  EXPECT_EQ(key("LastReward"), 1);
  const auto stored = game::parseRoundTrip(GC::GetStringGameKeyValue("LastRewardTime"));
  ASSERT_TRUE(stored);
  EXPECT_NEAR(stored->secondsSince(kNow), 0.0, 5.0) << "the bonus clock at the claim";
  EXPECT_EQ(stored->offsetMinutes, 60) << "kept in the local offset";
  tapAndSettle("UIRoot/Popup/Buttons/Button1");

  EXPECT_EQ(offered(), 0);
  EXPECT_EQ(ui->text(claim(1)), "CLAIMED");
  EXPECT_TRUE(ui->active(tile(1) + "/Claimed"));
  EXPECT_FALSE(ui->interactable(claim(1)));
  ASSERT_TRUE(ui->active(kCountdownPanel));
  const int left = countdownSeconds();
  EXPECT_LE(left, 23 * 3600 + 59 * 60 + 59) << ui->text(kCountdown);
  EXPECT_GE(left, 23 * 3600 + 59 * 60) << ui->text(kCountdown);
  // It runs on game time.
  game.runSeconds(3.0f);
  EXPECT_NEAR(countdownSeconds(), left - 3, 1);

  // A day later the next one is due, a day after that the streak is lost.
  clock().advance(kDay);
  reopenMenu();
  openDaily();
  EXPECT_EQ(offered(), 2);
  EXPECT_EQ(claimedTiles(), 1);
  clock().advance(kDay);
  reopenMenu();
  openDaily();
  EXPECT_EQ(offered(), 1);
  EXPECT_EQ(claimedTiles(), 0);
}

// The difference counts either way, so a clock moved back never shuts the bonus for good.
TEST_F(DailyTest, TheClockMovedEitherWayCountsTheDifference) {
  struct Case {
    double claimedAgo;  // negative: the claim lies ahead of the clock
    int wantOffered, wantClaimed;
    bool wantCountdown;
  } cases[] = {
      {23 * kHour, 0, 1, true},  {24 * kHour, 2, 1, false},  {47.9 * kHour, 2, 1, false}, {48 * kHour, 1, 0, false},
      {-12 * kHour, 0, 1, true}, {-25 * kHour, 2, 1, false}, {-49 * kHour, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.claimedAgo / kHour);
    claimedBefore(1, c.claimedAgo);
    EXPECT_EQ(offered(), c.wantOffered);
    EXPECT_EQ(claimedTiles(), c.wantClaimed);
    EXPECT_EQ(ui->active(kCountdownPanel), c.wantCountdown);
    if (c.wantCountdown) {
      // Back 12 hours: 36 hours to go, shown in whole hours.
      const int want = static_cast<int>(kDay - c.claimedAgo);
      EXPECT_NEAR(countdownSeconds(), want, 3) << ui->text(kCountdown);
    }
  }
}

TEST_F(DailyTest, ASecondPressBeforeTheRebuildPaysNothing) {
  clock().set(kNow);
  openMenu();
  openDaily();
  const int cash = key(GC::gameCashKey);
  // The same day's button pressed twice: outside a frame the claim rebuilds the tiles at once,
  // so the second press reaches the tile now at that place (in play, the old one until the
  // frame ends); either way it pays nothing more.
  for (int press = 0; press < 2; ++press) {
    engine::GameObject* o = world.find(tile(1));
    ASSERT_NE(o, nullptr);
    o->getComponent<game::DailyRewardUI>()->OnCollectReward();
  }
  EXPECT_EQ(key(GC::gameCashKey), cash + 100);
  EXPECT_EQ(key("LastReward"), 1);
}

TEST_F(DailyTest, ADayAfterTheLastDayOffersDayOneAgain) {
  claimedBefore(7, 25 * kHour);
  EXPECT_EQ(offered(), 1);
  EXPECT_EQ(claimedTiles(), 0);
  EXPECT_EQ(rules()->lastReward, 0);
}

TEST_F(DailyTest, DayThreeGrantsCashAndTheRifle) {
  claimedBefore(2, 25 * kHour);
  ASSERT_EQ(offered(), 3);
  const int cash = key(GC::gameCashKey), gold = key(GC::gameGoldKey);
  tapAndSettle(claim(3));
  EXPECT_EQ(key(GC::gameCashKey), cash + 500);
  EXPECT_EQ(key(GC::gameGoldKey), gold);
  EXPECT_EQ(key("m64C"), 1);
  EXPECT_EQ(key("m64Cdamage"), 30);
  EXPECT_EQ(key("m64Cclip"), 40);
  EXPECT_EQ(key("m64Crange"), 150);
  EXPECT_EQ(key("LastReward"), 3);
  EXPECT_EQ(menu->popup->title->text, "Congratulation");
  EXPECT_EQ(menu->popup->description->text, "You got 500 coins!");
  EXPECT_EQ(ui->text("UIRoot/TopBar/Cash/Value"), std::to_string(cash + 500)) << "written into the top bar";
  EXPECT_EQ(claimedTiles(), 3);
  // A tap on a claimed tile changes nothing.
  tapAndSettle("UIRoot/Popup/Buttons/Button1");
  EXPECT_FALSE(ui->interactable(claim(3)));
  EXPECT_EQ(key(GC::gameCashKey), cash + 500);
}

TEST_F(DailyTest, EveryDayGrantsWhatItsTileSays) {
  struct Case {
    int day, cash, gold;
    std::vector<std::pair<const char*, int>> keys;
  } cases[] = {
      {1, 100, 0, {}},
      {2, 200, 30, {}},
      {4, 0, 50, {}},
      {5, 1000, 0, {{"sniper", 1}, {"sniperdamage", 30}, {"sniperclip", 40}, {"sniperrange", 150}}},
      {6, 0, 100, {}},
      {7,
       2000,
       0,
       {{"shotgun", 1}, {"slugger", 1}, {"shotgundamage", 200}, {"sluggerdamage", 800}, {"sluggerclip", 60}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.day);
    if (c.day == 1)
      openMenu();
    else
      claimedBefore(c.day - 1, 25 * kHour);
    if (c.day == 1) openDaily();
    ASSERT_EQ(offered(), c.day);
    const int cash = key(GC::gameCashKey), gold = key(GC::gameGoldKey);
    tapAndSettle(claim(c.day));
    EXPECT_EQ(key(GC::gameCashKey) - cash, c.cash);
    EXPECT_EQ(key(GC::gameGoldKey) - gold, c.gold);
    for (const auto& [k, v] : c.keys) {
      EXPECT_EQ(key(k), v) << k;
    }
    tapAndSettle("UIRoot/Popup/Buttons/Button1");
  }
  // Day 7 also brings a golden chest.
  auto* chest = game::findInScene<game::UIChestBoxScreen>(world);
  ASSERT_NE(chest, nullptr);
  EXPECT_EQ(chest->currentChestType, game::ChestType::Golden);
  EXPECT_TRUE(ui->active("UIRoot/ChestBoxScreen/TapToOpen"));
}

TEST_F(DailyTest, TamperedSavesAreLoggedAndOfferDayOne) {
  struct Case {
    std::string storedTime;
    int storedDay;
    const char* logged;
  } cases[] = {
      {game::formatRoundTrip(kNow.plusSeconds(10 * kYear)), 3, "later than the clock"},
      {game::formatRoundTrip(kNow.plusSeconds(-10 * kYear)), 3, "streak starts again"},
      {"garbage", 3, "is not a time"},
      {"2026-02-30T10:00:00.0000000+01:00", 3, "is not a time"},
      {game::formatRoundTrip(kNow.plusSeconds(-25 * kHour)), 99, "is not a day"},
      {game::formatRoundTrip(kNow.plusSeconds(-25 * kHour)), -4, "is not a day"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.storedTime + " / " + std::to_string(c.storedDay));
    engine::LogCapture log;
    claimedBefore(c.storedDay, 0, c.storedTime);
    EXPECT_GE(log.count(engine::LogLevel::Info, c.logged), 1);
    EXPECT_EQ(offered(), 1);
    EXPECT_EQ(claimedTiles(), 0);
    // And day 1 can be claimed from there.
    tapAndSettle(claim(1));
    EXPECT_EQ(key("LastReward"), 1);
    tapAndSettle("UIRoot/Popup/Buttons/Button1");
  }
}

#ifndef NDEBUG
TEST_F(DailyTest, TheTestControlsMoveTheBonusClock) {
  clock().set(kNow);
  openMenu();
  openDaily();
  tapAndSettle(claim(1));
  tapAndSettle("UIRoot/Popup/Buttons/Button1");
  tapAndSettle(std::string(kScreen) + "/TestControls/Hour");
  EXPECT_NEAR(countdownSeconds(), 23 * 3600, 5);
  tapAndSettle(std::string(kScreen) + "/TestControls/Day");
  EXPECT_EQ(offered(), 2);
  tapAndSettle(std::string(kScreen) + "/TestControls/Reset");
  EXPECT_EQ(offered(), 1);
  EXPECT_FALSE(GC::HasKey("LastReward"));
}
#endif

// ---- the timed reward ----

class TimedTest : public ::testing::Test {
 protected:
  testing_support::GameWorld game;
  engine::World& world = game.world();
  int claims = 0;

  game::DeviceClock& clock() { return world.system<game::DeviceClock>(); }
  void SetUp() override { clock().set(kNow); }

  // A timed reward as the screen has it: a label, a button and a "ready" mark.
  game::TimedRewards* make(float maxTime) {
    engine::GameObject* o = world.createInactiveObject("Timed");
    o->addComponent<engine::ui::CanvasGroup>();
    auto* timed = o->addComponent<game::TimedRewards>();
    timed->rwdKey = "TestTimer";
    timed->maxTime = maxTime;
    timed->txtTimer = world.createObject("Label", o)->addComponent<engine::ui::Text>();
    timed->btn_ClaimReward = world.createObject("Button", o)->addComponent<engine::ui::Button>();
    timed->btn_ClaimReward->interactable = false;
    timed->obj_PrizeAvailable = world.createObject("Ready", o);
    timed->obj_PrizeAvailable->setActive(false);
    o->setActive(true);
    timed->ClaimRewardEvent.addListener([this] { ++claims; });
    return timed;
  }
  void close(game::TimedRewards* timed) {
    world.destroy(&timed->gameObject());
    game.runFrames(1);
  }
};

TEST_F(TimedTest, CountsDownInMinutesThenSecondsThenLightsUp) {
  game::TimedRewards* timed = make(90);
  game.runFrames(1);
  EXPECT_EQ(timed->txtTimer->text, "1m 30s");
  EXPECT_FALSE(timed->btn_ClaimReward->interactable);
  game.runSeconds(31);
  EXPECT_EQ(timed->txtTimer->text.find('m'), std::string::npos) << timed->txtTimer->text;
  EXPECT_EQ(timed->txtTimer->text.back(), 's');
  game.runSeconds(60);
  EXPECT_TRUE(timed->canClaim);
  EXPECT_TRUE(timed->btn_ClaimReward->interactable);
  EXPECT_TRUE(timed->obj_PrizeAvailable->activeSelf());
  EXPECT_FLOAT_EQ(timed->canvasGroup->alpha, 1.0f);
  EXPECT_EQ(timed->txtTimer->text, "");

  timed->btn_ClaimReward->onClick.invoke();
  EXPECT_EQ(claims, 1);
  EXPECT_FLOAT_EQ(timed->canvasGroup->alpha, 0.65f);
  EXPECT_FALSE(timed->btn_ClaimReward->interactable);
  EXPECT_FALSE(timed->obj_PrizeAvailable->activeSelf());
  EXPECT_FALSE(timed->canClaim);
  game.runFrames(1);
  EXPECT_EQ(timed->txtTimer->text, "1m 30s") << "the count starts again from the claim";
  EXPECT_TRUE(GC::HasKey("TestTimer"));
  // Only a claimable reward pays.
  timed->OnClaimReward();
  EXPECT_EQ(claims, 1);
}

TEST_F(TimedTest, TimeWithTheGameClosedCounts) {
  game::TimedRewards* timed = make(90);
  game.runFrames(1);
  close(timed);
  clock().advance(40);
  timed = make(90);
  EXPECT_NEAR(timed->timer, 50.0, 0.5);
  close(timed);
  clock().advance(60);
  timed = make(90);
  game.runFrames(1);
  EXPECT_TRUE(timed->canClaim) << "closed past the end: claimable at once";
}

TEST_F(TimedTest, AStoredStartOutOfReachIsLoggedAndSane) {
  struct Case {
    std::string stored;
    bool logged, claimable;
  } cases[] = {
      {game::formatRoundTrip(kNow.plusSeconds(10 * kYear)), true, false},
      {game::formatRoundTrip(kNow.plusSeconds(-10 * kYear)), false, true},
      {"garbage", true, false},
      {"2026-03-10T09:15:00", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    GC::SetStringGameKeyValue("TestTimer", c.stored);
    engine::LogCapture log;
    game::TimedRewards* timed = make(90);
    game.runFrames(1);
    EXPECT_EQ(log.count(engine::LogLevel::Warning, "TestTimer") >= 1, c.logged);
    EXPECT_EQ(timed->canClaim, c.claimable);
    if (!c.claimable) {
      EXPECT_NEAR(timed->timer, 90.0, 0.1) << "counts from now, never for years";
    }
    close(timed);
  }
}

TEST(TimedRewardText, ShowsOnlyTheUnitsItNeeds) {
  EXPECT_EQ(game::TimedRewards::formatRemaining(3725), "1h 2m 5s");
  EXPECT_EQ(game::TimedRewards::formatRemaining(90), "1m 30s");
  EXPECT_EQ(game::TimedRewards::formatRemaining(60), "1m 0s");
  EXPECT_EQ(game::TimedRewards::formatRemaining(59.9), "59s");
  EXPECT_EQ(game::TimedRewards::formatRemaining(0.5), "0s");
}

}  // namespace
