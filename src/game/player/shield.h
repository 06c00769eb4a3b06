#pragma once
// A riot shield with a pistol beside it. Holding "Aim" raises the shield in front instead of
// aiming (no zoom, the hip spread stays); each change of stance plays the guard or unguard
// clip, and once the guard clip has run the raised shield stops a share of the damage the
// player takes (guardedDamage). The pistol fires one projectile per shot, guarding or not.
#include <string>

#include "game/player/generic_shooter.h"

namespace game {

class shield : public genericShooter {
 public:
  std::string guardAnim = "guard";
  std::string unguardAnim = "unguard";
  engine::AssetRef guardSound;
  // The shield model the guard clips move; put back at rest when the weapon is hidden.
  engine::Handle<engine::GameObject> shieldModel;
  // Share of the damage the raised shield stops.
  float guardBlock = 0.6f;
  bool isguarding = false;
  // The guard clip has run: the shield is up in front.
  bool guardraised = false;

  void awake() override;
  void update() override;
  void onDisable() override;

  // The damage that gets past the shield.
  float guardedDamage(float damage) const { return guardraised ? damage * (1.0f - guardBlock) : damage; }

 protected:
  bool wantsAim() const override { return false; }
  void discharge() override;

 private:
  engine::Routine doguard();
  // Another clip (fire, reload, ready) than the guard clips is under way.
  bool busyWithOtherClip() const;

  engine::Vec3 restPosition_{0.0f};
  engine::Quat restRotation_{1, 0, 0, 0};
  int stanceChanges_ = 0;
};

}  // namespace game
