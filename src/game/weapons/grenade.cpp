/*
 * Keeps the thrown body clear of the player's layers, then lets a fuse coroutine run from start to
 * the spawn of the explosion and the removal of the object.
 */
#include "game/weapons/grenade.h"

#include "engine/scene/registry.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/world.h"
#include "game/weapons/projectile.h"

namespace game {

ROTLINE_BEHAVIOUR(grenade) {
  t.field("explosion", &grenade::explosion);
  t.field("waitTime", &grenade::waitTime).range(0, 600);
  t.field("hitpoints", &grenade::hitpoints).range(-1000000, 1000000);
  t.method("Damage", &grenade::Damage);
}

void grenade::awake() { keepProjectilesOffPlayer(world()); }

void grenade::start() { startRoutine(fuse()); }

void grenade::Damage(float damage) { hitpoints -= damage; }

engine::Routine grenade::fuse() {
  co_await engine::wait(waitTime);
  engine::GameObject& self = gameObject();
  // Spawned before the destroy, since the place and rotation are read from this object.
  if (!explosion.empty()) engine::instantiate(world(), explosion, self.position(), self.rotation());
  world().destroy(&self);
}

}  // namespace game
