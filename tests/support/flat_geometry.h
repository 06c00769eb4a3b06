#pragma once
// Plan-view geometry for tests that check nothing walks through a wall.
#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/math.h"

namespace testing_support {

// Whether the segment a-b passes through the rectangle (fields minX, maxX, minZ, maxZ), seen
// from above (slab clipping).
template <class R>
bool segmentCrossesRect(const engine::Vec3& a, const engine::Vec3& b, const R& r) {
  float t0 = 0.0f, t1 = 1.0f;
  const float d[2] = {b.x - a.x, b.z - a.z};
  const float p[2] = {a.x, a.z};
  const float lo[2] = {r.minX, r.minZ}, hi[2] = {r.maxX, r.maxZ};
  for (int axis = 0; axis < 2; ++axis) {
    if (std::abs(d[axis]) < 1e-9f) {
      if (p[axis] <= lo[axis] || p[axis] >= hi[axis]) return false;
      continue;
    }
    float ta = (lo[axis] - p[axis]) / d[axis], tb = (hi[axis] - p[axis]) / d[axis];
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 >= t1) return false;
  }
  return true;
}

}  // namespace testing_support
