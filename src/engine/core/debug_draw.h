#pragma once
// Debug lines that any layer can emit (colliders, navmesh, paths) and the renderer draws
// on top when debug drawing is on. Nothing is kept while it is off.
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct DebugLine {
  Vec3 from, to;
  Color color;
};

namespace debug_draw {
void setEnabled(bool on);
bool enabled();
void line(const Vec3& from, const Vec3& to, const Color& color);
// An oriented box: centre, half extents, rotation.
void box(const Vec3& centre, const Vec3& halfExtents, const Quat& rotation, const Color& color);
void sphere(const Vec3& centre, float radius, const Color& color);
const std::vector<DebugLine>& lines();
void clear();
}  // namespace debug_draw

}  // namespace engine
