// A long survival run of the real binary, the bot at the controls and the player hard to
// kill: the waves must keep ending. Nothing refilled the survival gun, so such runs spent
// their last round around the eighth wave and stood there, zombies alive, for good. Coarse
// frames (as the kill test plays) keep half an hour of play inside a few minutes of CI.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/process.h"
#include "support/temp_dir.h"

using nlohmann::json;

TEST(SurvivalWaves, KeepEndingPastTheEighthWaveInALongRun) {
  testing_support::TempDir data;
  const std::string dir = data.path().string();
  // A first run fills the store, so that the hit points written next are not first-run
  // defaults' to overwrite.
  ASSERT_EQ(e2e::run({"--headless", "--scene", "0", "--frames", "2", "--data-dir", dir}).exitCode, 0);
  const std::string log = (data.path() / "soak.jsonl").string();
  const e2e::Result r =
      e2e::run({"--headless", "--autoplay", "--scene", "2", "--mode", "survival", "--seed", "4", "--seconds", "1800",
                "--fixed-dt", "0.05", "--data-dir", dir, "--set-pref", "int:health=1000000", "--soak-log", log});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const json summary = json::parse(r.out, nullptr, false);
  ASSERT_TRUE(summary.is_object()) << r.out;
  EXPECT_EQ(summary["outcome"], "running");
  EXPECT_GT(summary["wave"].get<int>(), 10);

  std::vector<json> minutes;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) minutes.push_back(json::parse(line, nullptr, false));
  ASSERT_GE(minutes.size(), 30u) << "a line at the start and after each minute";
  for (std::size_t i = 0; i < minutes.size(); ++i) {
    ASSERT_TRUE(minutes[i].is_object()) << "line " << i;
    EXPECT_EQ(minutes[i]["minute"], static_cast<int>(i));
  }
  // Kills go on to the end: the last ten minutes still end waves.
  const json& late = minutes[20];
  const json& last = minutes.back();
  EXPECT_GT(last["killed"].get<int>(), late["killed"].get<int>() + 20);
  EXPECT_GT(last["wave"].get<int>(), late["wave"].get<int>());
  EXPECT_EQ(last["removed"], 0) << "the bot's zombies never stood stuck";
}
