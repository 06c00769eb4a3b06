/*
 * Fires two guns in turn from one shared round count. fire picks the side by fireleft, plays the
 * shot on that side's own parts, and starts the reload itself when the count runs out. reload lets
 * genericShooter do the work and adds a routine that hides both magazines for half the reload
 * clip. The clip players used by fire are looked up in awake.
 */
#include "game/weapons/akimbo_shooter.h"

#include "engine/physics/rigidbody.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/world.h"
#include "game/player/camera_rotate.h"
#include "game/weapons/raycast_fire.h"

namespace game {

ROTLINE_BEHAVIOUR(akimboShooter) {
  t.inherit<genericShooter>();
  t.field("left", &akimboShooter::left);
  t.field("right", &akimboShooter::right);
}

void akimboShooter::awake() {
  genericShooter::awake();
  // A side without a gun keeps an empty animation handle; fire then neither waits for it nor plays
  // its clip.
  for (Hand* hand : {&left, &right})
    if (engine::GameObject* gun = hand->gun.get()) hand->animation = gun->getComponent<engine::Animation>();
}

void akimboShooter::onEnable() {
  // A reload cut short left the magazines out; the restarted reload hides them again.
  showMagazines(true);
}

void akimboShooter::onDisable() {
  genericShooter::onDisable();
  // A flash routine cut short by hiding the weapon would leave its muzzle lit, so both are put out
  // here.
  for (const Hand* hand : {&left, &right})
    if (engine::GameObject* flash = hand->muzzle.get()) flash->setActive(false);
}

void akimboShooter::showMagazines(bool show) {
  for (const Hand* hand : {&left, &right})
    if (engine::GameObject* mag = hand->magazine.get()) mag->setActive(show);
}

void akimboShooter::fire() {
  if (clipPlaying()) return;
  // Either gun's clip blocks the shot, not just that of the gun whose turn it is.
  for (const Hand* hand : {&left, &right})
    if (const engine::Animation* anim = hand->animation.get(); anim && anim->isPlaying()) return;
  Hand& hand = fireleft ? left : right;
  // Flipped only after the checks above, so a refused call does not cost a gun its turn.
  fireleft = !fireleft;
  kickModel();
  if (camerarotate* look = cameracontroller.get()) look->dorecoil(recoil);
  shakeShotOrigin();
  startRoutine(muzzleFlash(hand.muzzle, hand.smoke));
  if (raycastfire* firer = weaponfirer.get()) firer->fire();
  if (engine::AudioSource* source = hand.fireSource.get(); source && !fireSound.empty()) {
    source->pitch = 0.9f + world().random().range(0.0f, 1.0f) * 0.1f;
    source->setClip(fireSound);
    source->loop = false;
    source->play();
  }
  if (engine::Animation* anim = hand.animation.get(); anim && !hand.fireClip.empty())
    anim->play(hand.fireClip, fireAnimSpeed);
  currentammo -= 1;
  startRoutine(ejectShell(hand.shellPos));
  if (currentammo <= 0) reload();
}

void akimboShooter::reload() {
  const bool was = isreloading;
  genericShooter::reload();
  // The base may decline to reload, or one may be under way already; magazines drop only when this
  // very call started a reload.
  if (was || !isreloading) return;
  // The base reload swaps the one magazine it knows of; both guns drop theirs.
  const engine::Animation* anim = myanimation.get();
  // A two-second reload clip keeps the magazines out for one second; without a clip player the
  // wait is zero.
  startRoutine(magazinesRoutine(anim ? anim->clipLength(reloadAnim) * 0.5f : 0.0f));
}

engine::Routine akimboShooter::magazinesRoutine(float half) {
  showMagazines(false);
  co_await engine::wait(half);
  showMagazines(true);
}

}  // namespace game
