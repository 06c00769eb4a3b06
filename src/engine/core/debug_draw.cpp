/*
 * Breaks boxes and spheres into line segments and keeps them in one shared list until clear() or
 * setEnabled(false) empties it.
 */
#include "engine/core/debug_draw.h"

#include <cmath>

namespace engine::debug_draw {
namespace {
bool& on() {
  static bool b = false;
  return b;
}
std::vector<DebugLine>& store() {
  static std::vector<DebugLine> v;
  return v;
}
}  // namespace

void setEnabled(bool e) {
  on() = e;
  if (!e) store().clear();
}
bool enabled() { return on(); }

void line(const Vec3& a, const Vec3& b, const Color& c) {
  if (on()) store().push_back({a, b, c});
}

void box(const Vec3& centre, const Vec3& h, const Quat& r, const Color& c) {
  if (!on()) return;
  Vec3 p[8];
  // Bits 0, 1 and 2 of i pick the signs of x, y and z, so corner 5 (binary 101) is (+h.x, -h.y,
  // +h.z) before rotation.
  for (int i = 0; i < 8; ++i)
    p[i] = centre + r * Vec3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
  // The two corners of an edge differ in one index bit: four edges along x, then four along y,
  // then four along z.
  const int edges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                            {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  for (const auto& e : edges) line(p[e[0]], p[e[1]], c);
}

void sphere(const Vec3& centre, float radius, const Color& c) {
  if (!on()) return;
  // Three circles of 16 steps make 48 lines per sphere, each spanning 22.5 degrees.
  constexpr int kSegments = 16;
  for (int axis = 0; axis < 3; ++axis)
    for (int i = 0; i < kSegments; ++i) {
      const float a0 = 6.2831853f * static_cast<float>(i) / kSegments;
      const float a1 = 6.2831853f * static_cast<float>(i + 1) / kSegments;
      auto at = [&](float a) {
        const float s = std::sin(a) * radius, k = std::cos(a) * radius;
        return centre + (axis == 0 ? Vec3(0, s, k) : axis == 1 ? Vec3(s, 0, k) : Vec3(s, k, 0));
      };
      line(at(a0), at(a1), c);
    }
}

const std::vector<DebugLine>& lines() { return store(); }
void clear() { store().clear(); }

}  // namespace engine::debug_draw
