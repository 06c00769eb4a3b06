#pragma once
// A rigid body on a scene object. Its colliders are those on its object and below (down to
// the next Rigidbody). Dynamic bodies are moved by the simulation, which writes their pose
// back to the object after each step; kinematic bodies follow their object and push dynamic
// ones. Moving a dynamic body's object by hand teleports the body.
//
// Forces and impulses wait for the next physics step, where they are applied together.
#include <optional>

#include "engine/core/math.h"
#include "engine/scene/behaviour.h"

namespace engine {

namespace physics_detail {
class Backend;
struct BodyState;
}  // namespace physics_detail

enum class ForceMode {
  Force,           // mass * distance / time^2, spread over the step
  Acceleration,    // distance / time^2, spread over the step, mass ignored
  Impulse,         // mass * distance / time, all at once
  VelocityChange,  // distance / time, all at once, mass ignored
};

class Rigidbody : public Behaviour {
 public:
  float mass = 1.0f;
  float drag = 0.0f;  // each step scales velocity by 1 / (1 + drag * dt)
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool isKinematic = false;  // may be switched at run time
  bool freezeRotation = false;
  bool continuousCollision = false;  // swept tests for fast, small bodies (rockets)

  Vec3 velocity() const;
  // Takes effect at the next step, like a push; velocity() reads it back until then.
  void setVelocity(const Vec3& v);
  Vec3 angularVelocity() const;  // radians per second
  void setAngularVelocity(const Vec3& w);
  Vec3 worldCenterOfMass() const;
  bool isSleeping() const;
  void wakeUp();

  void addForce(const Vec3& force, ForceMode mode = ForceMode::Force);
  void addRelativeForce(const Vec3& force, ForceMode mode = ForceMode::Force);
  void addTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
  void addRelativeTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
  void addForceAtPosition(const Vec3& force, const Vec3& position, ForceMode mode = ForceMode::Force);
  // A blast of `power` from `centre`: zero beyond `radius` (a radius of 0 reaches everywhere),
  // falling off linearly with the distance to the nearest point of the body's colliders and
  // applied there, along the line from the centre lowered by `upwardsModifier` (which lifts
  // bodies) to that point.
  void addExplosionForce(float power, const Vec3& centre, float radius, float upwardsModifier = 0.0f,
                         ForceMode mode = ForceMode::Force);

  void onEnable() override;
  void onDisable() override;

 private:
  friend class physics_detail::Backend;
  void pushLinear(const Vec3& amount, ForceMode mode);
  void pushAngular(const Vec3& amount, ForceMode mode);

  physics_detail::BodyState* state_ = nullptr;
  // Waiting for the next step; forces in newtons, impulses in newton-seconds (world frame).
  Vec3 pendingForce_{0.0f}, pendingTorque_{0.0f};
  Vec3 pendingImpulse_{0.0f}, pendingAngularImpulse_{0.0f};
  Vec3 pendingVelocityChange_{0.0f}, pendingAngularVelocityChange_{0.0f};
  Vec3 pendingAcceleration_{0.0f}, pendingAngularAcceleration_{0.0f};
  std::optional<Vec3> setVelocity_, setAngularVelocity_;
};

}  // namespace engine
