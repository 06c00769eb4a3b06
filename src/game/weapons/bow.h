#pragma once
// The bow: hold Fire1 to draw, let go to loose the arrow. The longer the draw (up to a full
// draw), the faster the arrow flies and the harder it hits; the next arrow is nocked from
// the quiver (the reserve).
#include "game/weapons/special_weapon.h"

namespace game {

class bow : public specialWeapon {
 public:
  engine::TemplateRef projectile;  // the arrow
  engine::AssetRef drawSound;
  std::string drawAnim;
  float fullDraw = 1.0f;  // seconds to a full draw
  float minSpeed = 25.0f, maxSpeed = 70.0f;
  float minDamage = 30.0f, maxDamage = 150.0f;
  bool drawing = false;

  bow() {
    ammo = 30;
    currentammo = 1;
    clipSize = 1;
    reloadTime = 0.6f;
  }

  void update() override;
  // 0 to 1: how far a draw held this long has bent the bow.
  float drawPower(float heldFor) const;

 protected:
  void onPutAway() override { drawing = false; }

 private:
  void loose(float heldFor);
  double drawStart_ = 0.0;
};

}  // namespace game
