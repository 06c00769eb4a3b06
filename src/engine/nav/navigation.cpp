/*
 * Holds the world's current navigation mesh and walks the registered agents over it. Each
 * animate() seats agents and takes in outside moves, searches or adjusts their paths, works out
 * crowding, turns paths into velocities and finally moves the objects. The passes talk through
 * each agent's State, so their order matters: steer() reads the separation that separate() writes,
 * and move() uses up the velocity and push. Changing the mesh unseats the agents, because their
 * corridors hold polygon references into the old one.
 */
#include "engine/nav/navigation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "engine/core/debug_draw.h"
#include "engine/core/log.h"
#include "engine/nav/nav_internal.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_builder.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"

namespace engine {

namespace {

constexpr const char* kTag = "nav";
// An outside move longer than this in one frame is a teleport (a respawn, a warp by hand),
// not motion: the agent is seated afresh instead of walked there along the surface.
constexpr float kTeleportDistance = 3.0f;
// Closer than this to the end counts as there, whatever the stopping distance.
constexpr float kArriveEpsilon = 0.01f;
// Below this horizontal speed an agent does not turn toward its motion.
constexpr float kTurnMinSpeed = 0.05f;
// Buckets of the separation pass's spatial hash; a power of two.
constexpr int kBuckets = 1024;
// How hard crowding bends steering, in speeds per unit of summed neighbour weight.
constexpr float kSeparationWeight = 1.5f;

float horizontalLength(const Vec3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }
float horizontalDistance(const Vec3& a, const Vec3& b) { return horizontalLength(a - b); }
// Keeps the direction and cuts only the length: (3, 0, 4) with maxLen 2.5 becomes (1.5, 0, 2).
Vec3 clampLength(const Vec3& v, float maxLen) {
  const float len = glm::length(v);
  return len > maxLen && len > 0.0f ? v * (maxLen / len) : v;
}
bool finite(float v) { return std::isfinite(v); }
// Data fields come from files and from code; non-finite or negative ones read as 0.
float sane(float v) { return finite(v) ? std::max(0.0f, v) : 0.0f; }

// Negative cells wrap to large unsigned values, and the mask works only because kBuckets is a
// power of two. Cell (1, 0) lands in bucket 93. Different cells may share a bucket, so whoever
// walks one must still check distances.
std::uint32_t bucketOf(int x, int z) {
  const auto h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(z) * 19349663u;
  return h & (kBuckets - 1);
}

}  // namespace

Navigation::Navigation(World& world) : world_(world) {}

Navigation::~Navigation() {
  // Agents outliving the system (world teardown order) must not reach back into it.
  for (NavMeshAgent* a : agents_) a->systemIndex_ = -1;
}

// ---- mesh ----

bool Navigation::build(const NavMeshBuilder& builder, ObjectId owner) {
  std::string error;
  std::unique_ptr<NavMesh> built = builder.build(&error);
  if (!built) {
    clearMesh();
    return false;
  }
  const NavBuildStats& st = built->stats();
  // Adding 0.5 before the cast rounds to the nearest millisecond: 12.6 is logged as 13.
  log::info(kTag, "navigation mesh: " + std::to_string(st.polygons) + " polygons from " +
                      std::to_string(st.inputTriangles) + " triangles in " +
                      std::to_string(static_cast<int>(st.milliseconds + 0.5)) + " ms");
  setMesh(std::move(built), owner);
  return true;
}

void Navigation::setMesh(std::unique_ptr<NavMesh> mesh, ObjectId owner) {
  mesh_ = std::move(mesh);
  meshOwner_ = mesh_ ? owner : ObjectId{};
  meshChanged();
}

void Navigation::clearMesh() {
  // With no mesh to drop, the version stays put and the agents are left undisturbed.
  if (!mesh_) return;
  mesh_.reset();
  meshOwner_ = {};
  meshChanged();
}

void Navigation::clearMeshOf(ObjectId owner) {
  if (mesh_ && meshOwner_ == owner) clearMesh();
}

void Navigation::meshChanged() {
  ++meshVersion_;
  // Polygon references of the old mesh mean nothing now; every agent seats itself again.
  for (NavMeshAgent* a : agents_) {
    // A destination outlives the mesh it was set on. Only the path is thrown away, and a fresh
    // search is queued for when the agent is seated again.
    NavMeshAgent::State& s = *a->state_;
    s.placed = false;
    s.hasPath = false;
    s.corners.clear();
    if (s.hasDestination) {
      s.needSearch = true;
      s.pathPending = true;
    }
  }
}

// ---- queries ----

NavPath Navigation::findPath(const Vec3& start, const Vec3& goal, const Vec3& extents) const {
  return mesh_ ? mesh_->findPath(start, goal, extents) : NavPath{};
}

std::optional<Vec3> Navigation::nearestPoint(const Vec3& p, const Vec3& extents) const {
  return mesh_ ? mesh_->nearestPoint(p, extents) : std::nullopt;
}

NavRaycastHit Navigation::raycast(const Vec3& start, const Vec3& end) const {
  if (mesh_) return mesh_->raycast(start, end);
  NavRaycastHit none;
  none.valid = false;
  none.position = start;
  return none;
}

Vec3 Navigation::moveAlongSurface(const Vec3& from, const Vec3& to) const {
  return mesh_ ? mesh_->moveAlongSurface(from, to) : from;
}

// ---- agents ----

void Navigation::addAgent(NavMeshAgent& agent) {
  // systemIndex_ is the agent's slot in agents_, with -1 for not registered, so adding an agent
  // twice does nothing.
  if (agent.systemIndex_ >= 0) return;
  agent.systemIndex_ = static_cast<int>(agents_.size());
  agents_.push_back(&agent);
  // Wherever it was while disabled, it seats itself again on its next step.
  agent.state_->placed = false;
}

void Navigation::removeAgent(NavMeshAgent& agent) {
  const int i = agent.systemIndex_;
  // The slot must really hold this agent, otherwise a stale index would remove a different one.
  if (i < 0 || i >= static_cast<int>(agents_.size()) || agents_[static_cast<std::size_t>(i)] != &agent) return;
  // The last agent fills the gap, so removal costs the same for any slot but does not keep the
  // order. When the agent is itself the last, these lines write its own index back, which is why
  // -1 is set only after the pop.
  agents_[static_cast<std::size_t>(i)] = agents_.back();
  agents_[static_cast<std::size_t>(i)]->systemIndex_ = i;
  agents_.pop_back();
  agent.systemIndex_ = -1;
}

bool Navigation::place(NavMeshAgent& agent, const Vec3& p) {
  NavMeshAgent::State& s = *agent.state_;
  s.meshVersion = meshVersion_;
  Vec3 onMesh;
  const dtPolyRef ref = mesh_ ? mesh_->impl().nearest(p, NavMesh::kDefaultExtents, onMesh) : 0;
  // A zero reference means no polygon was found near p. The agent stays unplaced, so animate()
  // tries again each frame, while warnedOffMesh holds back repeated warnings until a seat is
  // found.
  if (!ref) {
    if (!s.warnedOffMesh && mesh_) {
      char buf[200];
      std::snprintf(buf, sizeof buf, "agent \"%s\" at (%.2f, %.2f, %.2f) is not near the navigation mesh; it waits",
                    agent.gameObject().name().c_str(), p.x, p.y, p.z);
      log::warn(kTag, buf);
    }
    s.warnedOffMesh = true;
    s.placed = false;
    return false;
  }
  s.warnedOffMesh = false;
  // The corridor shrinks to the single polygon under the agent. Any earlier path started somewhere
  // else, so a remaining destination has to be searched for again.
  s.corridor.reset(ref, fp(onMesh));
  s.placed = true;
  s.everPlaced = true;
  s.position = onMesh;
  s.velocity = Vec3(0.0f);
  s.hasPath = false;
  s.corners.clear();
  // Makes move() write the seated position to the object even if the difference is below its
  // threshold.
  s.forceWrite = true;
  s.externalMove = false;
  if (s.hasDestination) {
    s.needSearch = true;
    s.pathPending = true;
  }
  return true;
}

void Navigation::plan(NavMeshAgent& agent) {
  NavMeshAgent::State& s = *agent.state_;
  NavMesh::Impl& m = mesh_->impl();
  ++searchesThisFrame_;
  // The flags, time and destination are recorded before the outcome is known. A goal that cannot
  // be reached is therefore not searched for again every frame, only once animate() sees enough
  // drift or the agent is seated anew.
  s.needSearch = false;
  s.pathPending = false;
  s.lastSearch = world_.time().time;
  s.searchedDestination = s.destination;

  const dtPolyRef startRef = s.corridor.getFirstPoly();
  Vec3 goal;
  const dtPolyRef goalRef = m.nearest(s.destination, NavMesh::kDefaultExtents, goal);
  dtPolyRef polys[kMaxPathPolys];
  int count = 0;
  dtStatus st = DT_FAILURE;
  if (goalRef)
    st = m.query->findPath(startRef, goalRef, s.corridor.getPos(), fp(goal), &m.filter, polys, &count, kMaxPathPolys);
  if (!goalRef || dtStatusFailed(st) || count == 0) {
    s.status = NavPathStatus::Invalid;
    s.hasPath = false;
    s.corners.clear();
    s.corridor.reset(startRef, fp(s.position));
    return;
  }
  // A path that ends on another polygon than the goal's is partial, whatever the status says. The
  // agent then heads for the point of the last polygon closest to the goal.
  const bool partial = dtStatusDetail(st, DT_PARTIAL_RESULT) || polys[count - 1] != goalRef;
  Vec3 target = goal;
  if (partial) m.query->closestPointOnPoly(polys[count - 1], fp(goal), fp(target), nullptr);
  s.corridor.setCorridor(fp(target), polys, count);
  s.status = partial ? NavPathStatus::Partial : NavPathStatus::Complete;
  s.hasPath = true;
}

void Navigation::steer(NavMeshAgent& agent, float dt) {
  NavMeshAgent::State& s = *agent.state_;
  NavMesh::Impl& m = mesh_->impl();
  const float speed = sane(agent.speed);
  const float accel = sane(agent.acceleration);
  const float stopping = sane(agent.stoppingDistance);

  if (!s.hasPath) {
    s.corners.clear();
    s.cornersReachEnd = false;
    s.desiredVelocity = Vec3(0.0f);
    s.steeringTarget = s.position;
    // Infinity while a search is still waiting keeps the distance from looking like an arrival.
    s.remaining = s.hasDestination && s.pathPending ? std::numeric_limits<float>::infinity() : 0.0f;
  } else {
    float verts[kMaxCorners * 3];
    unsigned char flags[kMaxCorners];
    dtPolyRef refs[kMaxCorners];
    const int n = s.corridor.findCorners(verts, flags, refs, kMaxCorners, m.query, &m.filter);
    s.corners.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) s.corners[static_cast<std::size_t>(i)] = toVec3(&verts[i * 3]);
    // No corners at all means the agent already stands at the end of its path, so that counts as
    // reaching it.
    s.cornersReachEnd = n == 0 || (flags[n - 1] & DT_STRAIGHTPATH_END);
    const Vec3 target = toVec3(s.corridor.getTarget());
    float remaining = 0.0f;
    Vec3 from = s.position;
    for (const Vec3& c : s.corners) {
      remaining += glm::length(c - from);
      from = c;
    }
    // The corners may cover only the first stretch of the path, and the rest is then added as a
    // straight line. From (0, 0, 0) over corners (3, 0, 0) and (3, 0, 4) to a target at (3, 0, 10)
    // gives 3 + 4 + 6 = 13. With bends still ahead the true way is longer.
    if (!s.cornersReachEnd) remaining += glm::length(target - from);
    if (n == 0) remaining = horizontalDistance(s.position, target);
    s.remaining = remaining;
    s.steeringTarget = n > 0 ? s.corners.front() : target;

    Vec3 dir = s.steeringTarget - s.position;
    dir.y = 0.0f;
    const float len = glm::length(dir);
    const bool arrived = remaining <= stopping + kArriveEpsilon;
    if (arrived || agent.isStopped || len < 1e-5f) {
      s.desiredVelocity = Vec3(0.0f);
    } else {
      // Speed 0: the agent moves nothing, but its heading is what an animation-driven
      // mover steers by, so report it at unit length.
      float want = speed > 0.0f ? speed : 1.0f;
      // sqrt(2ad) is the highest speed that can still be braked to zero within distance d:
      // acceleration 8 with 1 unit left allows 4. It waits until the corners reach the end, since
      // before that the remaining distance is only an estimate.
      if (agent.autoBraking && speed > 0.0f && accel > 0.0f && s.cornersReachEnd)
        want = std::min(want, std::sqrt(2.0f * accel * std::max(0.0f, remaining - stopping)));
      s.desiredVelocity = dir * (want / len);
      // Bend away from crowding neighbours, never faster than the agent may go.
      if (speed > 0.0f && glm::length(s.separation) > 0.0f) {
        // At speed 2 a separation of length 0.2 adds 0.6 away from the neighbours. Clamping to
        // want instead of speed keeps the braking limit in force.
        Vec3 bent = s.desiredVelocity + s.separation * (speed * kSeparationWeight);
        bent.y = 0.0f;
        s.desiredVelocity = clampLength(bent, want);
      }
    }
  }

  if (speed <= 0.0f) {
    s.velocity = Vec3(0.0f);
  } else if (accel <= 0.0f) {
    s.velocity = s.desiredVelocity;
  } else {
    // Velocity moves toward the desired one by at most accel * dt, so acceleration 8 at dt 0.02
    // changes it by up to 0.16 per frame. An agent that loses its path slows down the same way
    // instead of halting at once.
    s.velocity += clampLength(s.desiredVelocity - s.velocity, accel * dt);
    s.velocity = clampLength(s.velocity, speed);
  }
}

void Navigation::separate() {
  // Every agent that keeps apart goes into a coarse grid. Neighbours closer than a radius
  // beyond touching bend each other's steering away (so a crowd spreads before it meets),
  // and pairs that do overlap are pushed apart by half the overlap each. One pass per
  // frame: residual overlap is worked off over the next frames.
  float maxRadius = 0.0f;
  for (NavMeshAgent* a : agents_) {
    // Cleared before the early return below, or steer() and move() would reuse the values of an
    // earlier frame.
    a->state_->push = Vec3(0.0f);
    a->state_->separation = Vec3(0.0f);
    if (a->avoidOthers && a->state_->placed) maxRadius = std::max(maxRadius, sane(a->radius));
  }
  if (maxRadius <= 0.0f || agents_.size() < 2) return;
  // Two agents affect each other up to both radii plus the larger one, which is at most 3 *
  // maxRadius. With cells at least that wide, looking at the 3 x 3 cells around an agent finds
  // every neighbour in range.
  const float cell = std::max(0.5f, 3.0f * maxRadius);
  bucketHead_.assign(kBuckets, -1);
  // Each bucket is a linked list kept in two arrays: the head holds the agent index added last,
  // bucketNext_ leads on to the one before, and -1 ends the list.
  bucketNext_.assign(agents_.size(), -1);
  auto cellOf = [cell](float v) { return static_cast<int>(std::floor(v / cell)); };
  auto takesPart = [](const NavMeshAgent& a) { return a.avoidOthers && a.state_->placed && sane(a.radius) > 0.0f; };
  for (std::size_t i = 0; i < agents_.size(); ++i) {
    const NavMeshAgent& a = *agents_[i];
    if (!takesPart(a)) continue;
    const std::uint32_t b = bucketOf(cellOf(a.state_->position.x), cellOf(a.state_->position.z));
    bucketNext_[i] = bucketHead_[b];
    bucketHead_[b] = static_cast<int>(i);
  }
  for (std::size_t i = 0; i < agents_.size(); ++i) {
    NavMeshAgent& a = *agents_[i];
    if (!takesPart(a)) continue;
    const Vec3 pa = a.state_->position;
    const int cx = cellOf(pa.x), cz = cellOf(pa.z);
    std::uint32_t seen[9];
    int seenCount = 0;
    for (int dz = -1; dz <= 1; ++dz)
      for (int dx = -1; dx <= 1; ++dx) {
        const std::uint32_t b = bucketOf(cx + dx, cz + dz);
        // Neighbouring cells can hash to the same bucket. Walking it twice would count its pairs
        // twice.
        if (std::find(seen, seen + seenCount, b) != seen + seenCount) continue;
        seen[seenCount++] = b;
        for (int j = bucketHead_[b]; j >= 0; j = bucketNext_[static_cast<std::size_t>(j)]) {
          if (static_cast<std::size_t>(j) <= i) continue;  // each pair once
          NavMeshAgent& o = *agents_[static_cast<std::size_t>(j)];
          const Vec3 pb = o.state_->position;
          const float touch = sane(a.radius) + sane(o.radius);
          const float range = touch + std::max(sane(a.radius), sane(o.radius));
          // Agents further apart in height than the taller of the two, such as on different
          // floors, ignore each other.
          if (std::abs(pa.y - pb.y) > std::max(sane(a.height), sane(o.height))) continue;
          Vec3 d = pa - pb;
          d.y = 0.0f;
          const float dist2 = d.x * d.x + d.z * d.z;
          if (dist2 >= range * range) continue;
          const float dist = std::sqrt(dist2);
          Vec3 dir;
          if (dist > 1e-4f) {
            dir = d / dist;
          } else {
            // Exactly on top of each other: split along a direction fixed by the pair.
            const float angle = static_cast<float>(i * 7 + static_cast<std::size_t>(j) * 13) * 0.6180339f * 6.2831853f;
            dir = Vec3(std::cos(angle), 0.0f, std::sin(angle));
          }
          const float weight = 1.0f - dist / range;
          a.state_->separation += dir * weight;
          o.state_->separation -= dir * weight;
          // Two agents of radius 0.4 that are 0.6 apart have touch 0.8 and range 1.2, so the
          // weight is 0.5 and each is pushed by 0.1.
          if (dist < touch) {
            const Vec3 half = dir * ((touch - dist) * 0.5f);
            a.state_->push += half;
            o.state_->push -= half;
          }
        }
      }
  }
  // Pushes from many neighbours add up, so the sum is limited to about one radius per frame.
  for (NavMeshAgent* a : agents_) a->state_->push = clampLength(a->state_->push, std::max(0.05f, sane(a->radius)));
}

void Navigation::moveSimulated(NavMeshAgent& agent, const Vec3& target) {
  NavMeshAgent::State& s = *agent.state_;
  NavMesh::Impl& m = mesh_->impl();
  const Vec3 from = s.position;
  const float length = glm::length(target - from);
  if (length > 1e-6f) {
    // The corridor looks for its new position only near the old one, so a long move is cut into
    // short steps. The cap of 64 bounds the cost, and beyond it the steps grow longer.
    const int steps = std::min(64, static_cast<int>(std::ceil(length / kMaxMoveStep)));
    for (int i = 1; i <= steps; ++i) {
      // Points are taken on the straight line from the original start, not from where the last
      // step ended, so an agent held up by an edge keeps aiming for the same target.
      const Vec3 p = from + (target - from) * (static_cast<float>(i) / static_cast<float>(steps));
      s.corridor.movePosition(fp(p), m.query, &m.filter);
    }
    s.position = toVec3(s.corridor.getPos());
  }
  // Without a destination the corridor would collect every polygon walked over.
  if (!s.hasDestination) s.corridor.reset(s.corridor.getFirstPoly(), fp(s.position));
}

void Navigation::move(NavMeshAgent& agent, float dt) {
  NavMeshAgent::State& s = *agent.state_;
  if (!s.placed) return;
  // An object moved from outside starts from where it was put, and its own step is added on top.
  // moveSimulated() still walks from the last mesh position, so the whole displacement is held to
  // the surface.
  const Vec3 start = s.externalMove ? s.externalTarget : s.position;
  Vec3 step = s.velocity * dt;
  // Never run past the end of the path (or into the stopping distance when braking).
  if (s.hasPath && s.cornersReachEnd && s.corners.size() <= 1) {
    float room = horizontalDistance(start, s.steeringTarget);
    if (agent.autoBraking) room = std::min(room, std::max(0.0f, s.remaining - sane(agent.stoppingDistance)));
    // With 0.05 left, speed 4 and dt 0.02, the step of 0.08 is cut to 0.05 and the velocity drops
    // to 2.5.
    if (glm::length(step) > room) {
      step = clampLength(step, room);
      // What could not be walked this frame is not kept as speed either.
      if (dt > 0.0f) s.velocity = step / dt;
    }
  }
  // The push is added after the limit above, so agents crowding around one goal can still be moved
  // apart.
  moveSimulated(agent, start + step + s.push);
  s.externalMove = false;

  GameObject& o = agent.gameObject();
  if (agent.updatePosition) {
    const Vec3 objectPos = s.position + Vec3(0.0f, agent.baseOffset, 0.0f);
    if (s.forceWrite || glm::length(o.position() - objectPos) > 1e-6f) o.setPosition(objectPos);
    // Stored without baseOffset, because animate() subtracts the offset before comparing the
    // object's position with this one.
    s.lastWritten = s.position;
    s.written = true;
  }
  s.forceWrite = false;

  if (agent.updateRotation && horizontalLength(s.velocity) > kTurnMinSpeed && dt > 0.0f) {
    const Vec3 fwd = o.forward();
    // Headings are measured about the vertical axis, 0 along +z and 90 along +x.
    const float current = std::atan2(fwd.x, fwd.z) * kRadToDeg;
    const float wanted = std::atan2(s.velocity.x, s.velocity.z) * kRadToDeg;
    const float maxTurn = sane(agent.angularSpeed) * dt;
    const float turn = std::clamp(deltaAngle(current, wanted), -maxTurn, maxTurn);
    // Multiplying from the left turns about the vertical axis rather than the object's own, so a
    // tilted object keeps its tilt.
    if (std::abs(turn) > 1e-4f) o.setRotation(glm::angleAxis(turn * kDegToRad, Vec3(0, 1, 0)) * o.rotation());
  }
}

void Navigation::animate(float dt) {
  // Reset before the mesh check, so a frame without a mesh reports zeros instead of old numbers.
  lastFrame_ = {};
  searchesThisFrame_ = 0;
  if (!mesh_) return;
  lastFrame_.agents = static_cast<int>(agents_.size());
  NavMesh::Impl& m = mesh_->impl();
  const double now = world_.time().time;

  for (NavMeshAgent* a : agents_) {
    NavMeshAgent::State& s = *a->state_;
    GameObject& o = a->gameObject();
    const Vec3 objectPos = o.position() - Vec3(0.0f, a->baseOffset, 0.0f);
    if (s.meshVersion != meshVersion_) s.placed = false;

    // Seat the agent, or take in what moved its object since the last step.
    if (!s.placed) {
      // An agent that does not drive its object is seated again at its simulated position once it
      // has had one, since the object may be elsewhere.
      if (!place(*a, a->updatePosition || !s.everPlaced ? objectPos : s.position)) continue;
    } else if (a->updatePosition && s.written && glm::length(objectPos - s.lastWritten) > 1e-5f) {
      if (horizontalDistance(objectPos, s.position) > kTeleportDistance) {
        place(*a, objectPos);
      } else {
        // Only noted here. move() applies it together with this frame's own step.
        s.externalMove = true;
        s.externalTarget = objectPos;
      }
    }

    if (s.hasDestination) {
      const bool moved = s.destinationMoved;
      s.destinationMoved = false;
      if (!s.needSearch) {
        // Drift is measured from the destination last searched for, not from last frame's, so many
        // small shifts add up until they trigger a search.
        const float drift = glm::length(s.destination - s.searchedDestination);
        if (drift > tuning_.replanDistance && now - s.lastSearch >= tuning_.replanInterval) {
          s.needSearch = true;
        } else if (moved && s.hasPath) {
          // Cheap follow of a moving destination: slide the corridor's end after it.
          s.corridor.moveTargetPosition(fp(s.destination), m.query, &m.filter);
          Vec3 target = toVec3(s.corridor.getTarget());
          float h = target.y;
          if (dtStatusSucceed(m.query->getPolyHeight(s.corridor.getLastPoly(), fp(target), &h)) &&
              std::abs(h - target.y) > 1e-4f) {
            target.y = h;
            // setCorridor() writes into the corridor's own storage, so the path is copied out
            // first instead of being passed as a pointer into that same buffer.
            dtPolyRef path[kMaxPathPolys];
            const int count = s.corridor.getPathCount();
            std::memcpy(path, s.corridor.getPath(), sizeof(dtPolyRef) * static_cast<std::size_t>(count));
            s.corridor.setCorridor(fp(target), path, count);
          }
        }
      }
      if (s.needSearch) {
        // At least one search is allowed even if the budget is set to 0 or below. An agent that
        // has to wait keeps needSearch set for the next frame and goes on following any path it
        // already has.
        if (searchesThisFrame_ < std::max(1, tuning_.maxSearchesPerFrame))
          plan(*a);
        else
          ++lastFrame_.waiting;
      }
    }
  }

  // Runs once all agents are seated and before any of them moves, so each pair is judged by
  // positions from the same moment.
  separate();
  for (NavMeshAgent* a : agents_)
    if (a->state_->placed) steer(*a, dt);
  for (NavMeshAgent* a : agents_) move(*a, dt);
  lastFrame_.searches = searchesThisFrame_;
}

// ---- debug view ----

void Navigation::endFrame() {
  if (debug_draw::enabled()) drawDebug();
}

void Navigation::drawDebug() const {
  if (!mesh_) return;
  const Vec3 lift(0.0f, 0.05f, 0.0f);
  const Color border{0.1f, 0.4f, 1.0f, 1.0f};
  const Color inner{0.4f, 0.7f, 1.0f, 0.4f};
  const std::vector<Vec3>& e = mesh_->edgeSegments();
  // Border segments come first in the list with two points each, so 10 of them fill indices 0 to
  // 19.
  const std::size_t borderEnd = static_cast<std::size_t>(mesh_->borderSegmentCount()) * 2;
  for (std::size_t i = 0; i + 1 < e.size(); i += 2)
    debug_draw::line(e[i] + lift, e[i + 1] + lift, i < borderEnd ? border : inner);
  const Color path{1.0f, 0.85f, 0.1f, 1.0f};
  for (const NavMeshAgent* a : agents_) {
    const NavMeshAgent::State& s = *a->state_;
    if (!s.placed || !s.hasPath) continue;
    Vec3 from = s.position;
    // Draws only the corners steer() last found, so a long path may end short of its target.
    for (const Vec3& c : s.corners) {
      debug_draw::line(from + lift, c + lift, path);
      from = c;
    }
  }
}

}  // namespace engine
