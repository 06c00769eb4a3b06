// The economy on its own: the reward tables as data and how their faults are reported, the
// wallet's checked balances, and what a session earns by the tables (rank steps, the double
// reward, the bonus round, the consolation and the unlock counters).
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/field_traits.h"
#include "engine/scene/scene_loader.h"
#include "game/economy/progression.h"
#include "game/economy/reward_tables.h"
#include "game/economy/wallet.h"
#include "game/state/achievements.h"
#include "game/state/game_configuration.h"
#include "support/temp_dir.h"

using game::Currency;
using game::Progression;
using game::RewardTables;
using game::Wallet;
using nlohmann::json;

namespace {

using GC = game::GameConfiguration;
constexpr int kIntMax = std::numeric_limits<int>::max();

json shippedDoc() { return *engine::loadDataFile(RewardTables::kFile); }

// Goes through the real parser, so an edited document must still be valid or this throws.
std::shared_ptr<const RewardTables> tablesOf(const json& doc) {
  return std::make_shared<const RewardTables>(RewardTables::parse(doc, RewardTables::kFile));
}

// Gives each test its own store and makes it the current one before the body runs. A key that was
// never set reads 0, which some tests rely on for ranks and counters.
struct EconomyTest : ::testing::Test {
  std::unique_ptr<engine::Prefs> store = engine::Prefs::inMemory();
  // Queued draws and the ranges asked for; an empty queue gives the low end.
  std::deque<int> draws;
  // Upper bounds are exclusive: a table range of 10 to 19 is asked for as {10, 20}.
  std::vector<std::pair<int, int>> asked;

  void SetUp() override { engine::Prefs::setCurrent(store.get()); }
  // Clears the current pointer while the store is still alive; the fixture's members are destroyed
  // only after TearDown.
  void TearDown() override { engine::Prefs::setCurrent(nullptr); }

  // The lambda uses this fixture's queue, so the Progression must not outlive the fixture. Queued
  // numbers are not checked against the range asked for.
  Progression progression(std::shared_ptr<const RewardTables> tables) {
    return Progression(std::move(tables), [this](int lo, int hi) {
      asked.emplace_back(lo, hi);
      if (draws.empty()) return lo;
      const int v = draws.front();
      draws.pop_front();
      return v;
    });
  }
  Progression shipped() { return progression(tablesOf(shippedDoc())); }

  static int key(const char* name) { return GC::GetIntegerGameKeyValue(name); }
  static void setKey(const char* name, int v) { GC::SetIntegerGameKeyValue(name, v); }
};

TEST(RewardTables, EveryFaultNamesTheFileAndTheJsonPointer) {
  EXPECT_NO_THROW(RewardTables::parse(shippedDoc(), RewardTables::kFile)) << "the shipped file is valid";
  struct Case {
    const char* what;
    std::function<void(json&)> breakIt;
    const char* pointer;
    const char* message;
  };
  // Each case breaks one thing in a fresh copy and gives the pointer expected. The pointer goes as
  // deep as the fault: a range that is wrong as a whole is named by its member, a single bad bound
  // by its index as well, such as /bonus/gold/0.
  const Case cases[] = {
      {"missing section", [](json& j) { j.erase("rank"); }, "/rank", "missing"},
      {"unknown section", [](json& j) { j["shop"] = json::object(); }, "/shop", "unknown section"},
      {"missing member", [](json& j) { j["stage"].erase("gold"); }, "/stage/gold", "missing"},
      {"unknown member",
       [](json& j) {
         j["stage"]["golds"] = {1, 2};
       },
       "/stage/golds", "no field"},
      {"range of one", [](json& j) { j["stage"]["headshotCash"] = {400}; }, "/stage/headshotCash", "[min, max]"},
      {"range of fractions",
       [](json& j) {
         j["bonus"]["gold"] = {1.5, 3};
       },
       "/bonus/gold", "whole amounts"},
      {"range upside down",
       [](json& j) {
         j["failed"]["healthCash"] = {150, 50};
       },
       "/failed/healthCash", "above max"},
      {"negative amount",
       [](json& j) {
         j["bonus"]["gold"] = {-1, 5};
       },
       "/bonus/gold/0", "outside"},
      {"amount past the limit",
       [](json& j) {
         j["rank"]["gold"] = {1, 3000000000LL};
       },
       "/rank/gold/1", "outside"},
      {"multiplier 0", [](json& j) { j["doubleReward"]["multiplier"] = 0; }, "/doubleReward/multiplier", "outside"},
      {"steps as text", [](json& j) { j["rank"]["winsPerRank"] = "3"; }, "/rank/winsPerRank", "expected an integer"},
      {"unlock after 0", [](json& j) { j["unlocks"]["survivalAfterStages"] = 0; }, "/unlocks/survivalAfterStages",
       "outside"},
      {"section not an object", [](json& j) { j["unlocks"] = 8; }, "/unlocks", "expected an object"},
      {"not an object", [](json& j) { j = json::array(); }, "/", "expected an object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json doc = shippedDoc();
    c.breakIt(doc);
    try {
      RewardTables::parse(doc, RewardTables::kFile);
      ADD_FAILURE() << "accepted";
    } catch (const engine::DataError& e) {
      EXPECT_EQ(e.file(), RewardTables::kFile);
      // A fault in the root has an empty JSON pointer, which the table writes as "/".
      EXPECT_EQ(e.pointer().empty() ? std::string("/") : e.pointer(), c.pointer);
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      // Searching back from position 0 is a prefix test: the message must begin with the file and
      // the pointer, as in "data/economy.json: /rank: ".
      EXPECT_EQ(std::string(e.what()).rfind(std::string("data/economy.json: ") + c.pointer + ": ", 0), 0u) << e.what();
    }
  }
}

TEST(RewardTables, ABrokenOrMissingFileLeavesNoTablesAndSaysWhy) {
  testing_support::TempDir dir;
  std::filesystem::create_directories(dir / "data");
  struct Case {
    const char* contents;  // null: no file at all
    const char* names;     // what the message must name
  };
  // The second document also lacks the other sections, but the one error expected names the
  // reversed gold range.
  const Case cases[] = {{"{\"stage\": ", "malformed"},
                        {R"({"stage": {"headshotCash": [1, 2], "healthCash": [1, 2], "gold": [5, 1]}})", "/stage/gold"},
                        {nullptr, "no such file"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names);
    // The temporary stream closes at the end of its statement, so the text is written out before
    // load reads the file.
    if (c.contents)
      std::ofstream(dir / "data/economy.json") << c.contents;
    else
      std::filesystem::remove(dir / "data/economy.json");
    engine::setAssetRoot(dir.path());
    // Without this, load could return a document cached for an earlier case or test.
    engine::clearDataFileCache();
    engine::LogCapture logs;
    EXPECT_EQ(RewardTables::load(), nullptr);
    EXPECT_EQ(logs.count(engine::LogLevel::Error, "data/economy.json"), 1);
    EXPECT_EQ(logs.count(engine::LogLevel::Error, c.names), 1);
    EXPECT_EQ(logs.count(engine::LogLevel::Error, "no rewards are paid"), 1);
  }
  // Puts the shipped data back for the tests that run after; the last line checks that it took
  // effect.
  engine::setAssetRoot({});
  engine::clearDataFileCache();
  EXPECT_NE(RewardTables::load(), nullptr);
}

TEST_F(EconomyTest, WithoutTablesNothingIsDrawnPaidOrCountedButTheLevelRises) {
  setKey(GC::gameCashKey, 500);
  setKey(GC::gameGoldKey, 5);
  setKey(GC::gameRankValueKey, 2);
  setKey(GC::gamePlayerLevelKey, 3);
  Progression p = progression(nullptr);
  EXPECT_FALSE(p.hasTables());

  const game::StageWin win = p.winStage(0);
  EXPECT_EQ(win.sceneCash + win.gold + win.headshotCash + win.healthCash, 0);
  EXPECT_FALSE(win.rankUp);
  game::DoubleRewardOffer offer = win.doubleReward;
  game::RoundPay paid;
  EXPECT_FALSE(offer.open);
  EXPECT_FALSE(p.payDoubleReward(offer, paid));
  // Even an open offer cannot be doubled without a multiplier.
  offer = {900, 3, true};
  EXPECT_FALSE(p.payDoubleReward(offer, paid));
  const game::RoundPay bonus = p.payBonusRound(17);
  EXPECT_EQ(bonus.cash + bonus.gold, 0);
  EXPECT_EQ(p.payConsolation().total, 0);
  p.completeStage();

  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(key(GC::gameCashKey), 500);
  EXPECT_EQ(key(GC::gameGoldKey), 5);
  EXPECT_EQ(key(GC::gameRankValueKey), 2);
  EXPECT_EQ(key(GC::gameRankNumKey), 0);
  // The level does not depend on the tables, but the unlock counters below do: their goals are
  // table values.
  EXPECT_EQ(key(GC::gamePlayerLevelKey), 4);
  EXPECT_EQ(key(GC::bonusLevelsKey), 0);
  EXPECT_EQ(key(GC::survivalLevelsKey), 0);
}

TEST_F(EconomyTest, PayingSaturatesAtTheIntMaximumAndNeverGoesBelowZero) {
  struct Case {
    const char* what;
    int stored;
    std::int64_t amount;
    int after;
  };
  // The amounts are 64-bit because 2^40 cut to 32 bits would be 0 and pay nothing; it must fill
  // the balance instead.
  const Case cases[] = {
      {"ordinary", 100, 50, 150},
      {"a win at the top", kIntMax - 10, 926, kIntMax},
      {"an amount past the int range", 0, std::int64_t{1} << 40, kIntMax},
      {"both at the maximum", kIntMax, kIntMax, kIntMax},
      {"negative pays nothing", 100, -50, 100},
      {"a tampered negative balance starts from 0", -20, 30, 30},
  };
  for (Currency currency : {Currency::Cash, Currency::Gold}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(Wallet::nameOf(currency)) + ": " + c.what);
      setKey(Wallet::keyOf(currency), c.stored);
      const int rose = Wallet::pay(currency, c.amount, "a test");
      EXPECT_EQ(key(Wallet::keyOf(currency)), c.after);
      EXPECT_EQ(Wallet::balance(currency), c.after);
      // The return value is what really went in: 10 below the maximum, a pay of 926 returns 10.
      // From -20, a pay of 30 returns 30, since the balance is first raised to 0.
      EXPECT_EQ(rose, c.after - std::max(c.stored, 0));
    }
  }
}

TEST_F(EconomyTest, SpendingTakesThePriceOnlyWhenTheBalanceCoversIt) {
  struct Case {
    int balance;
    std::int64_t price;
    bool spent;
    int after;
  };
  // An exact balance is enough and leaves 0. A price of 0 succeeds, while a negative one is
  // refused and must not add money.
  const Case cases[] = {
      {300, 300, true, 0},   {299, 300, false, 299},      {300, 0, true, 300},
      {300, -5, false, 300}, {kIntMax, kIntMax, true, 0}, {300, std::int64_t{1} << 40, false, 300},
  };
  for (Currency currency : {Currency::Cash, Currency::Gold}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(Wallet::nameOf(currency)) + " " + std::to_string(c.balance) + " for " +
                   std::to_string(c.price));
      setKey(Wallet::keyOf(currency), c.balance);
      engine::LogCapture logs;
      EXPECT_EQ(Wallet::canAfford(currency, c.price), c.spent);
      EXPECT_EQ(Wallet::spend(currency, c.price, "the smg"), c.spent);
      EXPECT_EQ(key(Wallet::keyOf(currency)), c.after);
      if (!c.spent && c.price >= 0) {
        EXPECT_EQ(
            logs.count(engine::LogLevel::Info, std::string("not enough ") + Wallet::nameOf(currency) + " for the smg"),
            1);
      }
    }
  }
}

TEST_F(EconomyTest, AStageWinPaysTheDrawsAndTheThirdWinOfARankPaysTheNewRank) {
  struct Case {
    int rankBefore;
    int rankAfter;
    int rankCash;
  };
  // The last case is a tampered rank: the next one and its reward stop at the int maximum.
  for (const Case c : {Case{0, 1, 1000}, Case{1, 2, 2000}, Case{kIntMax - 1, kIntMax, kIntMax}}) {
    SCOPED_TRACE(c.rankBefore);
    setKey(GC::gameCashKey, 100);
    setKey(GC::gameGoldKey, 10);
    setKey(GC::gameRankNumKey, c.rankBefore);
    // With one win already counted, the first call makes two and the second makes three, which
    // completes a rank.
    setKey(GC::gameRankValueKey, 1);
    setKey(game::Achievements::rankReachedKey, 0);
    asked.clear();
    // In the order of use: headshot, health and gold for one win, the same for the next, and 12 as
    // the rank's gold.
    draws = {500, 400, 3, 600, 300, 2, 12};
    Progression p = shipped();

    // Second win of the rank: no rank step yet.
    const game::StageWin first = p.winStage(0);
    EXPECT_EQ(first.headshotCash, 500);
    EXPECT_EQ(first.healthCash, 400);
    EXPECT_EQ(first.sceneCash, 900);
    EXPECT_EQ(first.gold, 3);
    EXPECT_FALSE(first.rankUp);
    EXPECT_EQ(key(GC::gameCashKey), 1000);
    EXPECT_EQ(key(GC::gameGoldKey), 13);
    EXPECT_EQ(key(GC::gameRankValueKey), 2);

    // Third: the rank rises and pays; the rank draw comes after the win's own.
    const game::StageWin third = p.winStage(0);
    EXPECT_TRUE(third.rankUp);
    EXPECT_EQ(Progression::rank(), c.rankAfter);
    EXPECT_EQ(key(GC::gameRankValueKey), 0);
    EXPECT_EQ(key(game::Achievements::rankReachedKey), 1);
    // The new rank times 1000: 1000 for rank 1, 2000 for rank 2, and cut to the int maximum in the
    // last case.
    EXPECT_EQ(third.rankCash, c.rankCash);
    EXPECT_EQ(third.rankGold, 12);
    // In the first case this is 1000 + 900 + 1000 = 2900. The sum is done in 64 bits, since the
    // last case would overflow an int.
    EXPECT_EQ(key(GC::gameCashKey), std::min<std::int64_t>(std::int64_t{1000} + 900 + c.rankCash, kIntMax));
    EXPECT_EQ(key(GC::gameGoldKey), 13 + 2 + 12);
    const std::vector<std::pair<int, int>> ranges{{400, 800}, {300, 700}, {1, 6},  {400, 800},
                                                  {300, 700}, {1, 6},     {10, 31}};
    EXPECT_EQ(asked, ranges);
  }
}

TEST_F(EconomyTest, TheDoubleRewardPaysOncePerWinAndNeverWrapsTheBalance) {
  setKey(GC::gameCashKey, kIntMax - 10);
  setKey(GC::gameGoldKey, kIntMax - 1);
  // 626 + 300 = 926 cash against room for 10, and 5 gold against room for 1.
  draws = {926 - 300, 300, 5};
  Progression p = shipped();
  game::StageWin win = p.winStage(0);
  EXPECT_EQ(win.sceneCash, 926);
  EXPECT_EQ(key(GC::gameCashKey), kIntMax);
  EXPECT_EQ(key(GC::gameGoldKey), kIntMax);

  game::RoundPay paid;
  ASSERT_TRUE(win.doubleReward.open);
  EXPECT_TRUE(p.payDoubleReward(win.doubleReward, paid));
  // Reports the doubled win, 926 * 2 = 1852, even though the full balance could take none of it.
  EXPECT_EQ(paid.cash, 1852);
  EXPECT_EQ(paid.gold, 10);
  EXPECT_FALSE(win.doubleReward.open);
  EXPECT_EQ(key(GC::gameCashKey), kIntMax);

  // Watched again: nothing, and the amounts stay what they were.
  setKey(GC::gameCashKey, 1000);
  game::RoundPay again;
  EXPECT_FALSE(p.payDoubleReward(win.doubleReward, again));
  EXPECT_EQ(again.cash + again.gold, 0);
  EXPECT_EQ(key(GC::gameCashKey), 1000);

  // An offer of a whole balance doubles to the maximum, not past it.
  game::DoubleRewardOffer huge{kIntMax, kIntMax, true};
  EXPECT_TRUE(p.payDoubleReward(huge, paid));
  EXPECT_EQ(paid.cash, kIntMax);
  EXPECT_EQ(key(GC::gameCashKey), kIntMax);

  // The next win offers its own double reward; the scene's cash keeps adding up.
  draws = {400, 300, 1};
  // Passing in the earlier 926 carries the scene's total on: 926 + 400 + 300 = 1626.
  const game::StageWin next = p.winStage(win.sceneCash);
  EXPECT_EQ(next.sceneCash, 926 + 700);
  EXPECT_TRUE(next.doubleReward.open);
}

TEST_F(EconomyTest, ABonusRoundPaysPerKillAndStepsTheRankWithoutItsReward) {
  struct Case {
    int kills;
    int cash;
  };
  // 17 kills at 100 each give 1700; a negative count pays no cash, and the int maximum saturates
  // instead of wrapping.
  for (const Case c : {Case{17, 1700}, Case{0, 0}, Case{-3, 0}, Case{kIntMax, kIntMax}}) {
    SCOPED_TRACE(c.kills);
    setKey(GC::gameCashKey, 0);
    setKey(GC::gameGoldKey, 0);
    setKey(GC::gameRankNumKey, 0);
    // One step short of a rank, so each round raises the rank to 1. Cash and gold still hold only
    // the round's own pay, and the achievement key stays 0, unlike after a stage win.
    setKey(GC::gameRankValueKey, 2);
    setKey(game::Achievements::rankReachedKey, 0);
    asked.clear();
    draws = {4};
    const game::RoundPay pay = shipped().payBonusRound(c.kills);
    EXPECT_EQ(pay.cash, c.cash);
    EXPECT_EQ(pay.gold, 4);
    EXPECT_EQ(key(GC::gameCashKey), c.cash);
    EXPECT_EQ(key(GC::gameGoldKey), 4);
    EXPECT_EQ(key(GC::gameRankNumKey), 1);
    EXPECT_EQ(key(GC::gameRankValueKey), 0);
    EXPECT_EQ(key(game::Achievements::rankReachedKey), 0);
    // One draw only: no rank gold was asked for, and the round's gold is drawn even for 0 kills.
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{1, 6}}));
  }
}

TEST_F(EconomyTest, TheConsolationPaysItsTwoDraws) {
  setKey(GC::gameCashKey, 20);
  // The highest values the ranges allow, with their exclusive ends of 200 and 150: 199 + 149 =
  // 348, and the 20 already there makes 368.
  draws = {199, 149};
  const game::Consolation c = shipped().payConsolation();
  EXPECT_EQ(c.headshotCash, 199);
  EXPECT_EQ(c.healthCash, 149);
  EXPECT_EQ(c.total, 348);
  EXPECT_EQ(key(GC::gameCashKey), 368);
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{50, 200}, {50, 150}}));
}

TEST_F(EconomyTest, CompletedStagesUnlockBonusAfterEightAndSurvivalAfterFive) {
  setKey(GC::gamePlayerLevelKey, 1);
  Progression p = shipped();
  for (int stage = 1; stage <= 8; ++stage) {
    p.completeStage();
    EXPECT_EQ(key(GC::surviavlcAvailKey), stage >= 5 ? 1 : 0) << stage;
    EXPECT_EQ(key(GC::bonusAvailKey), stage >= 8 ? 1 : 0) << stage;
  }
  EXPECT_EQ(key(GC::survivalLevelsKey), 5) << "an unlocked mode's counter stands still";
  EXPECT_EQ(key(GC::bonusLevelsKey), 8);
  EXPECT_EQ(key(GC::gamePlayerLevelKey), 9);

  Progression::relockBonus();
  Progression::relockSurvival();
  for (const char* k : {GC::bonusAvailKey, GC::bonusLevelsKey, GC::surviavlcAvailKey, GC::survivalLevelsKey})
    EXPECT_EQ(key(k), 0) << k;

  // A counter already past its goal (a tampered save) unlocks on the next stage.
  setKey(GC::bonusLevelsKey, 12);
  // The counter goes to 13, past the goal of 8, so the check must be at or above the goal, not
  // equal to it.
  p.completeStage();
  EXPECT_EQ(key(GC::bonusAvailKey), 1);
}

TEST_F(EconomyTest, EveryNumberComesFromTheTables) {
  json doc = shippedDoc();
  // Replaces whole sections, so each must hold all the members the parser requires. The numbers
  // differ from the shipped ones, so a constant fixed in the code would show.
  doc["stage"] = {{"headshotCash", {10, 19}}, {"healthCash", {20, 29}}, {"gold", {2, 2}}};
  doc["doubleReward"]["multiplier"] = 3;
  doc["rank"] = {{"winsPerRank", 2}, {"cashPerRank", 500}, {"gold", {7, 9}}};
  doc["bonus"] = {{"cashPerKill", 40}, {"gold", {3, 4}}};
  doc["failed"] = {{"headshotCash", {1, 1}}, {"healthCash", {2, 3}}};
  doc["unlocks"] = {{"bonusAfterStages", 2}, {"survivalAfterStages", 1}};
  Progression p = progression(tablesOf(doc));

  game::StageWin win = p.winStage(0);
  // The draw queue is empty, so each draw gives its low end: 10 + 20 = 30.
  EXPECT_EQ(win.sceneCash, 30);
  EXPECT_FALSE(win.rankUp);
  game::RoundPay doubled;
  ASSERT_TRUE(p.payDoubleReward(win.doubleReward, doubled));
  EXPECT_EQ(doubled.cash, 90);
  EXPECT_EQ(doubled.gold, 6);
  win = p.winStage(0);
  EXPECT_TRUE(win.rankUp) << "two wins make a rank";
  EXPECT_EQ(win.rankCash, 500);
  // 5 * 40 = 200. The round also counts as the first win toward the next rank, one short of the
  // two needed.
  EXPECT_EQ(p.payBonusRound(5).cash, 200);
  EXPECT_EQ(p.payConsolation().total, 3);
  p.completeStage();
  EXPECT_EQ(key(GC::surviavlcAvailKey), 1);
  EXPECT_EQ(key(GC::bonusAvailKey), 0);
  p.completeStage();
  EXPECT_EQ(key(GC::bonusAvailKey), 1);

  // Each upper end is one above the table's, so the fixed gold range {2, 2} is asked for as {2,
  // 3}. The rank's {7, 10} comes right after the second win's three draws.
  const std::vector<std::pair<int, int>> ranges{{10, 20}, {20, 30}, {2, 3}, {10, 20}, {20, 30},
                                                {2, 3},   {7, 10},  {3, 5}, {1, 2},   {2, 4}};
  EXPECT_EQ(asked, ranges);
  EXPECT_EQ(key(GC::gameCashKey), 30 + 90 + 30 + 500 + 200 + 3);
  EXPECT_EQ(key(GC::gameGoldKey), 2 + 6 + 2 + 7 + 3);
}

}  // namespace
