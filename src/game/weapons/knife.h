#pragma once
// The knife: a quick stab at what is straight ahead within arm's reach. Unlike the firearms'
// melee blow it is the weapon, so it hurts zombies (double on the head) and leaves blood. The
// stab rate is the stab clip's length; the blow lands strikeDelay after the button.
#include "engine/scene/object.h"
#include "engine/scene/routine.h"
#include "game/weapons/special_weapon.h"

namespace game {

class DamageManager;

class knife : public specialWeapon {
 public:
  float damage = 60.0f;
  float reach = 2.2f;
  float force = 100.0f;  // push on a body it hits
  float strikeDelay = 0.1f;
  engine::Handle<engine::GameObject> rayfirer;  // holder of the raycastfire that resolves the blow
  engine::Handle<raycastfire> weaponfirer;

  void awake() override;
  void update() override;
  void attack();

 protected:
  // The blow has landed; `zombie` is the one it met (null for anything else).
  virtual void struck(DamageManager* zombie, const engine::Vec3& direction) {
    (void)zombie;
    (void)direction;
  }
  void onPutAway() override { striking_ = false; }

 private:
  engine::Routine strikeRoutine();
  bool striking_ = false;
};

}  // namespace game
