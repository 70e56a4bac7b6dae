#include "platform/flock/neighbour_grid.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace fernway {

namespace {

// Cells this far out hold everything beyond: no coordinate overflows, nothing goes missing.
constexpr float kOutermostCell = 1 << 30;

std::int32_t cellCoordinate(float scaled) {
  if (!(std::fabs(scaled) < kOutermostCell)) return std::isnan(scaled) ? 0 : scaled < 0 ? -(1 << 30) : 1 << 30;
  return static_cast<std::int32_t>(std::floor(scaled));
}

}  // namespace

void NeighbourGrid::reset(float radius, std::size_t count) {
  // Cells twice the radius across: a search reaches into two of them along each axis, eight in
  // all (fewer lookups than the 27 of cells one radius across, for a few more points to judge).
  reach_ = std::isfinite(radius) ? std::fabs(radius) * 1.001f + 1e-6f : 0.0f;
  inverseSize_ = std::isfinite(radius) ? 1.0f / std::max(2.0f * reach_, 1e-3f) : 0.0f;
  // Twice as many buckets as points keeps the lists short.
  const std::size_t buckets = std::bit_ceil(std::max<std::size_t>(count * 2, 16));
  heads_.assign(buckets, -1);
  entries_.assign(count, Entry{});
}

NeighbourGrid::Cell NeighbourGrid::cellOf(const Vec3& p) const {
  if (inverseSize_ == 0.0f) return {};
  return {cellCoordinate(p.x * inverseSize_), cellCoordinate(p.y * inverseSize_), cellCoordinate(p.z * inverseSize_)};
}

void NeighbourGrid::unlink(std::size_t point) {
  Entry& e = entries_[point];
  if (e.previous >= 0) {
    entries_[static_cast<std::size_t>(e.previous)].next = e.next;
  } else {
    heads_[bucketOf(e.cell)] = e.next;
  }
  if (e.next >= 0) entries_[static_cast<std::size_t>(e.next)].previous = e.previous;
}

void NeighbourGrid::place(std::size_t point, const Vec3& position, bool counted) {
  Entry& e = entries_[point];
  e.position = position;
  e.counted = counted;
  const Cell cell = cellOf(position);
  if (e.filed && e.cell == cell) return;
  if (e.filed) unlink(point);
  e.cell = cell;
  e.filed = true;
  int& head = heads_[bucketOf(cell)];
  e.previous = -1;
  e.next = head;
  if (head >= 0) entries_[static_cast<std::size_t>(head)].previous = static_cast<int>(point);
  head = static_cast<int>(point);
}

}  // namespace fernway
