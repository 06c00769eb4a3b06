/*
 * Drives the simulated ad network by hand-fed time and counts the callbacks it makes. Each test
 * loads an ad, steps the clock until it is available, shows it, and steps on to a point before or
 * after the countdown ends. Closing is a separate call, and the counters then tell whether it
 * paid.
 */
#include <gtest/gtest.h>

#include "engine/ads/simulated_ad_network.h"

using engine::SimulatedAdNetwork;

namespace {
struct Counts {
  int rewarded = 0, closed = 0, failed = 0, interstitialClosed = 0;
};
// The callbacks hold c by reference, so the Counts must outlive the returned network.
SimulatedAdNetwork make(Counts& c, engine::SimulatedAdSettings s = {}) {
  SimulatedAdNetwork n(s);
  engine::AdsCallbacks cb;
  cb.rewarded = [&c] { ++c.rewarded; };
  cb.rewardedClosed = [&c] { ++c.closed; };
  cb.rewardedFailed = [&c](const std::string&) { ++c.failed; };
  cb.interstitialClosed = [&c] { ++c.interstitialClosed; };
  n.setCallbacks(cb);
  n.init("key");
  return n;
}
void run(SimulatedAdNetwork& n, float seconds) {
  for (float t = 0; t < seconds; t += 0.1f) n.update(0.1f);
}
}  // namespace

TEST(SimulatedAdNetwork, RewardOnlyAfterTheCountdownAndNextVideoLoadsByItself) {
  Counts c;
  auto n = make(c);
  n.loadRewardedVideo();
  EXPECT_FALSE(n.isRewardedVideoAvailable());
  run(n, 0.6f);
  ASSERT_TRUE(n.isRewardedVideoAvailable());

  n.showRewardedVideo();
  EXPECT_EQ(n.showing(), SimulatedAdNetwork::Showing::Rewarded);
  // Two seconds is short of the countdown, so this close pays nothing, yet it still counts as
  // closed.
  run(n, 2.0f);
  n.close();  // early: no reward
  EXPECT_EQ(c.rewarded, 0);
  EXPECT_EQ(c.closed, 1);

  // No second load call is made: closing the first video is enough for the next to become
  // available.
  run(n, 0.6f);
  ASSERT_TRUE(n.isRewardedVideoAvailable());
  n.showRewardedVideo();
  run(n, 5.1f);
  EXPECT_EQ(c.rewarded, 0) << "the viewer still has to close it";
  n.close();
  EXPECT_EQ(c.rewarded, 1);
}

TEST(SimulatedAdNetwork, CountdownStopsWhileTheAppIsPaused) {
  Counts c;
  auto n = make(c);
  n.loadRewardedVideo();
  run(n, 0.6f);
  n.showRewardedVideo();
  n.onApplicationPause(true);
  // Ten seconds would outlast the whole countdown if paused time counted.
  run(n, 10.0f);
  EXPECT_GT(n.secondsLeft(), 4.0f);
  n.onApplicationPause(false);
  run(n, 5.1f);
  n.close();
  EXPECT_EQ(c.rewarded, 1);
}

TEST(SimulatedAdNetwork, NoFillAndFailingShowsPayNothing) {
  Counts c;
  engine::SimulatedAdSettings empty;
  empty.fillRate = 0.0f;
  auto n = make(c, empty);
  n.loadRewardedVideo();
  run(n, 1.0f);
  EXPECT_FALSE(n.isRewardedVideoAvailable());
  // Showing with nothing loaded reports a failure through the callback and opens nothing.
  n.showRewardedVideo();
  EXPECT_EQ(c.failed, 1);
  EXPECT_EQ(n.showing(), SimulatedAdNetwork::Showing::None);

  Counts c2;
  engine::SimulatedAdSettings failing;
  failing.failShows = true;
  auto m = make(c2, failing);
  m.loadRewardedVideo();
  run(m, 1.0f);
  m.showRewardedVideo();
  EXPECT_EQ(c2.failed, 1);
  EXPECT_EQ(c2.rewarded, 0);
}

TEST(SimulatedAdNetwork, InterstitialCloseControlAppearsAfterItsCountdown) {
  Counts c;
  auto n = make(c);
  n.loadInterstitial();
  run(n, 0.6f);
  ASSERT_TRUE(n.isInterstitialReady());
  n.showInterstitial();
  EXPECT_FALSE(n.canClose());
  // A close before the countdown ends is ignored, so the ad is still showing.
  n.close();
  EXPECT_EQ(n.showing(), SimulatedAdNetwork::Showing::Interstitial);
  run(n, 3.1f);
  EXPECT_TRUE(n.canClose());
  n.close();
  EXPECT_EQ(c.interstitialClosed, 1);
  // The shown interstitial is used up, and no update has run since that could bring another.
  EXPECT_FALSE(n.isInterstitialReady());
}
