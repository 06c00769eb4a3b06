#pragma once
// The chainsaw: idles with its engine loop while it is out; holding Fire1 revs it and cuts
// every zombie within reach in front of the player every tick.
#include "game/weapons/special_weapon.h"

namespace game {

class chainsaw : public specialWeapon {
 public:
  engine::AssetRef idleSound, cutSound;
  float damage = 15.0f;  // per zombie per tick
  float reach = 2.0f;
  float halfAngle = 45.0f;  // degrees either side of the view
  float tick = 0.1f;
  bool cutting = false;

  void update() override;

 protected:
  void onReady() override;
  void onPutAway() override;

 private:
  void cut();
  double nextCut_ = 0.0;
};

}  // namespace game
