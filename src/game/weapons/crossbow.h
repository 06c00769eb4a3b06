#pragma once
// The crossbow: one bolt per shot, fast and flat, then the next bolt is cranked in from the
// reserve; the HUD shows the bolt in the tiller and the bolts left.
#include "game/weapons/special_weapon.h"

namespace game {

class crossbow : public specialWeapon {
 public:
  engine::TemplateRef projectile;  // the bolt
  float boltSpeed = 80.0f;
  float damage = 200.0f;

  crossbow() {
    ammo = 20;
    currentammo = 1;
    clipSize = 1;
    reloadTime = 1.6f;
  }

  void update() override;
  void shoot();
};

}  // namespace game
