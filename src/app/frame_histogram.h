#pragma once
// Frame times of a run, kept in a fixed set of buckets so that a session of any length holds
// the same few kilobytes: fine linear buckets for ordinary frames, relative ones for slow
// frames up to a second, one bucket for anything slower, and the exact mean and maximum.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace app {

class FrameHistogram {
 public:
  // Buckets 0.005 ms wide up to 20 ms, then 0.25 % wide up to 1000 ms, then one open bucket.
  static constexpr double kLinearWidthMs = 0.005;
  static constexpr double kLinearEndMs = 20.0;
  static constexpr double kRelativeStep = 1.0025;
  static constexpr double kTopMs = 1000.0;

  FrameHistogram();

  // A negative or non-numeric time counts as 0 ms.
  void add(double ms);
  std::int64_t count() const { return count_; }
  double mean() const { return count_ ? totalMs_ / static_cast<double>(count_) : 0.0; }
  double max() const { return maxMs_; }
  // The time at fraction p (0..1) of the sorted frames, as the rank floor(p * (count - 1)):
  // the middle of the bucket it falls in, never above the exact maximum. 0 with no frames.
  double percentile(double p) const;
  // What the histogram holds, in bytes: the same from the first frame to the last.
  std::size_t memoryBytes() const { return sizeof(*this) + counts_.capacity() * sizeof(std::uint64_t); }

 private:
  std::size_t bucketOf(double ms) const;
  double bucketMiddle(std::size_t bucket) const;

  std::vector<std::uint64_t> counts_;
  std::size_t linearBuckets_ = 0;
  std::size_t relativeBuckets_ = 0;
  std::int64_t count_ = 0;
  double totalMs_ = 0.0;
  double maxMs_ = 0.0;
};

}  // namespace app
