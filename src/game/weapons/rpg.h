#pragma once
// The rocket launcher: a firearm with the plain frame logic, clips and reserve whose shot is
// a rocket leaving the tube along the middle of the view. The rocket on the tube is gone once
// fired and comes back halfway through the (long) reload.
#include "game/weapons/generic_shooter.h"

namespace game {

class RPG : public genericShooter {
 public:
  engine::TemplateRef projectile;                    // the rocket
  engine::Handle<engine::GameObject> projectilePos;  // the tube's mouth

  RPG() {
    ammo = 6;
    recoil = 6.0f;
  }

  void fire() override;
  // Creates the rocket at the tube aimed along the view; null when it could not be made.
  engine::GameObject* launch();
};

}  // namespace game
