#pragma once
// The baseball bat: a slower, wider swing than the knife that hits harder and knocks a zombie
// that survives it back a step.
#include "game/weapons/knife.h"

namespace game {

class baseballbat : public knife {
 public:
  float knockback = 0.8f;       // metres a surviving zombie is driven back
  float knockbackTime = 0.15f;  // over this long

  baseballbat() {
    damage = 120.0f;
    reach = 2.6f;
    force = 400.0f;
    strikeDelay = 0.25f;
  }

 protected:
  void struck(DamageManager* zombie, const engine::Vec3& direction) override;

 private:
  engine::Routine knockRoutine(engine::Handle<DamageManager> zombie, engine::Vec3 push);
};

}  // namespace game
