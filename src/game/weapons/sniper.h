#pragma once
// A bolt-action rifle: each shot plays the fire clip, then the bolt clip that throws the
// case out; the next shot (and a reload) waits for both. The template gives it a strong
// aim zoom.
#include <string>

#include "game/weapons/generic_shooter.h"

namespace game {

class sniper : public genericShooter {
 public:
  std::string ejectshellAnim = "bolt";
  engine::AssetRef boltSound;

  void onDisable() override;
  void fire() override;
  void reload() override;

  bool cycling() const { return cycling_; }

 protected:
  bool busy() const override { return cycling_; }

 private:
  engine::Routine fireRoutine();
  // The fire clip ends a frame before the routine works the bolt; without this a held
  // trigger (or the empty-clip reload) would slip into that frame.
  bool cycling_ = false;
};

}  // namespace game
