#pragma once
// A thrown grenade: it bounces about under gravity and goes off when its fuse runs out,
// leaving its explosion effect where it lies. Shots knock its hit points down but never set
// it off early.
#include "engine/scene/behaviour.h"
#include "engine/scene/field_traits.h"
#include "engine/scene/routine.h"

namespace game {

class grenade : public engine::Behaviour {
 public:
  engine::TemplateRef explosion;
  float waitTime = 2.0f;  // the fuse
  float hitpoints = 50.0f;

  void awake() override;
  void start() override;
  void Damage(float damage);

 private:
  engine::Routine fuse();
};

}  // namespace game
