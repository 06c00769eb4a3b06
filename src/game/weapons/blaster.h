#pragma once
// A pump-action firearm: each shot is followed by the pump clip and sound and the shell
// ejection, and the next shot waits for the pump. It loads its stats at creation.
#include <string>

#include "game/weapons/generic_shooter.h"

namespace game {

class blaster : public genericShooter {
 public:
  engine::AssetRef pumpSound;
  std::string pumpAnim;

  blaster() {
    ammo = 200;
    recoil = 5.0f;
  }

  void awake() override;
  void onDisable() override;
  void fire() override;
  void reload() override;

  // Between the shot and the end of the pump.
  bool cycling() const { return cycling_; }

 protected:
  bool statsAtStart() const override { return false; }
  bool busy() const override { return cycling_; }

 private:
  engine::Routine fireRoutine();
  // The fire clip ends a frame before the routine starts the pump; without this a held
  // trigger (or the empty-clip reload) would slip into that frame.
  bool cycling_ = false;
};

}  // namespace game
