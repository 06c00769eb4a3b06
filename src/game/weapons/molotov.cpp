/*
 * Carries a throw through three behaviours that hand over by spawning templates. The weapon waits
 * for the release, spends a round and launches the bottle; the bottle breaks on its first valid
 * contact and looks for the ground below; the patch then burns at a fixed rate until its lifetime
 * ends.
 */
#include "game/weapons/molotov.h"

#include <glm/geometric.hpp>

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/world.h"
#include "game/zombies/damage_manager.h"

namespace game {

ROTLINE_BEHAVIOUR(molotov) {
  t.inherit<specialWeapon>();
  t.field("projectile", &molotov::projectile);
  t.field("throwSpeed", &molotov::throwSpeed).range(0, 200);
  t.field("throwLift", &molotov::throwLift).range(-50, 50);
  t.field("releaseDelay", &molotov::releaseDelay).range(0, 5);
  t.method("throwBottle", &molotov::throwBottle);
}

ROTLINE_BEHAVIOUR(molotovBottle) {
  t.field("firePatch", &molotovBottle::firePatch);
  t.field("lifetime", &molotovBottle::lifetime).range(0.1, 600);
}

ROTLINE_BEHAVIOUR(firePatch) {
  t.field("radius", &firePatch::radius).range(0, 100);
  t.field("height", &firePatch::height).range(0, 100);
  t.field("damage", &firePatch::damage).range(0, 100000);
  t.field("tick", &firePatch::tick).range(0.01, 60);
  t.field("lifetime", &firePatch::lifetime).range(0.01, 600);
  t.method("burn", &firePatch::burn);
}

void molotov::update() {
  specialWeapon::update();
  if (canfire && !isreloading && !throwing && currentammo > 0 && held("Fire1") && !clipPlaying()) throwBottle();
}

void molotov::throwBottle() {
  // Registered as a method, so it can be called without update's checks; these two are made again
  // to keep a throw from overlapping another or using an empty hand.
  if (throwing || currentammo <= 0) return;
  playAttackSound();
  playClip(attackAnim);
  startRoutine(throwRoutine());
}

engine::Routine molotov::throwRoutine() {
  throwing = true;
  co_await engine::wait(releaseDelay);
  throwing = false;
  // Read after the delay, so the bottle goes where the player looks at the release, not at the
  // button press.
  const engine::Vec3 dir = aimDirection();
  spendRound();
  engine::GameObject* bottle = engine::instantiate(world(), projectile, aimOrigin() + dir * 0.5f);
  if (!bottle) co_return;
  bottle->lookAt(bottle->position() + dir);
  if (engine::Rigidbody* body = bottle->getComponent<engine::Rigidbody>()) {
    // With the default 14 and 4, a level throw climbs at about 16 degrees.
    body->setVelocity(dir * throwSpeed + engine::Vec3(0.0f, throwLift, 0.0f));
    body->setAngularVelocity(bottle->right() * 8.0f);
  }
}

// Before its first physics step: it starts inside the player's capsule.
void molotovBottle::awake() { keepProjectilesOffPlayer(world()); }

void molotovBottle::start() { world().destroy(&gameObject(), lifetime); }

void molotovBottle::onCollisionEnter(const engine::Collision& collision) {
  if (broken_) return;
  if (collision.gameObject) {
    const int layer = collision.gameObject->layer();
    if (layer == kPlayerLayer || layer == kWeaponLayer) return;
  }
  // Further contacts can arrive before the object is gone; the flag keeps it to one fire.
  broken_ = true;
  engine::GameObject& self = gameObject();
  // The fire lies on the ground under the break, also when the bottle broke on a zombie.
  engine::Vec3 at = self.position();
  engine::RaycastHit ground;
  auto& physics = engine::physics(world());
  // The ray starts 0.2 up so that it does not begin beneath the floor the bottle touches. Zombies
  // and anything with a rigidbody are passed over, and if nothing else lies below, the fire stays
  // at the break.
  for (const engine::RaycastHit& h :
       physics.raycastAll(at + engine::Vec3(0.0f, 0.2f, 0.0f), engine::Vec3(0, -1, 0), 20.0f, kStrikeLayers))
    if (h.collider && !zombieOf(*h.collider) && !h.rigidbody) {
      at = h.point;
      break;
    }
  if (!firePatch.empty()) engine::instantiate(world(), firePatch, at);
  self.setActive(false);
  world().destroy(&self);
}

void firePatch::start() {
  nextBurn_ = world().time().time;
  world().destroy(&gameObject(), lifetime);
}

void firePatch::update() {
  // A frame longer than a tick deals each burn it covers, and adding the tick to the due time
  // keeps the rate even. The tick must be above zero or this loop would not end.
  while (world().time().time >= nextBurn_ - 1e-6) {
    burn();
    nextBurn_ += tick;
  }
}

void firePatch::burn() {
  const engine::Vec3 base = gameObject().position();
  const engine::Vec3 middle = base + engine::Vec3(0.0f, height * 0.5f, 0.0f);
  // The sphere encloses the whole cylinder: radius 2.5 and height 2 give about 2.69. The filter
  // below then cuts it down to the cylinder.
  const float reach = glm::length(engine::Vec3(radius, height * 0.5f, 0.0f));
  const auto colliders = engine::physics(world()).overlapSphere(middle, reach, kStrikeLayers);
  const auto inside = zombiesAmong(colliders, [&](const engine::Collider& c) {
    // Inside the upright cylinder over the patch: the collider's point nearest to its axis.
    const engine::Vec3 mid = c.gameObject().transformPoint(c.center);
    const engine::Vec3 onAxis(base.x, glm::clamp(mid.y, base.y, base.y + height), base.z);
    const engine::Vec3 p = c.closestPoint(onAxis);
    const float across = glm::length(engine::Vec3(p.x - base.x, 0.0f, p.z - base.z));
    return across <= radius && p.y >= base.y - 0.25f && p.y <= base.y + height;
  });
  for (const auto& zombie : inside)
    if (DamageManager* z = zombie.get())
      z->ApplyDamage({.amount = damage, .point = z->gameObject().position(), .kind = HitKind::fire});
}

}  // namespace game
