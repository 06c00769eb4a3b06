#pragma once
// What behaviours receive from physics: trigger overlaps and collision contacts. A behaviour
// opts in by also deriving from TriggerListener or CollisionListener; the calls go to the
// enabled behaviours on both objects of a pair (and on the rigid body's object when the
// collider sits on a child of it), during the physics step.
#include "engine/core/math.h"

namespace engine {

class Collider;
class Rigidbody;
class GameObject;

// One contact pair as seen by the receiving side: everything names the other side.
struct Collision {
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  // the other side's body, if it has one
  GameObject* gameObject = nullptr;
  Vec3 point{0.0f};             // a contact point on the other side's surface
  Vec3 normal{0.0f};            // contact normal, pointing from the other side to the receiver
  Vec3 relativeVelocity{0.0f};  // receiver's velocity minus the other's, before the step resolved them
  float relativeSpeed = 0.0f;
};

// Overlaps with a trigger collider. Enter comes first, stay follows every physics step the
// pair overlaps (the entering step too), exit when they part, or when either collider is
// disabled or destroyed while inside.
class TriggerListener {
 public:
  virtual ~TriggerListener() = default;
  virtual void onTriggerEnter(Collider& /*other*/) {}
  virtual void onTriggerStay(Collider& /*other*/) {}
  virtual void onTriggerExit(Collider& /*other*/) {}
};

// Contacts involving at least one dynamic body.
class CollisionListener {
 public:
  virtual ~CollisionListener() = default;
  virtual void onCollisionEnter(const Collision& /*collision*/) {}
  virtual void onCollisionExit(const Collision& /*collision*/) {}
};

}  // namespace engine
