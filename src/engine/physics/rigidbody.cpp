/*
 * Collects what game code asks of a body and reads back what the simulation made of it. Setters
 * and pushes only store world-frame requests in the body, for the backend to take up at a step,
 * whereas getters read Bullet's body when there is one. Every push ends in pushLinear or
 * pushAngular, with explosions going through addForceAtPosition first. Enabling registers the body
 * with the backend and disabling removes it.
 */
#include "engine/physics/rigidbody.h"

#include <cmath>
#include <limits>

#include "engine/core/log.h"
#include "engine/physics/bullet_backend.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"

namespace engine {
namespace {
bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

using physics_detail::toBt;
using physics_detail::toVec;

void Rigidbody::onEnable() { physics(world()).backend().addBody(*this); }

void Rigidbody::onDisable() {
  // Looks the system up without assuming it exists; with no physics system there is nothing to
  // leave.
  if (auto* p = world().findSystem<PhysicsWorld>()) p->backend().removeBody(*this);
}

Vec3 Rigidbody::velocity() const {
  // A velocity still waiting for the step wins over Bullet's, so a caller reads back what it just
  // set.
  if (setVelocity_) return *setVelocity_;
  return state_ && state_->rb ? toVec(state_->rb->getLinearVelocity()) : Vec3(0.0f);
}

void Rigidbody::setVelocity(const Vec3& v) {
  if (!finite(v)) {
    log::warn("physics", "velocity that is not a number ignored on \"" + gameObject().path() + "\"");
    return;
  }
  // Replaces any earlier waiting value, unlike pushes, which add up.
  setVelocity_ = v;
}

Vec3 Rigidbody::angularVelocity() const {
  if (setAngularVelocity_) return *setAngularVelocity_;
  return state_ && state_->rb ? toVec(state_->rb->getAngularVelocity()) : Vec3(0.0f);
}

void Rigidbody::setAngularVelocity(const Vec3& w) {
  if (!finite(w)) {
    log::warn("physics", "angular velocity that is not a number ignored on \"" + gameObject().path() + "\"");
    return;
  }
  setAngularVelocity_ = w;
}

Vec3 Rigidbody::worldCenterOfMass() const {
  // Bullet's centre counts only once the body is placed and its structure is current; until then
  // the object's position stands in.
  if (state_ && state_->rb && state_->placed && !state_->structureDirty)
    return toVec(state_->rb->getCenterOfMassPosition());
  return gameObject().position();
}

bool Rigidbody::isSleeping() const {
  return state_ && state_->rb && state_->rb->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::wakeUp() {
  // Passing true makes Bullet activate the body even if it is flagged static or kinematic.
  if (state_ && state_->rb) state_->rb->activate(true);
}

void Rigidbody::pushLinear(const Vec3& v, ForceMode mode) {
  // A single NaN added to a sum would stay there and spoil every later push, so it is dropped
  // here.
  if (!finite(v)) {
    log::warn("physics", "force that is not a number ignored on \"" + gameObject().path() + "\"");
    return;
  }
  // One sum per mode, because the modes differ in their use of mass and step time and cannot be
  // merged yet.
  switch (mode) {
    case ForceMode::Force:
      pendingForce_ += v;
      break;
    case ForceMode::Acceleration:
      pendingAcceleration_ += v;
      break;
    case ForceMode::Impulse:
      pendingImpulse_ += v;
      break;
    case ForceMode::VelocityChange:
      pendingVelocityChange_ += v;
      break;
  }
}

void Rigidbody::pushAngular(const Vec3& v, ForceMode mode) {
  if (!finite(v)) {
    log::warn("physics", "torque that is not a number ignored on \"" + gameObject().path() + "\"");
    return;
  }
  switch (mode) {
    case ForceMode::Force:
      pendingTorque_ += v;
      break;
    case ForceMode::Acceleration:
      pendingAngularAcceleration_ += v;
      break;
    case ForceMode::Impulse:
      pendingAngularImpulse_ += v;
      break;
    case ForceMode::VelocityChange:
      pendingAngularVelocityChange_ += v;
      break;
  }
}

void Rigidbody::addForce(const Vec3& force, ForceMode mode) { pushLinear(force, mode); }
void Rigidbody::addRelativeForce(const Vec3& force, ForceMode mode) {
  // The sums are in world axes, so a push given in the object's axes is turned first.
  pushLinear(gameObject().rotation() * force, mode);
}
void Rigidbody::addTorque(const Vec3& torque, ForceMode mode) { pushAngular(torque, mode); }
void Rigidbody::addRelativeTorque(const Vec3& torque, ForceMode mode) {
  pushAngular(gameObject().rotation() * torque, mode);
}

void Rigidbody::addForceAtPosition(const Vec3& force, const Vec3& position, ForceMode mode) {
  // Tested before either push, so a bad position cannot leave the linear half applied without its
  // torque.
  if (!finite(force) || !finite(position)) {
    log::warn("physics", "force that is not a number ignored on \"" + gameObject().path() + "\"");
    return;
  }
  // The mass-free modes act as the force a body of this mass would need, so the turn they
  // give matches the push.
  Vec3 f = force;
  // With mass 2, an Acceleration of (0, 0, 3) becomes a Force of (0, 0, 6).
  if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) {
    f *= mass;
    mode = mode == ForceMode::Acceleration ? ForceMode::Force : ForceMode::Impulse;
  }
  pushLinear(f, mode);
  // Torque is lever arm cross force: (0, 0, 6) applied 1 unit along X from the centre of mass
  // gives (0, -6, 0). A push through the centre adds no turn.
  pushAngular(glm::cross(position - worldCenterOfMass(), f), mode);
}

void Rigidbody::addExplosionForce(float power, const Vec3& centre, float radius, float upwardsModifier,
                                  ForceMode mode) {
  if (!std::isfinite(power) || !finite(centre) || !std::isfinite(radius) || !std::isfinite(upwardsModifier)) {
    log::warn("physics", "explosion that is not a number ignored on \"" + gameObject().path() + "\"");
    return;
  }
  const Vec3 com = worldCenterOfMass();
  // Stays the centre of mass when no collider qualifies.
  Vec3 nearest = com;
  float best = std::numeric_limits<float>::max();
  for (Collider* c : gameObject().getComponentsInChildren<Collider>()) {
    // The search also reaches colliders below a nested Rigidbody; those belong to that other body
    // and are skipped.
    if (c->isTrigger || !c->enabled() || c->attachedRigidbody() != this) continue;
    const Vec3 p = c->closestPoint(centre);
    const float d2 = glm::dot(p - centre, p - centre);
    if (d2 < best) {
      best = d2;
      nearest = p;
    }
  }
  const float distance = glm::length(nearest - centre);
  if (radius > 0.0f && distance > radius) return;
  // With radius 10, a nearest point 2.5 away gets 0.75 of the power, and one at 10 gets none.
  const float falloff = radius > 0.0f ? 1.0f - distance / radius : 1.0f;
  const Vec3 from = centre - Vec3(0.0f, upwardsModifier, 0.0f);
  Vec3 dir = nearest - from;
  // A centre inside a collider is its own nearest point, leaving no direction when upwardsModifier
  // is 0. The centre of mass is tried next, then straight up, since normalizing a zero vector
  // gives NaN.
  if (glm::length(dir) < 1.0e-6f) dir = com - from;
  if (glm::length(dir) < 1.0e-6f) dir = Vec3(0, 1, 0);
  addForceAtPosition(glm::normalize(dir) * (power * falloff), nearest, mode);
}

// Covers the public settings only; waiting pushes and velocities are not described.
ROTLINE_BEHAVIOUR(Rigidbody) {
  t.field("mass", &Rigidbody::mass).atLeast(0);
  t.field("drag", &Rigidbody::drag).atLeast(0);
  t.field("angularDrag", &Rigidbody::angularDrag).atLeast(0);
  t.field("useGravity", &Rigidbody::useGravity);
  t.field("isKinematic", &Rigidbody::isKinematic);
  t.field("freezeRotation", &Rigidbody::freezeRotation);
  t.field("continuousCollision", &Rigidbody::continuousCollision);
}

}  // namespace engine
