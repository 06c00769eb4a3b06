/*
 * A reload here puts rounds in one at a time, run as a chain of stages. reload() starts Opening,
 * and advanceReload(), polled from update(), moves on once the current stage's clip has stopped:
 * Loading repeats per round, then Closing leads back to Idle. Each finished Loading stage moves
 * one round from ammo to currentammo, so a reload cut short keeps what is already in.
 */
#include "game/player/revolver.h"

#include <algorithm>

#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/player/camera_rotate.h"
#include "game/player/player_controller.h"
#include "game/player/raycast_fire.h"
#include "game/player/weapon_selector.h"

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

// The round models are set last, so they match whatever the two earlier steps did to currentammo
// this frame.
void revolver::update() {
  advanceReload();
  genericShooter::update();
  showRounds();
}

void revolver::onDisable() {
  genericShooter::onDisable();
  if (stage_ == Stage::Idle) return;
  // Hidden halfway: the reload starts over when the weapon comes back (isreloading stays
  // set for that); until then it holds neither the switch nor the ladder.
  stage_ = Stage::Idle;
  holdForReload(false);
  // Set after holdForReload(false), so the flag ends up true whatever that call does to it.
  isreloading = true;
}

void revolver::discharge() {
  // One ball whatever projectilecount says.
  if (raycastfire* firer = weaponfirer.get()) firer->firebullet();
}

void revolver::reload() {
  if (!mayReload()) return;
  if (std::min(clipSize - currentammo, ammo) <= 0) return;
  holdForReload(true);
  beginStage(Stage::Opening, reloadStartAnim, openSound);
}

void revolver::beginStage(Stage stage, const std::string& clip, const engine::AssetRef& sound) {
  stage_ = stage;
  stageClip_ = clip;
  playOn(myAudioSource.get(), sound);
  if (engine::Animation* anim = myanimation.get(); anim && !clip.empty()) anim->play(clip);
}

void revolver::advanceReload() {
  if (stage_ == Stage::Idle) return;
  // Without an Animation component nothing is waited for: one stage ends per update and the reload
  // still completes.
  if (const engine::Animation* anim = myanimation.get(); anim && anim->isPlaying(stageClip_)) return;
  switch (stage_) {
    case Stage::Loading:
      // The round went in as its clip ended.
      currentammo += 1;
      ammo -= 1;
      if (weaponselector* inv = inventory.get()) inv->UpdateCurrentWeaponAmmo(ammo);
      [[fallthrough]];
    case Stage::Opening:
      // With clipSize 6, currentammo 4 and ammo 5, Loading runs twice, leaving 6 and 3, then
      // Closing; with ammo 1 it runs once.
      if (currentammo < clipSize && ammo > 0)
        beginStage(Stage::Loading, reloadRoundAnim, roundSound);
      else
        beginStage(Stage::Closing, reloadEndAnim, closeSound);
      break;
    case Stage::Closing:
      stage_ = Stage::Idle;
      holdForReload(false);
      break;
    case Stage::Idle:
      break;
  }
}

void revolver::showRounds() {
  const int shown = std::max(0, currentammo);
  for (std::size_t i = 0; i < rounds.size(); ++i)
    if (engine::GameObject* round = rounds[i].get()) round->setActive(static_cast<int>(i) < shown);
}

}  // namespace game
