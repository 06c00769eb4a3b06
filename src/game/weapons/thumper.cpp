/*
 * Fires two barrels in turn and reloads in two timed stages. fire() flips fireleft after picking
 * that barrel's flash and smoke, and calls reload() when the clip runs out. reload() measures both
 * clips and breakOpenRoutine() waits on them, holding the weapon until the ammunition, the
 * inventory's reserve and fireleft are set.
 */
#include "game/weapons/thumper.h"

#include <algorithm>

#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/player/camera_rotate.h"
#include "game/player/player_controller.h"
#include "game/weapons/raycast_fire.h"
#include "game/weapons/weapon_selector.h"

namespace game {

ROTLINE_BEHAVIOUR(Thumper) {
  t.inherit<genericShooter>();
  t.field("muzzleleft", &Thumper::muzzleleft);
  t.field("muzzleright", &Thumper::muzzleright);
  t.field("smokeleft", &Thumper::smokeleft);
  t.field("smokeright", &Thumper::smokeright);
  t.field("reloadAnim2", &Thumper::reloadAnim2);
  t.field("reloadSound2", &Thumper::reloadSound2);
}

void Thumper::onDisable() {
  genericShooter::onDisable();
  // A flash routine stopped by hiding cannot switch its flash off, so both are put out here or one
  // could still be lit on return.
  for (const auto& flash : {muzzleleft, muzzleright})
    if (engine::GameObject* f = flash.get()) f->setActive(false);
}

void Thumper::fire() {
  if (clipPlaying()) return;
  kickModel();
  if (camerarotate* look = cameracontroller.get()) look->dorecoil(recoil);
  startRoutine(fireleft ? muzzleFlash(muzzleleft, smokeleft) : muzzleFlash(muzzleright, smokeright));
  fireleft = !fireleft;
  if (raycastfire* firer = weaponfirer.get()) firer->fire();
  playFireSound();
  if (engine::Animation* anim = myanimation.get(); anim && !fireAnim.empty()) anim->play(fireAnim, fireAnimSpeed);
  currentammo -= 1;
  if (currentammo <= 0) reload();
}

void Thumper::reload() {
  if (!mayReload()) return;
  const engine::Animation* anim = myanimation.get();
  // Without an Animation both lengths are 0, and the reload goes through its stages with no real
  // wait.
  const float open = anim ? anim->clipLength(reloadAnim) : 0.0f;
  const float close = anim ? anim->clipLength(reloadAnim2) : 0.0f;
  startRoutine(breakOpenRoutine(open, close));
}

engine::Routine Thumper::breakOpenRoutine(float openLength, float closeLength) {
  holdForReload(true);
  ammoToReload = std::min(clipSize, ammo);
  // The breech opens: the spent cases fly out and the loaded shells leave the view.
  const int spent = std::clamp(clipSize - currentammo, 0, 2);
  // With a clipSize of 2 and one shell left, one case flies out; a full clip throws none.
  for (int i = 0; i < spent; ++i) startRoutine(ejectShell());
  if (engine::GameObject* shells = clipShell.get()) shells->setActive(false);
  playOn(myAudioSource.get(), reloadSound);
  if (engine::Animation* anim = myanimation.get(); anim && !reloadAnim.empty()) anim->play(reloadAnim);
  co_await engine::wait(openLength * 0.5f);
  if (engine::GameObject* shells = clipShell.get()) shells->setActive(true);
  co_await engine::wait(openLength * 0.5f);

  playOn(myAudioSource.get(), reloadSound2);
  if (engine::Animation* anim = myanimation.get(); anim && !reloadAnim2.empty()) anim->play(reloadAnim2);
  co_await engine::wait(closeLength);
  // The reserve is read again after the clips, so what is taken never exceeds what it holds now;
  // nothing is taken if hiding stops the routine first.
  const int taken = std::min(ammoToReload, ammo);
  currentammo = taken;
  ammo -= taken;
  if (weaponselector* inv = inventory.get()) inv->UpdateCurrentWeaponAmmo(ammo);
  fireleft = true;
  holdForReload(false);
}

}  // namespace game
