#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "e2e/process.h"
#include "support/temp_dir.h"

using nlohmann::json;

// The real binary, headless, with the bot at the controls, on a store fresh from its first
// run: the player is at level 1 and carries the first-run weapons.
namespace {

json summaryOf(const e2e::Result& r) {
  EXPECT_EQ(r.exitCode, 0) << r.err;
  json summary = json::parse(r.out, nullptr, false);
  EXPECT_FALSE(summary.is_discarded()) << r.out << r.err;
  return summary;
}

json autoplay(const std::vector<std::string>& extra, const testing_support::TempDir& data) {
  std::vector<std::string> args{"--headless", "--autoplay", "--scene", "2", "--data-dir", data.path().string()};
  args.insert(args.end(), extra.begin(), extra.end());
  return summaryOf(e2e::run(args));
}

}  // namespace

// Level 1 is two waves: 10 zombies, then 13 to 15. Several seeds, so one lucky draw of
// arena and spawns cannot carry the test; they play side by side.
TEST(Autoplay, WinsAStageMissionAtLevelOne) {
  const std::vector<std::string> seeds{"1", "2", "3"};
  std::vector<testing_support::TempDir> dirs(seeds.size());
  std::vector<std::future<e2e::Result>> runs;
  for (std::size_t i = 0; i < seeds.size(); ++i)
    runs.push_back(std::async(std::launch::async, [&, i] {
      return e2e::run({"--headless", "--autoplay", "--scene", "2", "--mode", "stage", "--seed", seeds[i], "--data-dir",
                       dirs[i].path().string()});
    }));
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    SCOPED_TRACE("seed " + seeds[i]);
    const json s = summaryOf(runs[i].get());
    ASSERT_TRUE(s.is_object());
    EXPECT_EQ(s["outcome"], "complete");
    EXPECT_EQ(s["mode"], "stage");
    EXPECT_EQ(s["level"], 1);
    EXPECT_EQ(s["waves"], 2);
    EXPECT_EQ(s["wave"], s["waves"]);
    EXPECT_GE(s["spawned"].get<int>(), 23);
    EXPECT_LE(s["spawned"].get<int>(), 25);
    EXPECT_EQ(s["alive"], 0);
    EXPECT_EQ(s["killed"], s["spawned"]);
    // The achievement counters count the same deaths the wave manager does.
    EXPECT_EQ(s["kills"], s["killed"]);
    EXPECT_GE(s["headshots"].get<int>(), 0);
    EXPECT_LE(s["headshots"].get<int>(), s["kills"].get<int>());
    // The spawns alone take some 45 s (first zombie at 3 s, 1.7 s or more between two, 5 s
    // between the waves); a bot that needs ten minutes is not fighting.
    const double seconds = s["seconds"].get<double>();
    EXPECT_GT(seconds, 45.0);
    EXPECT_LT(seconds, 600.0);
  }
}

TEST(Autoplay, SurvivesAndKillsInASurvivalRun) {
  testing_support::TempDir data;
  const json s = autoplay({"--mode", "survival", "--seed", "4", "--seconds", "75"}, data);
  ASSERT_TRUE(s.is_object());
  EXPECT_EQ(s["mode"], "survival");
  EXPECT_EQ(s["outcome"], "running");
  EXPECT_NEAR(s["seconds"].get<double>(), 75.0, 0.5);
  EXPECT_GE(s["kills"].get<int>(), 5);
  EXPECT_EQ(s["kills"], s["killed"]);
}

// A bonus round counts what it spawned like every other mode: each spawn is alive, killed, or
// taken away by the road.
TEST(Autoplay, ABonusSummaryCountsItsSpawns) {
  testing_support::TempDir data;
  const json s = autoplay({"--mode", "bonus", "--seed", "5", "--seconds", "40"}, data);
  ASSERT_TRUE(s.is_object());
  EXPECT_EQ(s["mode"], "bonus");
  EXPECT_GT(s["spawned"].get<int>(), 5);
  EXPECT_GE(s["spawned"].get<int>(), s["alive"].get<int>() + s["killed"].get<int>());
}

// At level 20 the first-run smg and pistol do not last four waves: once every carried weapon
// is dry the bot keeps away and keeps trying, and the mission ends one way or the other
// rather than running out the clock. (Coarse frames keep the run short.)
TEST(Autoplay, AHighLevelStageEndsWithinItsTime) {
  testing_support::TempDir data;
  const e2e::Result first =
      e2e::run({"--headless", "--scene", "0", "--frames", "5", "--data-dir", data.path().string()});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const json s = autoplay(
      {"--mode", "stage", "--seed", "1", "--set-pref", "int:playerLevel=20", "--fixed-dt", "0.05", "--seconds", "1200"},
      data);
  ASSERT_TRUE(s.is_object());
  EXPECT_EQ(s["level"], 20);
  EXPECT_TRUE(s["outcome"] == "complete" || s["outcome"] == "failed") << s.dump();
  EXPECT_LT(s["seconds"].get<double>(), 1200.0);
  EXPECT_GT(s["kills"].get<int>(), 20);
}

// Same seed, same frame time: the same game, frame for frame.
TEST(Autoplay, ASeedPlaysTheSameGameTwice) {
  testing_support::TempDir dirs[2];
  std::future<e2e::Result> runs[2];
  for (int i = 0; i < 2; ++i)
    runs[i] = std::async(std::launch::async, [&dirs, i] {
      return e2e::run({"--headless", "--autoplay", "--scene", "2", "--mode", "stage", "--seed", "7", "--seconds", "40",
                       "--data-dir", dirs[i].path().string()});
    });
  json summaries[2];
  for (int i = 0; i < 2; ++i) {
    summaries[i] = summaryOf(runs[i].get());
    ASSERT_TRUE(summaries[i].is_object());
    summaries[i].erase("frameMs");
    summaries[i].erase("soundBuildMs");
  }
  EXPECT_GT(summaries[0]["kills"].get<int>(), 0);
  EXPECT_EQ(summaries[0], summaries[1]);
}

// The bot's turn toward a target: the short way round, no faster than its turn rate, and
// a share of what is left when it is close (the look behaviours ease too; turning the
// whole error at once would overshoot).
TEST(Autoplay, LookStepTurnsTheShortWayWithinItsRate) {
  const float dt = 1.0f / 60.0f;
  const app::AimTuning tuning;
  const float maxStep = tuning.maxTurnDegPerSecond * dt;
  auto dir = [](float yawDeg, float pitchUpDeg) {
    const float y = yawDeg * engine::kDegToRad, p = pitchUpDeg * engine::kDegToRad;
    return engine::Vec3(std::sin(y) * std::cos(p), std::sin(p), std::cos(y) * std::cos(p));
  };
  struct Case {
    float viewYaw, viewPitch, wantYaw, wantPitch;
    float yawSign, pitchSign;  // -1, 0 or 1
    bool fullRate;             // the error is beyond one frame's turn
  };
  const Case cases[] = {
      {0, 0, 90, 0, 1, 0, true},       // right
      {0, 0, -90, 0, -1, 0, true},     // left
      {150, 0, -150, 0, 1, 0, true},   // across the back: 60° right, not 300° left
      {-150, 0, 150, 0, -1, 0, true},  // and the other way
      {10, 0, 11, 0, 1, 0, false},     // close: part of the last degree
      {0, -10, 0, 20, 0, 1, true},     // up
      {0, 10, 0, 9, 0, -1, false},     // a little down
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.viewYaw << "/" << c.viewPitch << " to " << c.wantYaw << "/"
                                    << c.wantPitch);
    const app::LookStep step = app::lookStep(dir(c.viewYaw, c.viewPitch), dir(c.wantYaw, c.wantPitch), dt, tuning);
    auto sign = [](float v) { return v > 1e-4f ? 1.0f : v < -1e-4f ? -1.0f : 0.0f; };
    EXPECT_EQ(sign(step.yawDeg), c.yawSign);
    EXPECT_EQ(sign(step.pitchDeg), c.pitchSign);
    EXPECT_LE(std::abs(step.yawDeg), maxStep + 1e-4f);
    EXPECT_LE(std::abs(step.pitchDeg), maxStep + 1e-4f);
    const float error =
        std::max(std::abs(engine::deltaAngle(c.viewYaw, c.wantYaw)), std::abs(c.wantPitch - c.viewPitch));
    const float turned = std::max(std::abs(step.yawDeg), std::abs(step.pitchDeg));
    if (c.fullRate)
      EXPECT_NEAR(turned, maxStep, 1e-3f);
    else
      EXPECT_LT(turned, error);
  }
  // Nothing to turn toward, or no time passed: no turn.
  const app::LookStep none = app::lookStep(dir(0, 0), engine::Vec3(0.0f), dt, tuning);
  EXPECT_EQ(none.yawDeg, 0.0f);
  EXPECT_EQ(none.pitchDeg, 0.0f);
  const app::LookStep still = app::lookStep(dir(0, 0), dir(90, 0), 0.0f, tuning);
  EXPECT_EQ(still.yawDeg, 0.0f);
}
