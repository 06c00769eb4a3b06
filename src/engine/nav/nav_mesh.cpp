/*
 * Answers path, nearest point, ray, surface move and height queries on a Detour navigation mesh,
 * and checks the settings for building one. Each query first snaps its start to a polygon through
 * Impl::nearest(), and a reference of 0 there ends it with that method's own failure result. The
 * const methods still write to the one shared query object, so they must not run at the same time.
 */
#include "engine/nav/nav_mesh.h"

#include <DetourCommon.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/nav/nav_internal.h"

namespace engine {

namespace {
bool finite(float v) { return std::isfinite(v); }
bool finite(const Vec3& v) { return finite(v.x) && finite(v.y) && finite(v.z); }
float horizontalLength(const Vec3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }
}  // namespace

// Returns the first fault found, or an empty string when the settings can be used.
std::string NavBuildSettings::validate() const {
  auto bad = [](const char* name, float v, const char* want) {
    return std::string(name) + " is " + std::to_string(v) + ", expected " + want;
  };
  // This comes first because NaN compares false with everything and would slip through each range
  // test below.
  for (float v : {agentRadius, agentHeight, maxClimb, maxSlope, cellSize, cellHeight, minRegionArea, maxEdgeLength})
    if (!finite(v)) return "a navigation build setting is not a finite number";
  if (agentRadius < 0.0f || agentRadius > 10.0f) return bad("agentRadius", agentRadius, "0 to 10");
  if (agentHeight <= 0.0f || agentHeight > 20.0f) return bad("agentHeight", agentHeight, "above 0, at most 20");
  // The upper limit is another setting, which the line above has already checked.
  if (maxClimb < 0.0f || maxClimb > agentHeight) return bad("maxClimb", maxClimb, "0 to agentHeight");
  if (maxSlope < 0.0f || maxSlope >= 90.0f) return bad("maxSlope", maxSlope, "0 to below 90 degrees");
  if (cellSize < 0.02f || cellSize > 5.0f) return bad("cellSize", cellSize, "0.02 to 5");
  if (cellHeight < 0.01f || cellHeight > 5.0f) return bad("cellHeight", cellHeight, "0.01 to 5");
  if (minRegionArea < 0.0f) return bad("minRegionArea", minRegionArea, "0 or more");
  if (maxEdgeLength < 0.0f) return bad("maxEdgeLength", maxEdgeLength, "0 or more");
  return {};
}

// Starting at 1 gives zero for a path of no corners or one, without subtracting from an unsigned
// size.
float NavPath::length() const {
  float sum = 0.0f;
  for (std::size_t i = 1; i < corners.size(); ++i) sum += glm::length(corners[i] - corners[i - 1]);
  return sum;
}

// ---- Impl ----

NavMesh::Impl::~Impl() {
  // The query points into the mesh, so it goes first. Both calls accept null, which lets a partly
  // filled Impl be destroyed.
  dtFreeNavMeshQuery(query);
  dtFreeNavMesh(mesh);
}

// Returns 0 for input that is not finite, a failed search or an empty search box, and leaves
// onMesh untouched in those cases, so callers must test the result before using the point.
dtPolyRef NavMesh::Impl::nearest(const Vec3& p, const Vec3& extents, Vec3& onMesh) const {
  if (!finite(p) || !finite(extents)) return 0;
  dtPolyRef ref = 0;
  float pt[3];
  if (dtStatusFailed(query->findNearestPoly(fp(p), fp(extents), &filter, &ref, pt))) return 0;
  // Detour can succeed without finding a polygon, and pt is then not set.
  if (ref) onMesh = toVec3(pt);
  return ref;
}

// Fills edges with pairs of points, border segments first and shared ones after them, so
// borderSegments alone tells a drawer where the border ends.
void NavMesh::Impl::collectEdges() {
  edges.clear();
  std::vector<Vec3> inner;
  const dtNavMesh& nav = *mesh;
  for (int t = 0; t < nav.getMaxTiles(); ++t) {
    const dtMeshTile* tile = nav.getTile(t);
    // Unused tile slots have no header.
    if (!tile || !tile->header) continue;
    for (int i = 0; i < tile->header->polyCount; ++i) {
      const dtPoly& poly = tile->polys[i];
      if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
      for (int j = 0; j < poly.vertCount; ++j) {
        const Vec3 a = toVec3(&tile->verts[poly.verts[j] * 3]);
        const Vec3 b = toVec3(&tile->verts[poly.verts[(j + 1) % poly.vertCount] * 3]);
        // Detour stores 0 for a border and otherwise the neighbour's index plus one. If polygons 3
        // and 5 share an edge, polygon 3 holds 6 and lists it (5 > 3), while polygon 5 holds 4 and
        // skips it. Links to other tiles are not listed.
        const unsigned short nei = poly.neis[j];
        if (nei == 0) {
          edges.push_back(a);
          edges.push_back(b);
        } else if (!(nei & DT_EXT_LINK) && static_cast<int>(nei) - 1 > i) {
          // Shared edges are listed once, by the lower-numbered polygon.
          inner.push_back(a);
          inner.push_back(b);
        }
      }
    }
  }
  // Two points make a segment, and the count must be taken before the inner edges are appended.
  borderSegments = static_cast<int>(edges.size() / 2);
  edges.insert(edges.end(), inner.begin(), inner.end());
}

// ---- NavMesh ----

NavMesh::NavMesh(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
NavMesh::~NavMesh() = default;

const NavBuildSettings& NavMesh::settings() const { return impl_->settings; }
const NavBuildStats& NavMesh::stats() const { return impl_->stats; }
Vec3 NavMesh::boundsMin() const { return impl_->bmin; }
Vec3 NavMesh::boundsMax() const { return impl_->bmax; }
int NavMesh::polygonCount() const { return impl_->polygons; }
const std::vector<Vec3>& NavMesh::edgeSegments() const { return impl_->edges; }
int NavMesh::borderSegmentCount() const { return impl_->borderSegments; }

// Finds a corridor of polygons first, then pulls it tight into corners. If either end has no
// polygon nearby, the result is a default NavPath.
NavPath NavMesh::findPath(const Vec3& start, const Vec3& goal, const Vec3& extents) const {
  NavPath out;
  Vec3 s, g;
  const dtPolyRef startRef = impl_->nearest(start, extents, s);
  const dtPolyRef goalRef = impl_->nearest(goal, extents, g);
  if (!startRef || !goalRef) return out;

  dtPolyRef polys[kMaxPathPolys];
  int count = 0;
  const dtStatus st =
      impl_->query->findPath(startRef, goalRef, fp(s), fp(g), &impl_->filter, polys, &count, kMaxPathPolys);
  if (dtStatusFailed(st) || count == 0) return out;
  // The second test also catches a corridor cut off at kMaxPathPolys, which stops short of the
  // goal's polygon.
  const bool partial = dtStatusDetail(st, DT_PARTIAL_RESULT) || polys[count - 1] != goalRef;
  if (partial) {
    // The goal moves to the nearest point of the last polygon reached, so the corners end inside
    // the corridor. It starts as g in case the call fails.
    Vec3 closest = g;
    impl_->query->closestPointOnPoly(polys[count - 1], fp(g), fp(closest), nullptr);
    g = closest;
  }

  float straight[kMaxStraightPath * 3];
  int straightCount = 0;
  impl_->query->findStraightPath(fp(s), fp(g), polys, count, straight, nullptr, nullptr, &straightCount,
                                 kMaxStraightPath);
  out.corners.reserve(static_cast<std::size_t>(straightCount));
  for (int i = 0; i < straightCount; ++i) out.corners.push_back(toVec3(&straight[i * 3]));
  if (out.corners.empty()) return out;
  out.status = partial ? NavPathStatus::Partial : NavPathStatus::Complete;
  return out;
}

std::optional<Vec3> NavMesh::nearestPoint(const Vec3& p, const Vec3& extents) const {
  Vec3 onMesh;
  if (!impl_->nearest(p, extents, onMesh)) return std::nullopt;
  return onMesh;
}

NavRaycastHit NavMesh::raycast(const Vec3& start, const Vec3& end) const {
  NavRaycastHit out;
  Vec3 s;
  const dtPolyRef ref = impl_->nearest(start, kDefaultExtents, s);
  // A start off the mesh or an end that is not finite gives valid = false and the start point
  // unchanged.
  if (!ref || !finite(end)) {
    out.valid = false;
    out.position = start;
    return out;
  }
  float t = 0.0f;
  Vec3 normal(0.0f);
  dtPolyRef visited[kMaxPathPolys];
  int visitedCount = 0;
  impl_->query->raycast(ref, fp(s), fp(end), &impl_->filter, &t, fp(normal), visited, &visitedCount, kMaxPathPolys);
  // Measured from the snapped start, since t is a fraction of the ray that begins there.
  const Vec3 delta = end - s;
  // Detour reports FLT_MAX when no wall is met. Otherwise, for a level ray 10 long, t = 0.4 stops
  // it 4 from the start.
  if (t == FLT_MAX) {
    out.position = end;
    out.distance = horizontalLength(delta);
  } else {
    out.hit = true;
    out.position = s + delta * t;
    out.normal = normal;
    out.distance = horizontalLength(delta) * t;
  }
  // The ray runs in the plane; put the stop point back on the surface it crossed.
  if (visitedCount > 0) {
    // If the height lookup fails, the y interpolated along the ray stays.
    float h = out.position.y;
    if (dtStatusSucceed(impl_->query->getPolyHeight(visited[visitedCount - 1], fp(out.position), &h)))
      out.position.y = h;
  }
  return out;
}

Vec3 NavMesh::moveAlongSurface(const Vec3& from, const Vec3& to) const {
  Vec3 s;
  dtPolyRef ref = impl_->nearest(from, kDefaultExtents, s);
  if (!ref || !finite(to)) return from;
  // In short stretches along the line, each starting where the last one slid to.
  const float length = horizontalLength(to - s);
  // A move of 1.0 takes ceil(3.33) = 4 steps of 0.25. At least one step avoids dividing by zero
  // below, and at the cap of 1024 the steps grow longer than kMaxMoveStep.
  const int steps = std::clamp(static_cast<int>(std::ceil(length / kMaxMoveStep)), 1, 1024);
  Vec3 at = s;
  for (int i = 1; i <= steps; ++i) {
    // Targets stay on the original line, so after sliding along a wall the next step heads back
    // towards it.
    const Vec3 want = s + (to - s) * (static_cast<float>(i) / static_cast<float>(steps));
    Vec3 result = at;
    dtPolyRef visited[16];
    int visitedCount = 0;
    if (dtStatusFailed(impl_->query->moveAlongSurface(ref, fp(at), fp(want), &impl_->filter, fp(result), visited,
                                                      &visitedCount, 16)) ||
        visitedCount == 0)
      break;
    // The last polygon visited is the one the result lies in, and the next step must start from
    // it.
    ref = visited[visitedCount - 1];
    at = result;
  }
  // Detour's surface move does not project its result onto the surface, so the height is looked up
  // once at the end.
  float h = at.y;
  if (dtStatusSucceed(impl_->query->getPolyHeight(ref, fp(at), &h))) at.y = h;
  return at;
}

std::optional<float> NavMesh::heightAt(const Vec3& p) const {
  Vec3 onMesh;
  const dtPolyRef ref = impl_->nearest(p, kDefaultExtents, onMesh);
  if (!ref) return std::nullopt;
  float h = 0.0f;
  // The height is taken at p itself, not at the snapped point, so a p just beside the mesh finds a
  // polygon but still yields nothing.
  if (dtStatusFailed(impl_->query->getPolyHeight(ref, fp(p), &h))) return std::nullopt;
  return h;
}

}  // namespace engine
