/*
 * Hooks a round-by-round reload and a visible cylinder into the generic shooter. The loader runs
 * before the base update, so that update sees this frame's reload state, and the rounds are shown
 * last, after a shot or a loaded round has changed the count.
 */
#include "game/weapons/revolver.h"

#include <algorithm>

#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/player/camera_rotate.h"
#include "game/player/player_controller.h"
#include "game/weapons/raycast_fire.h"
#include "game/weapons/weapon_selector.h"

namespace game {

ROTLINE_BEHAVIOUR(revolver) {
  t.inherit<genericShooter>();
  t.field("reloadStartAnim", &revolver::reloadStartAnim);
  t.field("reloadRoundAnim", &revolver::reloadRoundAnim);
  t.field("reloadEndAnim", &revolver::reloadEndAnim);
  t.field("openSound", &revolver::openSound);
  t.field("roundSound", &revolver::roundSound);
  t.field("closeSound", &revolver::closeSound);
  t.field("rounds", &revolver::rounds);
}

void revolver::update() {
  loader_.advance(*this, clips());
  genericShooter::update();
  showRounds();
}

void revolver::onDisable() {
  genericShooter::onDisable();
  // Ends a reload that disabling the gun interrupts; rounds already loaded stay in.
  loader_.cut(*this);
}

void revolver::discharge() {
  // One ball whatever projectilecount says.
  if (raycastfire* firer = weaponfirer.get()) firer->firebullet();
}

void revolver::reload() {
  if (mayReload()) loader_.begin(*this, clips());
}

void revolver::showRounds() {
  const int shown = std::max(0, currentammo);
  // With 4 left, rounds 0 to 3 show and the rest hide.
  for (std::size_t i = 0; i < rounds.size(); ++i)
    if (engine::GameObject* round = rounds[i].get()) round->setActive(static_cast<int>(i) < shown);
}

}  // namespace game
