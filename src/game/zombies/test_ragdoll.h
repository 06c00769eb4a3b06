#pragma once
// On a ragdoll template: at the ragdoll's start, the push that throws the body over the way
// the zombie faced, with a spurt of blood on the head for a headshot.
#include "engine/scene/behaviour.h"
#include "engine/scene/object.h"

namespace game {

class TestRagdoll : public engine::Behaviour {
 public:
  float force = 30.0f;  // impulse strength
  engine::Handle<engine::GameObject> head;
  bool isHeadshot = false;  // set by the ragdoll death before the ragdoll starts

  void start() override;
};

}  // namespace game
