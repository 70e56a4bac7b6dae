/*
 * Sorts frame times into logarithmic buckets and finds a percentile by adding up the counts until
 * they pass the wanted rank. The smallest and largest time are kept exactly, so that an estimate
 * can be held between them.
 */
#include "app/frame_time_histogram.hpp"

#include <algorithm>
#include <cmath>

namespace fernway {

int FrameTimeHistogram::bucketOf(double ms) {
  if (!(ms >= kSmallestMs)) return 0;  // also NaN
  const double doublings = std::log2(ms / kSmallestMs);
  // 0.002 ms is one doubling above the smallest, so it goes to 1 + 32 = bucket 33; very long
  // frames share the last bucket.
  return std::min(1 + static_cast<int>(doublings * kPerDoubling), kBuckets - 1);
}

double FrameTimeHistogram::lowerEdge(int bucket) {
  return bucket == 0 ? 0.0 : kSmallestMs * std::exp2(static_cast<double>(bucket - 1) / kPerDoubling);
}

void FrameTimeHistogram::add(double ms) {
  if (!std::isfinite(ms) || ms < 0.0) ms = 0.0;
  ++buckets_[static_cast<std::size_t>(bucketOf(ms))];
  min_ = count_ == 0 ? ms : std::min(min_, ms);
  max_ = count_ == 0 ? ms : std::max(max_, ms);
  ++count_;
}

double FrameTimeHistogram::percentile(double p) const {
  if (count_ == 0) return 0.0;
  // Ten samples at p = 0.5 give 4.5 + 0.5, so rank 5, counted from 0.
  const auto rank = static_cast<std::uint64_t>(std::clamp(p, 0.0, 1.0) * static_cast<double>(count_ - 1) + 0.5);
  if (rank + 1 == count_) return max_;
  std::uint64_t seen = 0;
  for (int b = 0; b < kBuckets; ++b) {
    seen += buckets_[static_cast<std::size_t>(b)];
    if (seen <= rank) continue;
    // The bucket's middle (geometric), never outside what was seen.
    const double middle = b == 0 ? 0.0 : std::sqrt(lowerEdge(b) * lowerEdge(b + 1));
    return std::clamp(middle, min_, max_);
  }
  return max_;
}

}  // namespace fernway
