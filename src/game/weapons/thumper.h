#pragma once
// The double barrel: the barrels fire in turn (left, then right), each with its own flash
// and smoke, and the shot kicks the view straight up. The reload has two stages: the breech
// breaks open and the shells go in, then it snaps shut; the rounds count only once it is
// shut.
#include <string>

#include "game/weapons/generic_shooter.h"

namespace game {

class Thumper : public genericShooter {
 public:
  engine::Handle<engine::GameObject> muzzleleft, muzzleright;
  engine::Handle<engine::render::ParticleEmitter> smokeleft, smokeright;
  // The closing stage of the reload.
  std::string reloadAnim2;
  engine::AssetRef reloadSound2;
  // Rounds the reload under way puts in (taken from the reserve when the breech shuts).
  int ammoToReload = 0;
  // The barrel the next shot leaves from.
  bool fireleft = true;

  Thumper() {
    ammo = 60;
    recoil = 6.0f;
    projectilecount = 8;
  }

  void onDisable() override;
  void fire() override;
  void reload() override;

 protected:
  // One stage's clip ends a frame before the next one's starts: the whole reload counts.
  bool busy() const override { return isreloading; }

 private:
  engine::Routine breakOpenRoutine(float openLength, float closeLength);
};

}  // namespace game
