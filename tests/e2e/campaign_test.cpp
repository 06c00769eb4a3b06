// A short campaign through the real binary, headless, on a fresh store: every session comes
// home with an outcome, the balances only ever fall by what the bot reports it bought, one
// session hands the next the store it left, and the store opens cleanly at the end with
// what the last session reported.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/process.h"
#include "game/state/game_configuration.h"
#include "support/temp_dir.h"

namespace {

using GC = game::GameConfiguration;
using nlohmann::json;

// A couple of sessions keep the debug build to about a minute.
constexpr int kSessions = 2;

TEST(Campaign, SessionsEndComeHomeAndMoveTheBalancesOnlyByPayAndPurchases) {
  testing_support::TempDir data;
  const e2e::Result r = e2e::run({"--headless", "--autoplay", "--campaign", std::to_string(kSessions), "--seed", "2",
                                  "--data-dir", data.path().string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;

  std::vector<json> lines;
  std::string table;
  std::istringstream out(r.out);
  for (std::string line; std::getline(out, line);) {
    if (!line.empty() && line.front() == '{')
      lines.push_back(json::parse(line, nullptr, false));
    else
      table += line + "\n";
  }
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kSessions)) << r.out;
  EXPECT_NE(table.find("campaign: " + std::to_string(kSessions) + " sessions"), std::string::npos) << table;

  for (std::size_t i = 0; i < lines.size(); ++i) {
    const json& s = lines[i];
    SCOPED_TRACE(s.dump());
    ASSERT_TRUE(s.is_object());
    EXPECT_EQ(s["session"], static_cast<int>(i) + 1);
    EXPECT_TRUE(s["came_home"].get<bool>());
    EXPECT_TRUE(s["store_ok"].get<bool>());
    EXPECT_TRUE(s["outcome"] == "complete" || s["outcome"] == "failed");
    EXPECT_TRUE(s["mode"] == "stage" || s["mode"] == "bonus" || s["mode"] == "survival");
    EXPECT_GE(s["kills"].get<int>(), s["headshots"].get<int>());

    // What the bot says it spent is what its purchases add up to, each at a price.
    int cash = 0, gold = 0;
    for (const json& p : s["purchases"]) {
      EXPECT_GT(p["price"].get<int>(), 0);
      (p["currency"] == "gold" ? gold : cash) += p["price"].get<int>();
    }
    EXPECT_EQ(s["spent_cash"], cash);
    EXPECT_EQ(s["spent_gold"], gold);
    // Never negative, and never lower than before but by the purchases.
    EXPECT_GE(s["cash_after"].get<int>(), 0);
    EXPECT_GE(s["gold_after"].get<int>(), 0);
    EXPECT_GE(s["cash_after"].get<int>() + cash, s["cash_before"].get<int>());
    EXPECT_GE(s["gold_after"].get<int>() + gold, s["gold_before"].get<int>());
    // A won stage raises the level by one; nothing lowers it.
    if (s["mode"] == "stage" && s["outcome"] == "complete") {
      EXPECT_EQ(s["level_after"].get<int>(), s["level"].get<int>() + 1);
    }
    EXPECT_GE(s["level_after"].get<int>(), s["level"].get<int>());
    if (i == 0) {
      // A fresh store: the first-run balances, day 1 of the daily bonus taken.
      EXPECT_EQ(s["cash_before"], 300);
      EXPECT_EQ(s["gold_before"], 5);
      EXPECT_EQ(s["level"], 1);
      EXPECT_GE(s["daily_claims"].get<int>(), 1);
    } else {
      // The next session opens the store the last one left.
      EXPECT_EQ(s["cash_before"], lines[i - 1]["cash_after"]);
      EXPECT_EQ(s["gold_before"], lines[i - 1]["gold_after"]);
      EXPECT_EQ(s["level"], lines[i - 1]["level_after"]);
      EXPECT_EQ(s["day"], static_cast<int>(i));
      // A won stage pays for the smg's first step (800 cash): the bot shops with it.
      if (lines[i - 1]["outcome"] == "complete" && lines[i - 1]["mode"] == "stage") {
        EXPECT_FALSE(s["purchases"].empty());
      }
    }
  }

  const e2e::Result prefs = e2e::run({"--print-prefs", "--data-dir", data.path().string()});
  ASSERT_EQ(prefs.exitCode, 0) << prefs.err;
  const json store = json::parse(prefs.out, nullptr, false);
  ASSERT_TRUE(store.is_object()) << prefs.out;
  EXPECT_EQ(store[GC::gameCashKey]["int"], lines.back()["cash_after"]);
  EXPECT_EQ(store[GC::gameGoldKey]["int"], lines.back()["gold_after"]);
  EXPECT_EQ(store[GC::gamePlayerLevelKey]["int"], lines.back()["level_after"]);
}

// The hands a campaign plays with, on one stage: the same seed plays the same game (their
// reactions and aim errors come from the bot's seeded source), and they win level 1.
TEST(Campaign, HumanHandsRepeatAndWinAtLevelOne) {
  testing_support::TempDir first, second;
  auto play = [](const testing_support::TempDir& data) {
    return e2e::run({"--headless", "--autoplay", "--human-hands", "--scene", "2", "--mode", "stage", "--seed", "5",
                     "--data-dir", data.path().string()});
  };
  auto a = std::async(std::launch::async, play, std::cref(first));
  const e2e::Result rb = play(second);
  const e2e::Result ra = a.get();
  ASSERT_EQ(ra.exitCode, 0) << ra.err;
  ASSERT_EQ(rb.exitCode, 0) << rb.err;
  const json sa = json::parse(ra.out, nullptr, false), sb = json::parse(rb.out, nullptr, false);
  ASSERT_TRUE(sa.is_object() && sb.is_object()) << ra.out << rb.out;
  EXPECT_EQ(sa["outcome"], "complete");
  for (const char* figure : {"outcome", "kills", "headshots", "seconds", "environment", "spawned"})
    EXPECT_EQ(sa[figure], sb[figure]) << figure;
}

TEST(Campaign, RefusesARunItCannotPlay) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--campaign", "3"},
                                               {"--headless", "--campaign", "3"},
                                               {"--headless", "--autoplay", "--campaign", "3", "--scene", "2"},
                                               {"--headless", "--autoplay", "--campaign", "0"},
                                               {"--headless", "--autoplay", "--campaign-days", "x"}}) {
    const e2e::Result r = e2e::run(args);
    EXPECT_EQ(r.exitCode, 2) << args.back();
    EXPECT_NE(r.err.find("--campaign"), std::string::npos) << r.err;
  }
  const e2e::Result hands = e2e::run({"--headless", "--human-hands", "--scene", "2"});
  EXPECT_EQ(hands.exitCode, 2);
  EXPECT_NE(hands.err.find("--human-hands"), std::string::npos) << hands.err;
}

}  // namespace
