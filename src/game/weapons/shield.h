#pragma once
// A riot shield with a pistol beside it. Holding "Aim" raises the shield in front instead of
// aiming (no zoom, the hip spread stays); each change of stance plays the guard or unguard
// clip. The stance is for show: a zombie's blow costs the player its full damage either way.
// The pistol fires one projectile per shot, guarding or not.
#include <string>

#include "game/weapons/generic_shooter.h"

namespace game {

class shield : public genericShooter {
 public:
  std::string guardAnim = "guard";
  std::string unguardAnim = "unguard";
  engine::AssetRef guardSound;
  // The shield model the guard clips move; put back at rest when the weapon is hidden.
  engine::Handle<engine::GameObject> shieldModel;
  bool isguarding = false;
  // The guard clip has run: the shield is up in front.
  bool guardraised = false;

  void awake() override;
  void update() override;
  void onDisable() override;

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
