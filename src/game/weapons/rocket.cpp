/*
 * Drives a rigid body from launch to a single explosion. Awake caches the body and sets up the
 * layer rules, start gives the launch speed and schedules removal, and each physics step adds
 * thrust until a collision calls explode. The exploded_ flag is what holds explode to one run.
 */
#include "game/weapons/rocket.h"

#include <vector>

#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/world.h"
#include "game/weapons/projectile.h"

namespace game {

ROTLINE_BEHAVIOUR(rocket) {
  t.field("speed", &rocket::speed).range(0, 100000);
  t.field("explosion", &rocket::explosion);
  t.field("waitTime", &rocket::waitTime).range(0.01, 600);
  t.field("radius", &rocket::radius).range(0, 1000);
  t.field("power", &rocket::power).range(0, 1000000);
  t.field("launchSpeed", &rocket::launchSpeed).range(0, 1000);
  t.field("trail", &rocket::trail);
  t.method("explode", &rocket::explode);
}

namespace {
// How long the smoke trail hangs on after the rocket has gone.
constexpr float kTrailLinger = 2.5f;

}  // namespace

void rocket::awake() {
  keepProjectilesOffPlayer(world());
  body_ = gameObject().getComponent<engine::Rigidbody>();
}

void rocket::start() {
  // Running out of time removes the rocket without an explosion.
  world().destroy(&gameObject(), waitTime);
  if (engine::Rigidbody* body = body_.get()) body->setVelocity(gameObject().forward() * launchSpeed);
}

void rocket::fixedUpdate() {
  // The force is in the body's own axes, so the thrust follows the nose as the rocket turns.
  if (engine::Rigidbody* body = body_.get(); body && !exploded_) body->addRelativeForce({0.0f, 0.0f, speed});
}

void rocket::onCollisionEnter(const engine::Collision& collision) {
  if (collision.gameObject) {
    const int layer = collision.gameObject->layer();
    if (layer == kPlayerLayer || layer == kWeaponLayer) return;
  }
  explode();
}

void rocket::explode() {
  if (exploded_) return;
  // Set before the blast, so a call that comes back in during it does nothing.
  exploded_ = true;
  engine::GameObject& self = gameObject();
  const engine::Vec3 at = self.position();
  if (!explosion.empty()) engine::instantiate(world(), explosion, at);
  blast(world(),
        {.centre = at, .radius = radius, .power = power, .lift = kBlastLift, .damage = kBlastDamage, .spare = &self});
  // The trail stays behind to thin out instead of vanishing with the rocket.
  if (engine::render::ParticleEmitter* smoke = trail.get()) {
    engine::GameObject& t = smoke->gameObject();
    // Must come before the rocket is switched off and destroyed, or the smoke would go with it.
    t.setParent(nullptr);
    smoke->Stop();
    world().destroy(&t, kTrailLinger);
  }
  self.setActive(false);
  world().destroy(&self);
}

}  // namespace game
