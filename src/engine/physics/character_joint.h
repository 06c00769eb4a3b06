#pragma once
// A ragdoll joint: ties the Rigidbody on this object to `connectedBody` (or to the world when
// that is empty) at `anchor`, letting it twist about `axis` within [lowTwistLimit,
// highTwistLimit] and swing within swing1Limit about `swingAxis` and swing2Limit about the
// third axis (degrees). The limits are measured from the pose the two objects had when the
// joint was switched on, so a ragdoll template posed afterwards (bones copied from a living
// body) keeps the template's rest pose as the middle of its limits.
#include "engine/core/math.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/object.h"

namespace engine {

class Rigidbody;

namespace physics_detail {
class Backend;
struct JointState;
}  // namespace physics_detail

class CharacterJoint : public Behaviour {
 public:
  Handle<Rigidbody> connectedBody;
  Vec3 anchor{0.0f};            // in this object's frame
  Vec3 axis{1.0f, 0.0f, 0.0f};  // twist axis, this object's frame
  Vec3 swingAxis{0.0f, 1.0f, 0.0f};
  float lowTwistLimit = -20.0f;
  float highTwistLimit = 70.0f;
  float swing1Limit = 40.0f;
  float swing2Limit = 40.0f;
  bool enableCollision = false;  // between the two joined bodies

  // The anchor in world space as this object carries it.
  Vec3 worldAnchor() const;

  void onEnable() override;
  void onDisable() override;

 private:
  friend class physics_detail::Backend;
  void captureRest();

  physics_detail::JointState* state_ = nullptr;
  bool restCaptured_ = false;
  Handle<Rigidbody> restBody_;  // the body the rest pose was taken against
  // This object's frame in the connected object's frame (or in the world) at rest.
  Vec3 restPosition_{0.0f};
  Quat restRotation_{1, 0, 0, 0};
};

}  // namespace engine
