#pragma once
// The rotary gun: holding "Aim" spins the barrels up instead of aiming, and it fires only
// once they turn fast enough. The spin and the servo whine's pitch ease toward their
// targets; the shots do not kick the view. The fixed weapons of the endless modes are
// miniguns that keep their template's stats (`withoutPurchaseInit`).
#include "game/weapons/generic_shooter.h"

namespace game {

class minigun : public genericShooter {
 public:
  engine::Handle<engine::GameObject> barrels;  // turned about its own forward axis
  engine::Handle<engine::AudioSource> servoAudioSource;
  engine::AssetRef servoSound;
  float spin = 0.0f;  // degrees per second
  float servopitch = kIdlePitch;

  static constexpr float kSpinUp = 600.0f;
  static constexpr float kFiringSpin = 500.0f;
  static constexpr float kSpunPitch = 1.0f;
  static constexpr float kIdlePitch = 0.3f;

  minigun() {
    ammo = 600;
    currentammo = 100;
    clipSize = 100;
    inaccuracy = 0.05f;
    spreadNormal = 0.05f;
    fireAnimSpeed = 1.0f;
  }

  void update() override;
  void onDisable() override;

  bool spunUp() const { return spin >= kFiringSpin; }

 protected:
  bool wantsAim() const override { return false; }
  bool readyToFire() const override { return spunUp(); }
  void kickView() override {}  // the weight of the gun keeps the view steady
};

}  // namespace game
