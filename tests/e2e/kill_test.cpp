// The game killed at random instants (swiped away, out of memory) while the bot plays
// stage missions: every time the store must open sound, hold no counter that went
// backwards, and hold a win's cash and gold together or neither.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>

#include "e2e/process.h"
#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "support/temp_dir.h"

namespace {
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kKills = 50;
constexpr int kLanes = 4;  // children at once, each with a data folder of its own
int lanesSpanMs = 0;

std::string integrityOf(const fs::path& file) {
  sqlite3* db = nullptr;
  std::string result = "cannot open";
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return result;
}

struct Progress {
  int cash = 0, gold = 0, kills = 0, headshots = 0;
};

struct Lane {
  testing_support::TempDir dir;
  int pid = -1;
  Clock::time_point startedAt, killAt;
  Progress last;
  int seed = 0;
  bool paid = false;  // a kill found a session's payment landed
};

// What a stopped child left: checked against what the lane had before.
void check(Lane& lane, int kills) {
  const fs::path file = lane.dir / "prefs.db";
  if (!fs::exists(file)) return;  // killed before the first commit
  ASSERT_EQ(integrityOf(file), "ok") << "kill " << kills;
  engine::LogCapture log;
  auto p = engine::Prefs::open(file);
  ASSERT_FALSE(p->movedAsideTo().has_value()) << "kill " << kills;
  EXPECT_EQ(log.count(engine::LogLevel::Warning), 0) << "kill " << kills;
  Progress now{p->getInt("dollars").value_or(0), p->getInt("goldBar").value_or(0), p->getInt("zmbiekilled").value_or(0),
               p->getInt("headCount").value_or(0)};
  EXPECT_GE(now.kills, lane.last.kills) << "kill " << kills;
  EXPECT_GE(now.headshots, lane.last.headshots) << "kill " << kills;
  EXPECT_GE(now.cash, lane.last.cash) << "kill " << kills;
  EXPECT_GE(now.gold, lane.last.gold) << "kill " << kills;
  // The bot buys nothing and a session pays only at its end, both in one commit.
  EXPECT_EQ(now.cash > lane.last.cash, now.gold > lane.last.gold)
      << "kill " << kills << ": cash " << lane.last.cash << " -> " << now.cash << ", gold " << lane.last.gold << " -> "
      << now.gold;
  if (lane.last.cash > 0 && now.cash > lane.last.cash) lane.paid = true;
  lane.last = now;
}

TEST(Kill, SessionsKilledAtRandomInstantsKeepTheStoreWhole) {
  std::array<Lane, kLanes> lanes;
  int kills = 0, finished = 0, started = 0;
  const auto args = [](const Lane& lane) {
    return std::vector<std::string>{"--headless", "--autoplay",
                                    "--scene",    "2",
                                    "--mode",     "stage",
                                    "--fixed-dt", "0.05",
                                    "--seed",     std::to_string(lane.seed),
                                    "--data-dir", lane.dir.path().string()};
  };
  // One mission played whole sets the span of the kill instants: start-up to a little past
  // the win's payment, on this machine as loaded as it is now.
  {
    testing_support::TempDir scratch;
    const auto t0 = Clock::now();
    const auto whole = e2e::run({"--headless", "--autoplay", "--scene", "2", "--mode", "stage", "--fixed-dt", "0.05",
                                 "--seed", "99", "--data-dir", scratch.path().string()});
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    lanesSpanMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
  }
  std::mt19937 random(20261226);
  // The span follows the machine: a run that ends by itself before its instant shows missions
  // are shorter here than the span, which then shrinks halfway to that run's length, so most
  // runs are killed and the instants still reach the end of a mission. Four lanes at once on a
  // loaded machine may each play slower than the lone mission did: while no lane has seen a
  // payment, every kill stretches the span a little (up to four lone missions).
  int spanMs = lanesSpanMs * 3 / 2;
  const auto anyPaid = [&] { return std::any_of(lanes.begin(), lanes.end(), [](const Lane& l) { return l.paid; }); };
  const auto launch = [&](Lane& lane) {
    lane.seed = ++started;
    lane.pid = e2e::start(args(lane));
    ASSERT_GT(lane.pid, 0);
    lane.startedAt = Clock::now();
    lane.killAt = lane.startedAt + std::chrono::milliseconds(std::uniform_int_distribution<int>(50, spanMs)(random));
  };
  for (auto& lane : lanes) launch(lane);
  const auto giveUp = Clock::now() + std::chrono::minutes(15);
  while (kills < kKills && Clock::now() < giveUp && !HasFatalFailure()) {
    for (auto& lane : lanes) {
      if (lane.pid <= 0) continue;
      int status = 0;
      bool stopped = waitpid(lane.pid, &status, WNOHANG) == lane.pid;
      if (stopped) {
        ++finished;  // ended by itself before its instant came
        const auto lasted = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lane.startedAt);
        spanMs = std::max(1000, std::min(spanMs, (spanMs + static_cast<int>(lasted.count())) / 2));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "seed " << lane.seed << " status " << status;
      } else if (Clock::now() >= lane.killAt) {
        ASSERT_EQ(kill(lane.pid, SIGKILL), 0);
        ASSERT_EQ(waitpid(lane.pid, &status, 0), lane.pid);
        ++kills;
        stopped = true;
      }
      if (!stopped) continue;
      lane.pid = -1;
      check(lane, kills);
      if (!anyPaid()) spanMs = std::min(lanesSpanMs * 4, spanMs + std::max(50, spanMs / 10));
      if (kills < kKills) launch(lane);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  for (auto& lane : lanes)
    if (lane.pid > 0) {
      kill(lane.pid, SIGKILL);
      waitpid(lane.pid, nullptr, 0);
    }
  EXPECT_EQ(kills, kKills) << "only " << kills << " kills in time (" << finished << " runs ended by themselves)";
  std::printf("%d kills and %d whole runs; one lone mission %d ms, kill instants up to %d ms at the end\n", kills,
              finished, lanesSpanMs, spanMs);
  // The runs got far enough to pay: some lane holds a win.
  int paid = 0;
  for (const auto& lane : lanes) paid += lane.paid ? 1 : 0;
  EXPECT_GT(paid, 0) << "no run lived long enough to be paid";
}

}  // namespace
