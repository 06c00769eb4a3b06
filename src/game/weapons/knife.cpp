/*
 * Turns a held fire button into a delayed stab. update checks that nothing blocks a new blow,
 * attack starts the sound, the clip and a coroutine, and after the delay the coroutine writes the
 * blade's numbers into the raycastfire, fires it and passes the zombie met to struck.
 */
#include "game/weapons/knife.h"

#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/weapons/raycast_fire.h"
#include "game/zombies/damage_manager.h"

namespace game {

ROTLINE_BEHAVIOUR(knife) {
  t.inherit<specialWeapon>();
  t.field("damage", &knife::damage).range(0, 100000);
  t.field("reach", &knife::reach).range(0, 100);
  t.field("force", &knife::force).range(0, 100000);
  t.field("strikeDelay", &knife::strikeDelay).range(0, 10);
  t.field("rayfirer", &knife::rayfirer);
  t.method("attack", &knife::attack);
}

void knife::awake() {
  specialWeapon::awake();
  if (engine::GameObject* origin = rayfirer.get()) weaponfirer = origin->getComponent<raycastfire>();
}

void knife::update() {
  specialWeapon::update();
  if (canfire && held("Fire1") && !clipPlaying() && !striking_) attack();
}

void knife::attack() {
  playAttackSound();
  playClip(attackAnim);
  startRoutine(strikeRoutine());
}

engine::Routine knife::strikeRoutine() {
  // Covers the delay before the blow, when a missing or very short clip would let update start a
  // second stab.
  striking_ = true;
  co_await engine::wait(strikeDelay);
  striking_ = false;
  raycastfire* firer = weaponfirer.get();
  if (!firer) co_return;
  // The blow is a shot of the blade's reach along the middle of the view.
  firer->damage = damage;
  firer->range = reach;
  firer->force = force;
  firer->inaccuracy = 0.0f;
  firer->projectilecount = 1;
  firer->kind = HitKind::blade;
  const engine::GameObject& origin = firer->gameObject();
  const engine::Vec3 direction = origin.forward();
  engine::Handle<DamageManager> met;
  engine::RaycastHit hit;
  // Looked up before the shot, because the blow itself may remove the zombie; struck then gets
  // null.
  if (engine::physics(world()).raycast(origin.position(), direction, reach, hit) && hit.collider)
    met = zombieOf(*hit.collider);
  firer->fire();
  struck(met.get(), direction);
}

}  // namespace game
