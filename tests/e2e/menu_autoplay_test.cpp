// The whole loop through the real binary, headless, the bot at the controls from the first
// scene: consent, the menu, a stage launched by its taps, loading, play, the outcome panel's
// Continue, home, and the top bar read back in the menu.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <string>

#include "e2e/process.h"
#include "game/state/game_configuration.h"
#include "support/temp_dir.h"

namespace {

using GC = game::GameConfiguration;
using nlohmann::json;

// What the wallet's log says the session paid in one currency ("economy: +1085 cash for a
// stage win (now 1385)").
int paidIn(const std::string& log, const std::string& currency) {
  const std::regex line("economy: \\+(\\d+) " + currency + " for ");
  int sum = 0;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
    sum += std::stoi((*it)[1].str());
  return sum;
}

TEST(MenuAutoplay, FromTheFirstSceneTheBotPlaysAStageAndComesHomeToTheNewBalances) {
  testing_support::TempDir data;
  const e2e::Result r = e2e::run({"--headless", "--autoplay", "--scene", "0", "--data-dir", data.path().string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const json s = json::parse(r.out, nullptr, false);
  ASSERT_TRUE(s.is_object()) << r.out << r.err;

  // It went through the menu, into the mission and back.
  EXPECT_NE(r.err.find("loaded scenes/gameplay.json"), std::string::npos) << r.err;
  EXPECT_EQ(s["scene"], 1) << "the run ends at the menu";
  EXPECT_EQ(s["mode"], "stage");
  ASSERT_TRUE(s["outcome"] == "complete" || s["outcome"] == "failed") << s.dump();
  ASSERT_TRUE(s.contains("menu_cash") && s.contains("menu_gold") && s.contains("menu_level")) << s.dump();
  EXPECT_EQ(s["kills"], s["killed"]);

  // What the menu showed is what the store holds after the session...
  const e2e::Result prefs = e2e::run({"--print-prefs", "--data-dir", data.path().string()});
  ASSERT_EQ(prefs.exitCode, 0) << prefs.err;
  const json store = json::parse(prefs.out, nullptr, false);
  ASSERT_TRUE(store.is_object()) << prefs.out;
  EXPECT_EQ(s["menu_cash"], store[GC::gameCashKey]["int"]);
  EXPECT_EQ(s["menu_gold"], store[GC::gameGoldKey]["int"]);
  EXPECT_EQ(s["menu_level"], store[GC::gamePlayerLevelKey]["int"]);

  // ...which, from a fresh store (300 cash, 5 gold, level 1), is the first-run balance and
  // what the session paid; a won stage raises the level.
  EXPECT_GT(paidIn(r.err, "cash"), 0) << r.err;
  EXPECT_EQ(s["menu_cash"].get<int>(), 300 + paidIn(r.err, "cash"));
  EXPECT_EQ(s["menu_gold"].get<int>(), 5 + paidIn(r.err, "gold"));
  EXPECT_EQ(s["menu_level"], s["outcome"] == "complete" ? 2 : 1);
  // A first launch offers day 1 of the daily bonus; the bot took it before playing, and its
  // pay is among the wallet's lines above.
  EXPECT_EQ(s["menu_daily_claims"], 1) << s.dump();
  EXPECT_NE(r.err.find("daily"), std::string::npos) << r.err;
  EXPECT_EQ(store["LastReward"]["int"], 1) << prefs.out;
  EXPECT_EQ(s["level"], s["menu_level"]);
}

}  // namespace
