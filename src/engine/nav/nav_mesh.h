#pragma once
// A navigation mesh built from an environment's static geometry, and the queries the game
// asks of it: paths, the nearest walkable point, walkability rays and clamped moves.
// Detour stays behind the Impl so nothing above this layer sees its types.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

// What the mesh is built for: the walkable area is shrunk by the agent radius, ceilings
// lower than the height are cut out, steps up to maxClimb and slopes up to maxSlope are
// walked. Cell sizes set the voxel resolution (smaller is finer and slower).
struct NavBuildSettings {
  float agentRadius = 0.4f;
  float agentHeight = 1.8f;
  float maxClimb = 0.4f;
  float maxSlope = 45.0f;  // degrees
  float cellSize = 0.2f;
  float cellHeight = 0.1f;
  // Regions smaller than this (square units) are dropped: specks on props, gaps between crates.
  float minRegionArea = 2.0f;
  // Longest polygon edge along the border, in units; 0 leaves borders unsplit.
  float maxEdgeLength = 12.0f;

  // Empty when usable, else what is wrong.
  std::string validate() const;
};

enum class NavPathStatus {
  Complete,  // reaches the goal
  Partial,   // the goal cannot be reached; ends at the reachable point closest to it
  Invalid,   // start or goal is not near the mesh
};

struct NavPath {
  // Start, turning points, end. Empty when Invalid.
  std::vector<Vec3> corners;
  NavPathStatus status = NavPathStatus::Invalid;
  bool found() const { return status != NavPathStatus::Invalid; }
  bool partial() const { return status == NavPathStatus::Partial; }
  float length() const;
};

struct NavRaycastHit {
  bool hit = false;       // false: the straight line from start to end is walkable
  Vec3 position{0.0f};    // where the ray stopped (the end when nothing was hit)
  Vec3 normal{0.0f};      // the wall's normal (horizontal) when hit
  float distance = 0.0f;  // along the ray, horizontal
  bool valid = true;      // false when the start is not near the mesh
};

struct NavBuildStats {
  double milliseconds = 0.0;
  int polygons = 0;
  int vertices = 0;
  int inputTriangles = 0;
  int gridWidth = 0;
  int gridDepth = 0;
};

class NavMesh {
 public:
  // How far around a point the queries look for the mesh by default: half extents, so a
  // point up to 2 units off the edge or 4 units above (a jumping player) still snaps.
  static constexpr Vec3 kDefaultExtents{2.0f, 4.0f, 2.0f};

  ~NavMesh();
  NavMesh(const NavMesh&) = delete;
  NavMesh& operator=(const NavMesh&) = delete;

  const NavBuildSettings& settings() const;
  const NavBuildStats& stats() const;
  Vec3 boundsMin() const;
  Vec3 boundsMax() const;
  int polygonCount() const;

  // Corners of the shortest path from start to goal; both snap to the mesh within extents.
  NavPath findPath(const Vec3& start, const Vec3& goal, const Vec3& extents = kDefaultExtents) const;
  // The closest point on the mesh to p within the extents box, if any.
  std::optional<Vec3> nearestPoint(const Vec3& p, const Vec3& extents = kDefaultExtents) const;
  // Walks a straight line over the mesh from start toward end and stops at the first wall.
  NavRaycastHit raycast(const Vec3& start, const Vec3& end) const;
  // Moves from a point on the mesh toward `to`, sliding along walls; never leaves the mesh.
  // A start away from the mesh is snapped first; with no mesh near it, `from` comes back.
  Vec3 moveAlongSurface(const Vec3& from, const Vec3& to) const;
  // Height of the mesh at p's horizontal position, if p lies over the mesh.
  std::optional<float> heightAt(const Vec3& p) const;

  // Polygon outline segments (pairs of points), for debug drawing; border edges first.
  const std::vector<Vec3>& edgeSegments() const;
  int borderSegmentCount() const;

  struct Impl;  // the Detour objects; see nav_internal.h

 private:
  friend class NavMeshBuilder;
  friend class Navigation;
  Impl& impl() const { return *impl_; }
  explicit NavMesh(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
