/*
 * Loads shell by shell through Starting, repeated Loading and Ending, each stage lasting as long
 * as its clip plays. Unlike a plain timed reload it can be broken off: update() watches "Fire1"
 * while loading and sets stopLoading_, which advanceReload() honours at the next stage change.
 * Shells already counted into currentammo stay there.
 */
#include "game/player/shotgun.h"

#include <algorithm>

#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/player/player_controller.h"
#include "game/player/weapon_selector.h"

namespace game {

ROTLINE_BEHAVIOUR(shotgun) {
  t.inherit<blaster>();
  t.field("reloadStartAnim", &shotgun::reloadStartAnim);
  t.field("reloadShellAnim", &shotgun::reloadShellAnim);
  t.field("reloadEndAnim", &shotgun::reloadEndAnim);
  t.field("startSound", &shotgun::startSound);
  t.field("shellSound", &shotgun::shellSound);
  t.field("endSound", &shotgun::endSound);
  t.field("handShell", &shotgun::handShell);
}

// A trigger still held from before the reload is not a request to stop; it must be released and
// pressed again. It is read before advanceReload(), so a press in the very frame a shell's clip
// ends still prevents the next shell.
void shotgun::update() {
  if (loading()) {
    if (!held("Fire1"))
      triggerFreed_ = true;
    else if (triggerFreed_)
      stopLoading_ = true;
  }
  advanceReload();
  genericShooter::update();
}

void shotgun::onDisable() {
  blaster::onDisable();
  if (stage_ == Stage::Idle) return;
  // Hidden halfway: the reload starts over when the weapon comes back (isreloading stays
  // set for that) and loads what is still missing; until then it holds neither the switch
  // nor the ladder.
  stage_ = Stage::Idle;
  holdForReload(false);
  isreloading = true;
  showHandShell(false);
}

void shotgun::fire() {
  if (loading()) return;
  blaster::fire();
}

void shotgun::reload() {
  if (cycling() || !mayReload()) return;
  // The smaller of the free space and the reserve is what can be loaded; at 0 no stage starts and
  // nothing is held.
  if (std::min(clipSize - currentammo, ammo) <= 0) return;
  holdForReload(true);
  triggerFreed_ = !held("Fire1");
  stopLoading_ = false;
  showHandShell(true);
  beginStage(Stage::Starting, reloadStartAnim, startSound);
}

void shotgun::showHandShell(bool show) {
  if (engine::GameObject* held = handShell.get()) held->setActive(show);
}

void shotgun::beginStage(Stage stage, const std::string& clip, const engine::AssetRef& sound) {
  stage_ = stage;
  stageClip_ = clip;
  playOn(myAudioSource.get(), sound);
  if (engine::Animation* anim = myanimation.get(); anim && !clip.empty()) anim->play(clip);
}

void shotgun::advanceReload() {
  if (stage_ == Stage::Idle) return;
  if (const engine::Animation* anim = myanimation.get(); anim && anim->isPlaying(stageClip_)) return;
  switch (stage_) {
    case Stage::Loading:
      // The shell went in as its clip ended.
      currentammo += 1;
      ammo -= 1;
      if (weaponselector* inv = inventory.get()) inv->UpdateCurrentWeaponAmmo(ammo);
      [[fallthrough]];
    case Stage::Starting:
      // A stop request waits for at least one shell. Pressed during Starting with currentammo 0,
      // one shell still goes in and Ending follows; with 3 already in, Ending follows at once.
      if (currentammo < clipSize && ammo > 0 && !(stopLoading_ && currentammo > 0)) {
        beginStage(Stage::Loading, reloadShellAnim, shellSound);
      } else {
        showHandShell(false);
        beginStage(Stage::Ending, reloadEndAnim, endSound);
      }
      break;
    case Stage::Ending:
      stage_ = Stage::Idle;
      holdForReload(false);
      break;
    case Stage::Idle:
      break;
  }
}

}  // namespace game
