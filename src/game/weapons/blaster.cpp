/*
 * Runs each shot as one routine: flash, ray, sound and fire clip, then the pump with its sound and
 * shell. cycling_ is up from the shot to the end of the pump, and both fire and reload turn back
 * while it is.
 */
#include "game/weapons/blaster.h"

#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/player/camera_rotate.h"
#include "game/weapons/raycast_fire.h"

namespace game {

ROTLINE_BEHAVIOUR(blaster) {
  t.inherit<genericShooter>();
  t.field("pumpSound", &blaster::pumpSound);
  t.field("pumpAnim", &blaster::pumpAnim);
}

void blaster::awake() {
  genericShooter::awake();
  // Loaded here because statsAtStart answers false.
  InitStats();
}

void blaster::onDisable() {
  genericShooter::onDisable();
  cycling_ = false;  // hiding the weapon stopped the routine
}

void blaster::fire() {
  if (clipPlaying() || cycling_) return;
  kickModel();
  if (camerarotate* look = cameracontroller.get()) look->dorecoil(recoil);
  startRoutine(fireRoutine());
}

void blaster::reload() {
  if (cycling_) return;  // the pump comes first
  genericShooter::reload();
}

engine::Routine blaster::fireRoutine() {
  cycling_ = true;
  startRoutine(muzzleFlash());
  if (raycastfire* firer = weaponfirer.get()) firer->fire();
  playFireSound();
  engine::Animation* anim = myanimation.get();
  if (anim && !fireAnim.empty()) anim->play(fireAnim);
  // The round is spent before the first wait, so hiding the weapon before the pump does not give
  // it back.
  currentammo -= 1;
  co_await engine::wait(anim ? anim->clipLength(fireAnim) : 0.0f);
  playOn(myAudioSource.get(), pumpSound);
  // Looked up again because the clip player may have gone during the wait.
  anim = myanimation.get();
  if (anim && !pumpAnim.empty()) anim->play(pumpAnim);
  startRoutine(ejectShell());
  co_await engine::wait(anim ? anim->clipLength(pumpAnim) : 0.0f);
  // Lowered only after the pump clip's length has passed; lowering it sooner would let a held
  // trigger cut the pump off.
  cycling_ = false;
}

}  // namespace game
