#pragma once
// A six-shot revolver: one projectile per shot, the rounds left shown in the cylinder, and a
// reload that opens the cylinder, puts the rounds in one at a time (only as many as are
// missing and the reserve holds) and closes it again, each stage with its clip and sound.
#include <string>
#include <vector>

#include "game/weapons/generic_shooter.h"
#include "game/weapons/round_reload.h"

namespace game {

class revolver : public genericShooter {
 public:
  // The stages of the reload and their sounds.
  std::string reloadStartAnim = "reload_start";
  std::string reloadRoundAnim = "reload_round";
  std::string reloadEndAnim = "reload_end";
  engine::AssetRef openSound, roundSound, closeSound;
  // The rounds seen in the cylinder: round i shows while more than i rounds are left.
  std::vector<engine::Handle<engine::GameObject>> rounds;

  void update() override;
  void onDisable() override;
  void reload() override;

  bool loading() const { return loader_.active(); }

 protected:
  void discharge() override;
  // Spent cases stay in the cylinder.
  bool ejectsCases() const override { return false; }

 private:
  RoundReload::Clips clips() const {
    return {reloadStartAnim, reloadRoundAnim, reloadEndAnim, openSound, roundSound, closeSound};
  }
  void showRounds();

  RoundReload loader_;
};

}  // namespace game
