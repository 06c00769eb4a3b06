#include "game/weapons/rpg.h"

#include "engine/scene/registry.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/world.h"
#include "game/player/camera_rotate.h"

namespace game {

ROTLINE_BEHAVIOUR(RPG) {
  t.inherit<genericShooter>();
  t.field("projectile", &RPG::projectile);
  t.field("projectilePos", &RPG::projectilePos);
}

engine::GameObject* RPG::launch() {
  if (projectile.empty()) return nullptr;
  engine::GameObject* tube = projectilePos.get();
  const engine::Vec3 at = tube ? tube->position() : gameObject().position();
  // Along the view, not the tube: the tube sits off to the side of the middle of the screen.
  engine::Quat aim = gameObject().rotation();
  if (engine::GameObject* look = recoilCamera.get())
    aim = look->rotation();
  else if (tube)
    aim = tube->rotation();
  return engine::instantiate(world(), projectile, at, aim);
}

void RPG::fire() {
  if (clipPlaying()) return;
  kickModel();
  if (camerarotate* look = cameracontroller.get()) look->dorecoil(recoil);
  startRoutine(muzzleFlash());
  launch();
  playFireSound();
  if (engine::Animation* anim = myanimation.get(); anim && !fireAnim.empty()) anim->play(fireAnim, fireAnimSpeed);
  currentammo -= 1;
  // The rocket has left the tube; a reload puts the next one on halfway through.
  if (engine::GameObject* round = clipShell.get()) round->setActive(false);
  if (currentammo <= 0) reload();
}

}  // namespace game
