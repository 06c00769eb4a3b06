#pragma once
// A navigation agent: give it a destination and it follows the mesh there, accelerating,
// turning toward its motion and braking at the end. With speed 0 it moves nothing itself
// but still plans and reports where it wants to go (desiredVelocity, steeringTarget), and
// keeps whatever else moves its object (animation root motion) on the walkable area.
//
// Agents are stepped by the Navigation system in the animation phase of the frame, after
// root motion has been applied, so a destination set in update is planned the same frame
// and pathPending reads false from the next frame on (a frame or two later when a crowd
// asks at once: searches per frame are budgeted).
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/nav/nav_mesh.h"
#include "engine/scene/behaviour.h"

namespace engine {

class Navigation;

class NavMeshAgent : public Behaviour {
 public:
  // --- data fields ---
  float speed = 3.5f;           // units per second; 0: something else moves the object
  float angularSpeed = 360.0f;  // degrees per second, turning toward the motion
  float acceleration = 8.0f;    // units per second squared; 0 or less: instant
  float stoppingDistance = 0.0f;
  float radius = 0.4f;  // for keeping agents apart
  float height = 1.8f;
  float baseOffset = 0.0f;  // object pivot height above the mesh
  bool updatePosition = true;
  bool updateRotation = true;
  bool autoBraking = true;
  // Pushes overlapping agents apart so a crowd chasing one point does not collapse into it.
  bool avoidOthers = true;
  // Stops moving along the path (braking at acceleration); the path is kept.
  bool isStopped = false;

  NavMeshAgent();
  ~NavMeshAgent() override;

  void onEnable() override;
  void onDisable() override;

  // Asks for a path to target. False (and nothing changes) for a non-finite target.
  bool setDestination(const Vec3& target);
  const Vec3& destination() const;
  bool hasDestination() const;
  // Drops the destination and the path; the agent brakes and stays where it is.
  void resetPath();
  // Moves the agent (and its object when updatePosition) to the mesh point nearest to
  // position at once, keeping the destination (the path is planned again). False when no
  // mesh is near the position.
  bool warp(const Vec3& position);

  // A path to the destination was found (it stays once the agent is there).
  bool hasPath() const;
  // True from a new destination until the frame its path has been searched.
  bool pathPending() const;
  NavPathStatus pathStatus() const;
  // Along the path to its end; 0 without a destination, infinity while the path is pending.
  float remainingDistance() const;
  Vec3 velocity() const;
  // Where steering wants to go at speed (braking included). With speed 0 it is the unit
  // heading, so animation-driven movers can steer by it; zero once arrived or stopped.
  Vec3 desiredVelocity() const;
  // The next corner of the path (the position itself without a path).
  Vec3 steeringTarget() const;
  // The agent's own position on the mesh (plus baseOffset): the object's position when
  // updatePosition is on, else where the simulation has it.
  Vec3 nextPosition() const;
  // Moves the simulated position along the surface toward p (for updatePosition off).
  void setNextPosition(const Vec3& p);
  bool isOnNavMesh() const;
  // The next few corners ahead, ending at the path's end when it is near enough to be known.
  const std::vector<Vec3>& pathCorners() const;

 private:
  friend class Navigation;
  struct State;
  std::unique_ptr<State> state_;
  int systemIndex_ = -1;
};

}  // namespace engine
