#pragma once
// The belt-fed heavy machine gun: up to eight rounds of the belt show beside the gun, and
// once the belt is down to its last eight each shot takes the round held in `nextbullet`,
// tail first. The reload has two stages: the ammunition box is swapped, then the top cover
// is lifted, the new belt laid in and the cover shut; the rounds count once it is shut.
#include <array>
#include <string>

#include "game/weapons/generic_shooter.h"

namespace game {

class machinegun : public genericShooter {
 public:
  static constexpr int kBeltRounds = 8;

  engine::Handle<engine::GameObject> bullet1, bullet2, bullet3, bullet4, bullet5, bullet6, bullet7, bullet8;
  // The round the next shot takes once the belt is down to its visible rounds; empty when
  // the belt is spent.
  engine::Handle<engine::GameObject> nextbullet;
  // The cover stage of the reload.
  std::string reloadAnim2;
  engine::AssetRef reloadSound2;
  // Rounds the reload under way puts in (taken from the reserve when the cover shuts).
  int ammoToReload = 0;

  machinegun() {
    ammo = 400;
    recoil = 3.0f;
  }

  void start() override;
  void fire() override;
  void reload() override;

  // Shows the first min(rounds, 8) belt rounds and hides the rest.
  void showBelt(int rounds);
  // Belt round 1..8 (1 sits at the feed, 8 at the tail), or null.
  engine::GameObject* beltRound(int index) const;

 protected:
  // One stage's clip ends a frame before the next one's starts: the whole reload counts.
  bool busy() const override { return isreloading; }

 private:
  engine::Routine beltRoutine(float boxLength, float coverLength);
};

}  // namespace game
