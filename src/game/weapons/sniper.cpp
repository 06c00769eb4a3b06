/*
 * Fires a shot and works the bolt as one routine, during which no other shot or reload can start.
 * fire() gives the kick and starts fireRoutine(), which shoots, plays the fire clip, then the bolt
 * clip. cycling_ is set from the routine's start to its end, and onDisable() clears it if the
 * weapon is hidden midway.
 */
#include "game/weapons/sniper.h"

#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/player/camera_rotate.h"
#include "game/weapons/raycast_fire.h"

namespace game {

ROTLINE_BEHAVIOUR(sniper) {
  t.inherit<genericShooter>();
  t.field("ejectshellAnim", &sniper::ejectshellAnim);
  t.field("boltSound", &sniper::boltSound);
}

void sniper::onDisable() {
  genericShooter::onDisable();
  cycling_ = false;  // hiding the weapon stopped the fire routine
}

void sniper::fire() {
  if (clipPlaying() || cycling_) return;
  kickModel();
  if (camerarotate* look = cameracontroller.get()) look->dorecoil(recoil);
  shakeShotOrigin();
  startRoutine(fireRoutine());
}

void sniper::reload() {
  if (cycling_) return;  // the bolt comes first
  genericShooter::reload();
}

engine::Routine sniper::fireRoutine() {
  cycling_ = true;
  startRoutine(muzzleFlash());
  if (raycastfire* firer = weaponfirer.get()) firer->fire();
  playFireSound();
  engine::Animation* anim = myanimation.get();
  // The wait below divides by this, so zero or less falls back to 1; a 0.8 s clip at speed 2 waits
  // 0.4 s.
  const float speed = fireAnimSpeed > 0.0f ? fireAnimSpeed : 1.0f;
  if (anim && !fireAnim.empty()) anim->play(fireAnim, speed);
  currentammo -= 1;
  co_await engine::wait(anim ? anim->clipLength(fireAnim) / speed : 0.0f);
  playOn(myAudioSource.get(), boltSound);
  anim = myanimation.get();
  if (anim && !ejectshellAnim.empty()) anim->play(ejectshellAnim);
  startRoutine(ejectShell());
  co_await engine::wait(anim ? anim->clipLength(ejectshellAnim) : 0.0f);
  cycling_ = false;
}

}  // namespace game
