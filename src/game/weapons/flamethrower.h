#pragma once
// The flamethrower: holding Fire1 sprays flame and burns every zombie in a narrow cone ahead
// every tick, burning fuel from the tank; an empty tank refills from the reserve.
#include "engine/render/particles.h"
#include "game/weapons/special_weapon.h"

namespace game {

class flamethrower : public specialWeapon {
 public:
  engine::Handle<engine::render::ParticleEmitter> flame;
  engine::AssetRef flameSound;
  float damage = 12.0f;  // per zombie per tick
  float range = 7.0f;
  float halfAngle = 20.0f;
  float tick = 0.1f;
  int fuelPerTick = 1;
  bool spraying = false;

  flamethrower() {
    ammo = 300;
    currentammo = 100;
    clipSize = 100;
    reloadTime = 2.5f;
  }

  void update() override;

 protected:
  void onPutAway() override;

 private:
  void setSpraying(bool on);
  void burn();
  double nextBurn_ = 0.0;
};

}  // namespace game
