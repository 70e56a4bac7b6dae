#pragma once

#include <cstdint>
#include <vector>

#include "platform/math/math.hpp"

namespace fernway {

// Numbered points filed in cubic cells of one size, so that those near a point are found without
// looking at all of them. Cells are hashed into buckets (no bound on the space covered); a point
// that moves is filed again only when it changes cells. Each entry keeps its point's position,
// so that a search reads the grid alone. Reset to the same count, it allocates nothing.
class NeighbourGrid {
 public:
  // Empties the grid for points 0 to count - 1, to be searched within `radius`. A radius that is
  // not finite puts every point in one cell.
  void reset(float radius, std::size_t count);
  // Files the point where it now is; one that is not `counted` is never visited.
  void place(std::size_t point, const Vec3& position, bool counted);

  // Calls visit(point) once for each counted point in the cells that the search radius around
  // `position` reaches into, whose squared distance from it is not above `distance2`.
  template <class Visit>
  void forEachWithin(const Vec3& position, float distance2, Visit visit) const {
    const Cell lo = cellOf(position - Vec3(reach_)), hi = cellOf(position + Vec3(reach_));
    for (Cell cell = lo; cell.x <= hi.x; ++cell.x) {
      for (cell.y = lo.y; cell.y <= hi.y; ++cell.y) {
        for (cell.z = lo.z; cell.z <= hi.z; ++cell.z) {
          for (int p = heads_[bucketOf(cell)]; p >= 0;) {
            const Entry& e = entries_[static_cast<std::size_t>(p)];
            if (e.counted && e.cell == cell) {
              const Vec3 offset = position - e.position;
              if (!(glm::dot(offset, offset) > distance2)) visit(static_cast<std::size_t>(p));
            }
            p = e.next;
          }
        }
      }
    }
  }

 private:
  struct Cell {
    std::int32_t x = 0, y = 0, z = 0;
    friend bool operator==(const Cell&, const Cell&) = default;
  };
  struct Entry {
    Vec3 position{0.0f};
    Cell cell;
    int next = -1, previous = -1;
    bool filed = false;
    bool counted = false;
  };

  Cell cellOf(const Vec3& position) const;
  std::size_t bucketOf(const Cell& cell) const {
    const auto hash = static_cast<std::uint32_t>(cell.x) * 73856093u ^ static_cast<std::uint32_t>(cell.y) * 19349663u ^
                      static_cast<std::uint32_t>(cell.z) * 83492791u;
    return hash & (heads_.size() - 1);
  }
  void unlink(std::size_t point);

  float inverseSize_ = 0.0f;    // of a cell's size; 0: one cell for all
  float reach_ = 0.0f;          // the search radius with room for rounding
  std::vector<int> heads_{-1};  // per bucket: the first point, or -1
  std::vector<Entry> entries_;  // per point
};

}  // namespace fernway
