#pragma once
// Two pistols, one in each hand: the shots alternate between them, and each gun has its own
// fire clip (on its own clip player), fire sound, flash, smoke and spent cases. A held
// trigger waits for whichever gun fired last, so the pair fires evenly. Reload, ready and
// hide move both hands together on the weapon's own clip player.
#include <string>

#include "game/weapons/generic_shooter.h"

namespace game {

class akimboShooter : public genericShooter {
 public:
  // One side of the pair.
  struct Hand {
    engine::Handle<engine::GameObject> gun;
    engine::Handle<engine::AudioSource> fireSource;
    std::string fireClip;
    engine::Handle<engine::GameObject> muzzle;
    engine::Handle<engine::render::ParticleEmitter> smoke;
    engine::Handle<engine::GameObject> shellPos;
    engine::Handle<engine::GameObject> magazine;
    engine::Handle<engine::Animation> animation;  // found on `gun`

    template <class F>
    static void describe(F& f) {
      f.field("gun", &Hand::gun);
      f.field("fireSource", &Hand::fireSource);
      f.field("fireClip", &Hand::fireClip);
      f.field("muzzle", &Hand::muzzle);
      f.field("smoke", &Hand::smoke);
      f.field("shellPos", &Hand::shellPos);
      f.field("magazine", &Hand::magazine);
    }
  };
  Hand left, right;
  // The gun the next shot leaves from.
  bool fireleft = true;

  akimboShooter() {
    ammo = 180;
    recoil = 2.0f;
  }

  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void fire() override;
  void reload() override;

 private:
  engine::Routine magazinesRoutine(float half);
  void showMagazines(bool show);
};

}  // namespace game
