#pragma once
// Frame times of a run of any length in a fixed amount of memory: logarithmic buckets, 32 to a
// doubling, from 1 µs to about 100 s, so that a percentile is within about 1.1% of the exact one.

#include <array>
#include <cstdint>

namespace fernway {

class FrameTimeHistogram {
 public:
  void add(double ms);
  // The value at fraction `p` (0..1) of the sorted samples (nearest rank), 0 when empty.
  double percentile(double p) const;
  double max() const { return max_; }
  std::uint64_t count() const { return count_; }

 private:
  static constexpr double kSmallestMs = 1e-3;
  static constexpr int kPerDoubling = 32;
  static constexpr int kBuckets = 27 * kPerDoubling + 1;  // bucket 0 holds what is under 1 µs
  static int bucketOf(double ms);
  static double lowerEdge(int bucket);

  std::array<std::uint64_t, kBuckets> buckets_{};
  std::uint64_t count_ = 0;
  double min_ = 0.0, max_ = 0.0;
};

}  // namespace fernway
