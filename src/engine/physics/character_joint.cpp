#include "engine/physics/character_joint.h"

#include "engine/physics/bullet_backend.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"

namespace engine {

Vec3 CharacterJoint::worldAnchor() const { return gameObject().transformPoint(anchor); }

void CharacterJoint::captureRest() {
  const GameObject& a = gameObject();
  if (Rigidbody* b = connectedBody.get()) {
    const GameObject& bo = b->gameObject();
    const Quat toB = glm::inverse(bo.rotation());
    restRotation_ = glm::normalize(toB * a.rotation());
    restPosition_ = toB * (a.position() - bo.position());
  } else {
    restRotation_ = a.rotation();
    restPosition_ = a.position();
  }
  restBody_ = connectedBody;
  restCaptured_ = true;
}

void CharacterJoint::onEnable() {
  // Scene files set the connected body before this runs, so a template's rest pose is taken
  // here, before anything poses its bones; joints built in code take it at the first step.
  if (connectedBody) captureRest();
  physics(world()).backend().addJoint(*this);
}

void CharacterJoint::onDisable() {
  if (auto* p = world().findSystem<PhysicsWorld>()) p->backend().removeJoint(*this);
}

ROTLINE_BEHAVIOUR(CharacterJoint) {
  t.field("connectedBody", &CharacterJoint::connectedBody);
  t.field("anchor", &CharacterJoint::anchor);
  t.field("axis", &CharacterJoint::axis);
  t.field("swingAxis", &CharacterJoint::swingAxis);
  t.field("lowTwistLimit", &CharacterJoint::lowTwistLimit).range(-180, 180);
  t.field("highTwistLimit", &CharacterJoint::highTwistLimit).range(-180, 180);
  t.field("swing1Limit", &CharacterJoint::swing1Limit).range(0, 180);
  t.field("swing2Limit", &CharacterJoint::swing2Limit).range(0, 180);
  t.field("enableCollision", &CharacterJoint::enableCollision);
}

}  // namespace engine
