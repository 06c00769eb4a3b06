#include "game/weapons/shield.h"

#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/player/camera_rotate.h"
#include "game/player/player_controller.h"
#include "game/weapons/raycast_fire.h"

namespace game {

ROTLINE_BEHAVIOUR(shield) {
  t.inherit<genericShooter>();
  t.field("guardAnim", &shield::guardAnim);
  t.field("unguardAnim", &shield::unguardAnim);
  t.field("guardSound", &shield::guardSound);
  t.field("shieldModel", &shield::shieldModel);
}

void shield::awake() {
  genericShooter::awake();
  if (const engine::GameObject* model = shieldModel.get()) {
    restPosition_ = model->localPosition();
    restRotation_ = model->localRotation();
  }
}

bool shield::busyWithOtherClip() const {
  const engine::Animation* anim = myanimation.get();
  return anim && anim->isPlaying() && !anim->isPlaying(guardAnim) && !anim->isPlaying(unguardAnim);
}

void shield::update() {
  const playercontroller* pc = playercontrol.get();
  const bool wanted = held("Aim") && !retract && !(pc && pc->running);
  // The stance waits for a shot, a reload or the ready clip to end rather than cut it.
  if (wanted != isguarding && !isreloading && !busyWithOtherClip()) {
    isguarding = wanted;
    startRoutine(doguard());
  }
  genericShooter::update();
}

engine::Routine shield::doguard() {
  const int change = ++stanceChanges_;
  guardraised = false;
  const std::string& clip = isguarding ? guardAnim : unguardAnim;
  playOn(myAudioSource.get(), guardSound);
  engine::Animation* anim = myanimation.get();
  if (anim && !clip.empty()) anim->play(clip);
  if (!isguarding) co_return;
  co_await engine::wait(anim ? anim->clipLength(clip) : 0.0f);
  if (change == stanceChanges_ && isguarding) guardraised = true;
}

void shield::onDisable() {
  genericShooter::onDisable();
  // Shown again, it comes up lowered; a held "Aim" raises it anew.
  isguarding = guardraised = false;
  if (engine::GameObject* model = shieldModel.get()) {
    model->setLocalPosition(restPosition_);
    model->setLocalRotation(restRotation_);
  }
}

void shield::discharge() {
  // The pistol beside the shield throws one ball whatever projectilecount says.
  if (raycastfire* firer = weaponfirer.get()) firer->firebullet();
}

}  // namespace game
