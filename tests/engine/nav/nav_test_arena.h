#pragma once
// The small arena the navigation tests walk in: a 20 x 20 ground slab (top at y = 0), a
// wall from the west edge to x = 4 along z = 0 so paths between the halves must go round
// its east end, and optionally a sealed room whose floor nothing outside can reach.
#include <algorithm>
#include <cmath>

#include "engine/core/math.h"
#include "engine/nav/nav_mesh_builder.h"
#include "support/flat_geometry.h"

namespace navtest {

using engine::Vec3;

struct Rect {
  float minX, maxX, minZ, maxZ;
  bool contains(const Vec3& p, float margin = 0.0f) const {
    return p.x > minX - margin && p.x < maxX + margin && p.z > minZ - margin && p.z < maxZ + margin;
  }
};

inline constexpr Rect kWall{-10.0f, 4.0f, -0.2f, 0.2f};
inline constexpr Vec3 kRoomCentre{6.0f, 0.0f, 6.0f};
inline constexpr float kRoomInner = 1.5f;  // half width of the room's floor
inline constexpr float kRoomWall = 0.3f;   // wall thickness
inline constexpr float kAgentRadius = 0.4f;

inline void addGround(engine::NavMeshBuilder& b, float halfSize = 10.0f, float top = 0.0f) {
  b.addBox(Vec3(0.0f, top - 0.25f, 0.0f), Vec3(halfSize, 0.25f, halfSize), engine::Quat(1, 0, 0, 0), true);
}

inline void addWallArena(engine::NavMeshBuilder& b, bool withRoom = false) {
  addGround(b);
  const Vec3 wallCentre((kWall.minX + kWall.maxX) * 0.5f, 1.0f, 0.0f);
  const Vec3 wallHalf((kWall.maxX - kWall.minX) * 0.5f, 1.0f, (kWall.maxZ - kWall.minZ) * 0.5f);
  b.addBox(wallCentre, wallHalf);
  if (withRoom) {
    const float o = kRoomInner + kRoomWall * 0.5f;  // wall centre line
    const float len = kRoomInner + kRoomWall;       // half length, closing the corners
    const Vec3 c = kRoomCentre;
    b.addBox(c + Vec3(o, 1.0f, 0.0f), Vec3(kRoomWall * 0.5f, 1.0f, len));
    b.addBox(c + Vec3(-o, 1.0f, 0.0f), Vec3(kRoomWall * 0.5f, 1.0f, len));
    b.addBox(c + Vec3(0.0f, 1.0f, o), Vec3(len, 1.0f, kRoomWall * 0.5f));
    b.addBox(c + Vec3(0.0f, 1.0f, -o), Vec3(len, 1.0f, kRoomWall * 0.5f));
  }
}

inline bool insideRoom(const Vec3& p) {
  return std::abs(p.x - kRoomCentre.x) < kRoomInner + kRoomWall &&
         std::abs(p.z - kRoomCentre.z) < kRoomInner + kRoomWall;
}

// Whether the segment a-b passes through the rectangle, seen from above.
inline bool segmentCrosses(const Vec3& a, const Vec3& b, const Rect& r) {
  return testing_support::segmentCrossesRect(a, b, r);
}

// Distance seen from above from p to the rectangle (0 inside).
inline float distanceToRect(const Vec3& p, const Rect& r) {
  const float dx = std::max({r.minX - p.x, 0.0f, p.x - r.maxX});
  const float dz = std::max({r.minZ - p.z, 0.0f, p.z - r.maxZ});
  return std::hypot(dx, dz);
}

// Closest approach of the segment a-b to the rectangle, seen from above (sampled finely).
inline float segmentDistanceToRect(const Vec3& a, const Vec3& b, const Rect& r) {
  if (segmentCrosses(a, b, r)) return 0.0f;
  float best = distanceToRect(a, r);
  constexpr int kSamples = 200;
  for (int i = 1; i <= kSamples; ++i) best = std::min(best, distanceToRect(a + (b - a) * (float(i) / kSamples), r));
  return best;
}

inline float flatDistance(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace navtest
