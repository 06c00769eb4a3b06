#pragma once
// The navigation of one world: its current mesh (built from the loaded environment; a new
// build replaces it), queries on it, and the stepping of every navigation agent.
//
// Agents step in the animation phase, after the animation system (lower order) has applied
// root motion: whatever moved an agent's object this frame is clamped to the mesh here.
// The debug view (mesh outlines, agent paths) is emitted at the end of the frame.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/math.h"
#include "engine/nav/nav_mesh.h"
#include "engine/scene/object.h"
#include "engine/scene/system.h"

namespace engine {

class World;
class NavMeshAgent;
class NavMeshBuilder;

class Navigation final : public System {
 public:
  static constexpr int kOrder = 1000;

  // How often agents pay for a full path search. Between searches a corridor follows a
  // moving destination cheaply; a search happens when the destination has drifted more
  // than replanDistance from the one last searched for, at most every replanInterval per
  // agent, and no more than maxSearchesPerFrame in a frame (the rest wait a frame).
  struct Tuning {
    float replanInterval = 0.25f;
    float replanDistance = 1.0f;
    int maxSearchesPerFrame = 32;
  };

  struct FrameStats {
    int agents = 0;
    int searches = 0;
    int waiting = 0;  // agents whose search was put off by the frame's budget
  };

  explicit Navigation(World& world);
  ~Navigation() override;
  int order() const override { return kOrder; }

  // --- the mesh ---
  const NavMesh* mesh() const { return mesh_.get(); }
  // Bumped by every change of mesh; agents re-seat themselves when it moves.
  std::uint32_t meshVersion() const { return meshVersion_; }
  // Builds from the builder and makes the result current, remembering who asked. On failure
  // the old mesh is dropped too (it belongs to another environment) and false comes back.
  bool build(const NavMeshBuilder& builder, ObjectId owner = {});
  void setMesh(std::unique_ptr<NavMesh> mesh, ObjectId owner = {});
  void clearMesh();
  // Clears only when the current mesh was built for owner (an environment going away).
  void clearMeshOf(ObjectId owner);
  ObjectId meshOwner() const { return meshOwner_; }

  // --- queries on the current mesh; without one nothing is found ---
  NavPath findPath(const Vec3& start, const Vec3& goal, const Vec3& extents = NavMesh::kDefaultExtents) const;
  std::optional<Vec3> nearestPoint(const Vec3& p, const Vec3& extents = NavMesh::kDefaultExtents) const;
  NavRaycastHit raycast(const Vec3& start, const Vec3& end) const;
  Vec3 moveAlongSurface(const Vec3& from, const Vec3& to) const;

  // --- agents ---
  Tuning& tuning() { return tuning_; }
  const std::vector<NavMeshAgent*>& agents() const { return agents_; }
  const FrameStats& lastFrame() const { return lastFrame_; }
  // Steps every agent by dt (the frame's game time); the world calls it.
  void animate(float dt) override;
  void endFrame() override;

 private:
  friend class NavMeshAgent;
  void addAgent(NavMeshAgent& agent);
  void removeAgent(NavMeshAgent& agent);
  void meshChanged();
  // Seats an agent on the mesh at p; false when no mesh is near.
  bool place(NavMeshAgent& agent, const Vec3& p);
  void plan(NavMeshAgent& agent);
  void steer(NavMeshAgent& agent, float dt);
  void separate();
  void move(NavMeshAgent& agent, float dt);
  void moveSimulated(NavMeshAgent& agent, const Vec3& target);
  void drawDebug() const;

  World& world_;
  std::unique_ptr<NavMesh> mesh_;
  ObjectId meshOwner_;
  std::uint32_t meshVersion_ = 0;
  std::vector<NavMeshAgent*> agents_;
  Tuning tuning_;
  FrameStats lastFrame_;
  int searchesThisFrame_ = 0;
  // Spatial hash for keeping agents apart, rebuilt every step.
  std::vector<int> bucketHead_;
  std::vector<int> bucketNext_;
};

}  // namespace engine
