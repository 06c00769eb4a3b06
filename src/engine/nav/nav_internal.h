#pragma once
// Private to the nav layer: the Detour objects behind NavMesh and NavMeshAgent. Nothing
// outside src/engine/nav includes this.
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>

#include <cstdint>
#include <vector>

#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_mesh_agent.h"

namespace engine {

inline const float* fp(const Vec3& v) { return &v.x; }
inline float* fp(Vec3& v) { return &v.x; }
inline Vec3 toVec3(const float* f) { return Vec3(f[0], f[1], f[2]); }

// Longest polygon corridor a query keeps; arenas need a few dozen at most.
constexpr int kMaxPathPolys = 256;
constexpr int kMaxStraightPath = 64;
// Nodes of the A* search pool: more than the polygon count of any arena we build.
constexpr int kQueryNodes = 4096;
// Polygons of the one walkable area kind carry this flag; the filter asks for it.
constexpr unsigned short kWalkFlag = 1;
// Longest stretch handed to one surface move. Detour's move searches the polygons around
// the move, so one long move could come out on the far side of a thin wall's end.
constexpr float kMaxMoveStep = 0.3f;
// Corners of the path an agent looks ahead at each frame.
constexpr int kMaxCorners = 6;

struct NavMesh::Impl {
  dtNavMesh* mesh = nullptr;
  // One query object serves every caller: Detour queries keep their search state in it, so
  // the mesh is used from the main thread only.
  dtNavMeshQuery* query = nullptr;
  dtQueryFilter filter;
  NavBuildSettings settings;
  NavBuildStats stats;
  Vec3 bmin{0.0f}, bmax{0.0f};
  int polygons = 0;
  std::vector<Vec3> edges;
  int borderSegments = 0;

  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl();

  // The polygon nearest to p within the half extents (0 when none) and the point on it.
  dtPolyRef nearest(const Vec3& p, const Vec3& extents, Vec3& onMesh) const;
  // Collects the outline segments drawn by the debug view.
  void collectEdges();
};

struct NavMeshAgent::State {
  // The agent's stretch of mesh: its position, the polygons to the target, and the target.
  dtPathCorridor corridor;
  bool placed = false;  // the corridor holds a position on the current mesh
  bool everPlaced = false;
  std::uint32_t meshVersion = 0;
  bool warnedOffMesh = false;

  bool hasDestination = false;
  Vec3 destination{0.0f};
  bool destinationMoved = false;  // since the last step
  bool needSearch = false;
  bool pathPending = false;
  bool hasPath = false;
  NavPathStatus status = NavPathStatus::Invalid;
  Vec3 searchedDestination{0.0f};
  double lastSearch = -1e30;

  Vec3 position{0.0f};  // on the mesh, without baseOffset
  Vec3 velocity{0.0f};
  Vec3 desiredVelocity{0.0f};
  Vec3 steeringTarget{0.0f};
  std::vector<Vec3> corners;
  bool cornersReachEnd = false;
  float remaining = 0.0f;

  // Per step: where an outside move (root motion) put the object, the push from neighbours.
  bool externalMove = false;
  Vec3 externalTarget{0.0f};
  Vec3 push{0.0f};
  Vec3 separation{0.0f};
  bool written = false;  // lastWritten holds what the agent last put on its object
  bool forceWrite = false;
  Vec3 lastWritten{0.0f};

  State() { corridor.init(kMaxPathPolys); }
};

}  // namespace engine
