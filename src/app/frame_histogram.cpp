// Bucket arithmetic of FrameHistogram.
#include "app/frame_histogram.h"

#include <algorithm>
#include <cmath>

namespace app {

// 20 / 0.005 gives 4000 linear buckets, rounded because the quotient may fall just short. ln(50) /
// ln(1.0025) is about 1566.8, so 1567 relative ones; the last bucket is open.
FrameHistogram::FrameHistogram()
    : linearBuckets_(static_cast<std::size_t>(std::llround(kLinearEndMs / kLinearWidthMs))),
      relativeBuckets_(static_cast<std::size_t>(std::ceil(std::log(kTopMs / kLinearEndMs) / std::log(kRelativeStep)))) {
  counts_.assign(linearBuckets_ + relativeBuckets_ + 1, 0);
}

std::size_t FrameHistogram::bucketOf(double ms) const {
  // The min keeps a time just under the edge from rounding into the next range.
  if (ms < kLinearEndMs) return std::min(static_cast<std::size_t>(ms / kLinearWidthMs), linearBuckets_ - 1);
  if (ms >= kTopMs) return linearBuckets_ + relativeBuckets_;
  const auto step = static_cast<std::size_t>(std::log(ms / kLinearEndMs) / std::log(kRelativeStep));
  return linearBuckets_ + std::min(step, relativeBuckets_ - 1);
}

double FrameHistogram::bucketMiddle(std::size_t bucket) const {
  if (bucket < linearBuckets_) return (static_cast<double>(bucket) + 0.5) * kLinearWidthMs;
  // The open bucket has no upper edge, so the exact maximum stands for it.
  if (bucket >= linearBuckets_ + relativeBuckets_) return maxMs_;
  const double low = kLinearEndMs * std::pow(kRelativeStep, static_cast<double>(bucket - linearBuckets_));
  return low * (1.0 + kRelativeStep) / 2.0;
}

void FrameHistogram::add(double ms) {
  // The negated test also catches NaN, which fails every comparison.
  if (!(ms > 0.0)) ms = 0.0;
  ++counts_[bucketOf(ms)];
  ++count_;
  totalMs_ += ms;
  maxMs_ = std::max(maxMs_, ms);
}

double FrameHistogram::percentile(double p) const {
  if (count_ == 0) return 0.0;
  p = std::clamp(std::isnan(p) ? 0.0 : p, 0.0, 1.0);
  const auto rank = static_cast<std::uint64_t>(p * static_cast<double>(count_ - 1));
  std::uint64_t seen = 0;
  for (std::size_t b = 0; b < counts_.size(); ++b) {
    seen += counts_[b];
    // Ranks start at 0, hence the strict comparison: p 0.5 of 4 frames is rank 1, the second
    // shortest.
    if (seen > rank) return std::min(bucketMiddle(b), maxMs_);
  }
  return maxMs_;
}

}  // namespace app
