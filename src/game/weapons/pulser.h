#pragma once
// The pulser: an energy rifle with no reserve. Every shot heats it; at full heat it locks
// until it has cooled right down, and between bursts it cools after a short pause. The HUD's
// clip count is the shots left before it overheats.
#include "game/weapons/special_weapon.h"

namespace game {

class pulser : public specialWeapon {
 public:
  engine::Handle<engine::GameObject> rayfirer;  // holder of the raycastfire that resolves the pulse
  engine::Handle<raycastfire> weaponfirer;
  engine::Handle<engine::GameObject> muzzle, overheatGlow;
  engine::AssetRef chargeSound;  // ready again after an overheat
  float damage = 45.0f;
  float range = 120.0f;
  float inaccuracy = 0.01f;
  float force = 200.0f;
  float fireInterval = 0.15f;
  float heatPerShot = 8.0f;
  float maxHeat = 100.0f;
  float coolRate = 35.0f;  // heat per second
  float coolDelay = 0.4f;  // seconds after a shot before it cools
  float heat = 0.0f;
  bool overheated = false;

  pulser() { ammo = 0; }

  void awake() override;
  void update() override;
  // Shots left before the next one overheats it (0 while overheated).
  int shotsLeft() const;

 private:
  void shoot();
  engine::Routine flash();
  double nextShot_ = 0.0;
  double lastShot_ = -1e9;
};

}  // namespace game
