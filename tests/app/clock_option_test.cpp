// --clock: the device clock a run starts from, read with the daily bonus's own strict parser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.h"
#include "engine/scene/world.h"
#include "game/progression/iso_time.h"

namespace {

TEST(ClockOption, TakesARoundTripTimeAndRefusesAnythingElse) {
  std::string error;
  const auto o = app::parseOptions({"--clock", "2026-06-15T09:30:00.0000000+02:00"}, error);
  ASSERT_TRUE(o) << error;
  ASSERT_TRUE(o->clock);
  EXPECT_EQ(game::formatRoundTrip(*o->clock), "2026-06-15T09:30:00.0000000+02:00");

  // Among these are a bare date, a time without its fraction digits, and 30 February, which has
  // the right shape but is no real day.
  for (const char* bad :
       {"garbage", "2026-06-15", "2026-06-15T09:30:00+02:00", "2026-02-30T09:30:00.0000000+02:00", ""}) {
    SCOPED_TRACE(bad);
    // Cleared for each case, so that a message left by the previous one cannot satisfy the checks
    // below.
    error.clear();
    EXPECT_FALSE(app::parseOptions({"--clock", bad}, error));
    EXPECT_NE(error.find("--clock expects"), std::string::npos) << error;
    EXPECT_NE(error.find(bad), std::string::npos) << "names what it got: " << error;
  }
  error.clear();
  EXPECT_FALSE(app::parseOptions({"--clock"}, error));
  EXPECT_NE(error.find("--clock"), std::string::npos);
  EXPECT_NE(std::string(app::usage()).find("--clock TIME"), std::string::npos);
}

TEST(ClockOption, AWorldMadeAfterItRunsFromThatMoment) {
  const auto start = game::parseRoundTrip("2030-01-01T00:00:00.0000000-05:00");
  // The start must be set before the world is made, since the clock is read from that world.
  game::DeviceClock::setProgramStart(start);
  {
    engine::World world(1);
    const game::LocalDateTime now = world.system<game::DeviceClock>().now();
    EXPECT_GE(now.secondsSince(*start), 0.0);
    // Time may pass between the two calls, so a minute's slack replaces equality.
    EXPECT_LT(now.secondsSince(*start), 60.0);
    EXPECT_EQ(now.offsetMinutes, -300);
  }
  // The start is shared by the whole program, so it is reset to keep later tests off 2030.
  game::DeviceClock::setProgramStart(std::nullopt);
}

}  // namespace
