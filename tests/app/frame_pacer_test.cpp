#include "app/frame_pacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs `frames` frames of a loop whose work takes `work(i)` seconds on a simulated clock and
// answers the start times of the frames.
template <class Work>
std::vector<double> run(app::FramePacer& pacer, int frames, Work work, double t = 10.0) {
  std::vector<double> starts;
  for (int i = 0; i < frames; ++i) {
    const double w = pacer.wait(t);
    EXPECT_GE(w, 0.0);
    t += w;
    starts.push_back(t);
    t += work(i);
  }
  return starts;
}

}  // namespace

TEST(FramePacer, FramesStartNoMoreOftenThanTheCap) {
  for (int cap : {30, 60, 120}) {
    app::FramePacer pacer;
    pacer.setCap(cap);
    const double period = 1.0 / cap;
    // Fast frames of 2 ms, now and then one that takes most of a period.
    const auto starts = run(pacer, 240, [&](int i) { return i % 17 == 0 ? period * 0.9 : 0.002; });
    for (std::size_t i = 1; i < starts.size(); ++i)
      EXPECT_GE(starts[i] - starts[i - 1], period - 1e-9) << cap << " fps, frame " << i;
    const double average = (starts.back() - starts.front()) / static_cast<double>(starts.size() - 1);
    EXPECT_NEAR(average, period, 1e-9) << cap << " fps";
  }
}

TEST(FramePacer, ALateFrameIsMadeUpOnlyWithinAPeriod) {
  app::FramePacer pacer;
  pacer.setCap(60);
  const double period = 1.0 / 60.0;
  // A frame that runs half a period over: the next one starts at once, and the rhythm holds.
  auto starts = run(pacer, 4, [&](int i) { return i == 1 ? period * 1.5 : 0.001; });
  EXPECT_NEAR(starts[2] - starts[1], period * 1.5, 1e-9);
  EXPECT_NEAR(starts[3] - starts[0], 3 * period, 1e-9);
  // A frame that stalls for a second: no burst of frames to catch up afterwards.
  starts = run(
      pacer, 5, [&](int i) { return i == 0 ? 1.0 : 0.001; }, starts.back() + 0.001);
  for (std::size_t i = 2; i < starts.size(); ++i) EXPECT_GE(starts[i] - starts[i - 1], period - 1e-9);
}

TEST(FramePacer, NoCapNeverWaitsAndAChangedCapAppliesAtOnce) {
  app::FramePacer pacer;
  for (double t : {0.0, 0.001, 0.0015, 5.0}) EXPECT_EQ(pacer.wait(t), 0.0);
  pacer.setCap(30);
  EXPECT_EQ(pacer.wait(1.0), 0.0);
  EXPECT_NEAR(pacer.wait(1.001), 1.0 / 30.0 - 0.001, 1e-9);
  pacer.setCap(120);
  const auto starts = run(
      pacer, 10, [](int) { return 0.0005; }, 1.04);
  EXPECT_NEAR(starts.back() - starts.front(), 9.0 / 120.0, 1e-9);
  pacer.setCap(0);
  EXPECT_EQ(pacer.wait(2.0), 0.0);
  pacer.setCap(-5);
  EXPECT_EQ(pacer.cap(), 0);
}
