/*
 * Implements the agent's side of navigation: requests from game code become flags and values in a
 * shared State, and the Navigation system does the placing and moving. Enabling registers the
 * agent with that system and disabling removes it. setDestination and resetPath only record what
 * is wanted, while warp and setNextPosition call the system at once and then write the object's
 * transform. The getters read the same State, so they report what was last stored there.
 */
#include "engine/nav/nav_mesh_agent.h"

#include <cmath>
#include <limits>

#include "engine/core/log.h"
#include "engine/nav/nav_internal.h"
#include "engine/nav/navigation.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"

namespace engine {

ROTLINE_BEHAVIOUR(NavMeshAgent) {
  t.field("speed", &NavMeshAgent::speed).range(0, 1000);
  t.field("angularSpeed", &NavMeshAgent::angularSpeed).range(0, 100000);
  t.field("acceleration", &NavMeshAgent::acceleration).range(0, 10000);
  t.field("stoppingDistance", &NavMeshAgent::stoppingDistance).range(0, 1000);
  t.field("radius", &NavMeshAgent::radius).range(0, 10);
  t.field("height", &NavMeshAgent::height).range(0, 20);
  t.field("baseOffset", &NavMeshAgent::baseOffset).range(-100, 100);
  t.field("updatePosition", &NavMeshAgent::updatePosition);
  t.field("updateRotation", &NavMeshAgent::updateRotation);
  t.field("autoBraking", &NavMeshAgent::autoBraking);
  t.field("avoidOthers", &NavMeshAgent::avoidOthers);
  t.field("isStopped", &NavMeshAgent::isStopped);
  t.method("setDestination", &NavMeshAgent::setDestination);
  t.method("resetPath", &NavMeshAgent::resetPath);
  t.method("warp", &NavMeshAgent::warp);
}

namespace {
bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

NavMeshAgent::NavMeshAgent() : state_(std::make_unique<State>()) {}
NavMeshAgent::~NavMeshAgent() = default;

void NavMeshAgent::onEnable() { world().system<Navigation>().addAgent(*this); }

// findSystem may return null, in which case there is no list to leave.
void NavMeshAgent::onDisable() {
  if (Navigation* nav = world().findSystem<Navigation>()) nav->removeAgent(*this);
}

bool NavMeshAgent::setDestination(const Vec3& target) {
  if (!finite(target)) {
    log::warn("nav", "agent \"" + gameObject().name() + "\": destination is not a finite point; ignored");
    return false;
  }
  State& s = *state_;
  // With no path to keep following, a search is requested and pathPending goes up. With one, only
  // destinationMoved is set, so the old path and its remaining distance stay readable meanwhile.
  const bool fresh = !s.hasDestination || !s.hasPath;
  s.destination = target;
  s.hasDestination = true;
  if (fresh) {
    s.needSearch = true;
    s.pathPending = true;
  } else {
    s.destinationMoved = true;
  }
  return true;
}

const Vec3& NavMeshAgent::destination() const { return state_->destination; }
bool NavMeshAgent::hasDestination() const { return state_->hasDestination; }

// velocity is left alone, which lets the agent brake from its current speed instead of stopping
// dead.
void NavMeshAgent::resetPath() {
  State& s = *state_;
  s.hasDestination = false;
  s.destinationMoved = false;
  s.needSearch = false;
  s.pathPending = false;
  s.hasPath = false;
  s.status = NavPathStatus::Invalid;
  s.corners.clear();
  s.cornersReachEnd = false;
  s.remaining = 0.0f;
  s.desiredVelocity = Vec3(0.0f);
  s.steeringTarget = s.position;
  // The corridor shrinks to the polygon under the agent. An agent that was never placed has no
  // such polygon.
  if (s.placed) s.corridor.reset(s.corridor.getFirstPoly(), fp(s.position));
}

bool NavMeshAgent::warp(const Vec3& position) {
  if (!finite(position)) return false;
  Navigation& nav = world().system<Navigation>();
  if (!nav.mesh() || !nav.place(*this, position)) return false;
  State& s = *state_;
  if (updatePosition) {
    gameObject().setPosition(s.position + Vec3(0.0f, baseOffset, 0.0f));
    // lastWritten holds the mesh position without baseOffset, although the object itself is set
    // higher by that offset.
    s.lastWritten = s.position;
    s.written = true;
    s.forceWrite = false;
  }
  return true;
}

bool NavMeshAgent::hasPath() const { return state_->hasPath; }
bool NavMeshAgent::pathPending() const { return state_->pathPending; }
NavPathStatus NavMeshAgent::pathStatus() const { return state_->status; }

float NavMeshAgent::remainingDistance() const {
  const State& s = *state_;
  if (!s.hasDestination) return 0.0f;
  // Infinity needs both conditions: a new search that runs while an old path exists still reports
  // the old path's distance.
  if (s.pathPending && !s.hasPath) return std::numeric_limits<float>::infinity();
  return s.remaining;
}

Vec3 NavMeshAgent::velocity() const { return state_->velocity; }
Vec3 NavMeshAgent::desiredVelocity() const { return state_->desiredVelocity; }

Vec3 NavMeshAgent::steeringTarget() const {
  const State& s = *state_;
  return s.hasPath ? s.steeringTarget : nextPosition();
}

Vec3 NavMeshAgent::nextPosition() const {
  const State& s = *state_;
  if (!s.placed) return gameObject().position();
  return s.position + Vec3(0.0f, baseOffset, 0.0f);
}

void NavMeshAgent::setNextPosition(const Vec3& p) {
  State& s = *state_;
  Navigation* nav = world().findSystem<Navigation>();
  // The version check skips agents whose placement belongs to an earlier mesh, because polygon
  // references mean nothing on another one.
  if (!finite(p) || !s.placed || !nav || !nav->mesh() || s.meshVersion != nav->meshVersion()) return;
  // p is a pivot position, so the offset comes off first: with baseOffset 1, a p.y of 3 is
  // simulated at 2, and the object is written 1 above the result.
  nav->moveSimulated(*this, p - Vec3(0.0f, baseOffset, 0.0f));
  if (updatePosition) {
    gameObject().setPosition(s.position + Vec3(0.0f, baseOffset, 0.0f));
    s.lastWritten = s.position;
    s.written = true;
  }
}

bool NavMeshAgent::isOnNavMesh() const { return state_->placed; }
const std::vector<Vec3>& NavMeshAgent::pathCorners() const { return state_->corners; }

}  // namespace engine
