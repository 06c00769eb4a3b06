/*
 * Checks the frame-time histogram against exact figures computed from the full samples. The tests
 * cover constant memory under millions of frames, mean, maximum and percentiles on several
 * distributions, and the edge cases of very long frames and no frames.
 */
#include "app/frame_histogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {
// The old summary's figure: the sorted sample at rank floor(p * (n - 1)).
double exactPercentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  // The cast drops the fraction: for 10000 samples and p = 0.5, 4999.5 becomes rank 4999.
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}
}  // namespace

TEST(FrameHistogram, HoldsTheSameMemoryAfterMillionsOfFrames) {
  app::FrameHistogram h;
  const std::size_t before = h.memoryBytes();
  EXPECT_LT(before, 64u * 1024u) << "a few tens of kilobytes at most";
  std::mt19937 rng(7);
  std::exponential_distribution<double> slow(0.05);
  for (int i = 0; i < 5'000'000; ++i) h.add(slow(rng));
  h.add(5000.0);
  h.add(-1.0);
  // Negative and NaN frames still count, which makes the total 5,000,003, yet they must leave the
  // maximum at 5000.
  h.add(std::nan(""));
  EXPECT_EQ(h.count(), 5'000'003);
  EXPECT_EQ(h.memoryBytes(), before);
  EXPECT_DOUBLE_EQ(h.max(), 5000.0);
}

TEST(FrameHistogram, PercentilesOfKnownDistributionsMatchTheSortedSamples) {
  struct Case {
    const char* name;
    std::vector<double> samples;
  };
  // A fixed seed keeps the samples the same from run to run with a given standard library.
  std::mt19937 rng(42);
  auto draw = [&](auto dist, int n) {
    std::vector<double> v;
    // A normal draw can fall below zero, which no frame time does, so it is raised to zero.
    for (int i = 0; i < n; ++i) v.push_back(std::max(0.0, static_cast<double>(dist(rng))));
    return v;
  };
  std::vector<double> ramp;
  for (int i = 0; i < 10000; ++i) ramp.push_back(i * 0.001);  // 0 .. 9.999 ms, evenly
  std::vector<double> spikes(990, 16.6);                      // steady frames with 1 % hitches
  // With 1000 samples, p = 0.99 picks rank 989, the last of the 16.6 ms frames; only p = 1.0 in
  // the list below reaches a 250 ms hitch.
  spikes.insert(spikes.end(), 10, 250.0);
  const Case cases[] = {
      {"ramp", ramp},
      {"normal around 16.6 ms", draw(std::normal_distribution<double>(16.6, 1.5), 200000)},
      {"exponential, long tail", draw(std::exponential_distribution<double>(0.1), 200000)},
      {"uniform up to 900 ms", draw(std::uniform_real_distribution<double>(0.0, 900.0), 200000)},
      {"hitches", spikes},
  };
  for (const Case& c : cases) {
    app::FrameHistogram h;
    double total = 0.0;
    for (double ms : c.samples) {
      h.add(ms);
      total += ms;
    }
    EXPECT_NEAR(h.mean(), total / static_cast<double>(c.samples.size()), 1e-9) << c.name;
    EXPECT_DOUBLE_EQ(h.max(), *std::max_element(c.samples.begin(), c.samples.end())) << c.name;
    for (double p : {0.0, 0.5, 0.9, 0.99, 1.0}) {
      const double exact = exactPercentile(c.samples, p);
      // Half a bucket: 0.0025 ms below 20 ms, 0.125 % of the value above.
      const double tolerance = std::max(0.0025, exact * 0.00125) + 1e-9;
      EXPECT_NEAR(h.percentile(p), exact, tolerance) << c.name << " p" << p * 100;
    }
  }
  // The ramp's middle and tail, as the summary reports them.
  app::FrameHistogram h;
  for (double ms : ramp) h.add(ms);
  EXPECT_NEAR(h.percentile(0.5), 5.0, 0.005);
  // The exact sample is rank 9899, or 9.899 ms, so the tolerance leaves room for bucket rounding.
  EXPECT_NEAR(h.percentile(0.99), 9.9, 0.005);
}

TEST(FrameHistogram, FramesBeyondASecondReportTheExactMaximum) {
  app::FrameHistogram h;
  for (int i = 0; i < 98; ++i) h.add(10.0);
  h.add(1500.0);
  h.add(3000.0);
  EXPECT_NEAR(h.percentile(0.5), 10.0, 0.005);
  EXPECT_DOUBLE_EQ(h.percentile(1.0), 3000.0);
  EXPECT_DOUBLE_EQ(h.max(), 3000.0);
  // With no frames there is nothing to divide by or rank, and both figures must come out as zero.
  app::FrameHistogram empty;
  EXPECT_EQ(empty.percentile(0.99), 0.0);
  EXPECT_EQ(empty.mean(), 0.0);
}
