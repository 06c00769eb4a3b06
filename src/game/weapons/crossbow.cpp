/*
 * Fires one bolt per shot while Fire1 is held: update checks the weapon's state and shoot launches
 * the bolt and spends the round. Playing attackAnim holds back the next shot through clipPlaying.
 */
#include "game/weapons/crossbow.h"

#include "engine/scene/registry.h"
#include "engine/scene/world.h"

namespace game {

ROTLINE_BEHAVIOUR(crossbow) {
  t.inherit<specialWeapon>();
  t.field("projectile", &crossbow::projectile);
  t.field("boltSpeed", &crossbow::boltSpeed).range(0, 1000);
  t.field("damage", &crossbow::damage).range(0, 100000);
  t.method("shoot", &crossbow::shoot);
}

void crossbow::update() {
  specialWeapon::update();
  if (canfire && !isreloading && currentammo > 0 && held("Fire1") && !clipPlaying()) shoot();
}

void crossbow::shoot() {
  // Tested again because shoot is also registered as a method and can be called without update's
  // checks.
  if (currentammo <= 0 || isreloading) return;
  launchArrow(world(), projectile, aimOrigin(), aimDirection(), boltSpeed, damage);
  spendRound();
  playAttackSound();
  playClip(attackAnim);
}

}  // namespace game
