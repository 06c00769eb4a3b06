/*
 * Steps a reload through opening, one loading stage per round and closing, on the gun it is
 * handed. A successful begin holds the gun, each advance call moves on at most one stage once the
 * current clip has ended, and closing or cut releases the hold. On a gun without an animation
 * every call moves on at once.
 */
#include "game/weapons/round_reload.h"

#include <algorithm>

#include "engine/anim/animation.h"
#include "game/weapons/generic_shooter.h"
#include "game/weapons/weapon_selector.h"

namespace game {

bool RoundReload::begin(genericShooter& gun, const Clips& clips) {
  // With 4 of 6 in the clip and 1 in reserve this is 1, so the reload starts, loads that round and
  // closes.
  if (std::min(gun.clipSize - gun.currentammo, gun.ammo) <= 0) return false;
  gun.holdForReload(true);
  beginStage(gun, Stage::Opening, clips.open, clips.openSound);
  return true;
}

void RoundReload::beginStage(genericShooter& gun, Stage stage, const std::string& clip, const engine::AssetRef& sound) {
  stage_ = stage;
  clip_ = clip;
  gun.playOn(gun.myAudioSource.get(), sound);
  if (engine::Animation* anim = gun.myanimation.get(); anim && !clip.empty()) anim->play(clip);
}

RoundReload::Stage RoundReload::advance(genericShooter& gun, const Clips& clips, const std::function<bool()>& another) {
  if (stage_ == Stage::Idle) return stage_;
  if (const engine::Animation* anim = gun.myanimation.get(); anim && anim->isPlaying(clip_)) return stage_;
  switch (stage_) {
    case Stage::Loading:
      // The round went in as its clip ended.
      gun.currentammo += 1;
      gun.ammo -= 1;
      if (weaponselector* inv = gun.inventory.get()) inv->UpdateCurrentWeaponAmmo(gun.ammo);
      [[fallthrough]];
    case Stage::Opening:
      if (gun.currentammo < gun.clipSize && gun.ammo > 0 && (!another || another()))
        beginStage(gun, Stage::Loading, clips.round, clips.roundSound);
      else
        beginStage(gun, Stage::Closing, clips.close, clips.closeSound);
      break;
    case Stage::Closing:
      stage_ = Stage::Idle;
      gun.holdForReload(false);
      break;
    case Stage::Idle:
      break;
  }
  return stage_;
}

void RoundReload::cut(genericShooter& gun) {
  if (stage_ == Stage::Idle) return;
  // A round whose clip is still playing is not counted: only a finished loading stage moves one
  // from the reserve.
  stage_ = Stage::Idle;
  gun.holdForReload(false);
  gun.isreloading = true;
}

}  // namespace game
