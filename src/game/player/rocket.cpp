/*
 * A self-propelled projectile that goes off on its first contact outside the player's own layers.
 * start() gives it a launch velocity and a lifetime, fixedUpdate() keeps pushing it, and
 * onCollisionEnter() leads to explode(), which spawns the effect, calls blast() and removes the
 * rocket. blast() is a free function that pushes the bodies in a sphere, damages the zombies among
 * them and returns how many it hurt.
 */
#include "game/player/rocket.h"

#include <vector>

#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/world.h"
#include "game/player/projectile.h"
#include "game/session/damage_manager.h"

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

// Walks up the parents from o, counting o itself, so a collider on a child of the rocket is also
// recognised as its own.
bool within(const engine::GameObject* o, const engine::GameObject* root) {
  for (; o; o = o->parent())
    if (o == root) return true;
  return false;
}
}  // namespace

void rocket::awake() {
  keepProjectilesOffPlayer(world());
  body_ = gameObject().getComponent<engine::Rigidbody>();
}

void rocket::start() {
  // A rocket that hits nothing is destroyed directly after waitTime, without passing through
  // explode().
  world().destroy(&gameObject(), waitTime);
  if (engine::Rigidbody* body = body_.get()) body->setVelocity(gameObject().forward() * launchSpeed);
}

void rocket::fixedUpdate() {
  // The force is along the rocket's local Z, so the thrust turns with it.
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
  // One rocket can report several contacts, and explode can also be called by name; the flag keeps
  // it to one blast.
  if (exploded_) return;
  exploded_ = true;
  engine::GameObject& self = gameObject();
  const engine::Vec3 at = self.position();
  if (!explosion.empty()) engine::instantiate(world(), explosion, at);
  blast(world(), at, radius, power, kBlastLift, &self);
  // The trail stays behind to thin out instead of vanishing with the rocket.
  if (engine::render::ParticleEmitter* smoke = trail.get()) {
    engine::GameObject& t = smoke->gameObject();
    t.setParent(nullptr);
    smoke->Stop();
    world().destroy(&t, kTrailLinger);
  }
  self.setActive(false);
  world().destroy(&self);
}

int blast(engine::World& world, const engine::Vec3& centre, float radius, float power, float lift,
          const engine::GameObject* self) {
  // Everything is gathered before anything is hurt: a zombie that dies is swapped for its
  // ragdoll at once, which changes the scene the overlap was taken from.
  std::vector<engine::Collider*> withBody;
  std::vector<engine::Handle<engine::Rigidbody>> bodies;
  for (engine::Collider* c : engine::physics(world).overlapSphere(centre, radius)) {
    if (!c) continue;
    if (self && within(&c->gameObject(), self)) continue;
    engine::Rigidbody* body = c->attachedRigidbody();
    // A collider with no rigidbody drops out here, so it is neither pushed nor considered for
    // damage.
    if (!body) continue;
    withBody.push_back(c);
    bool seen = false;
    // Each body is listed once: three colliders on one body would otherwise give it three pushes.
    for (const auto& b : bodies) seen = seen || b.get() == body;
    if (!seen) bodies.emplace_back(body);
  }
  const auto zombies = zombiesAmong(withBody, [](const engine::Collider&) { return true; });
  for (const auto& b : bodies)
    if (engine::Rigidbody* body = b.get()) body->addExplosionForce(power, centre, radius, lift);
  int hurt = 0;
  // Handles are checked again at use, since hurting one zombie may remove another; one that has
  // gone is skipped and not counted.
  for (const auto& z : zombies)
    if (DamageManager* zombie = z.get()) {
      zombie->ApplyDamage(rocket::kBlastDamage, engine::Vec3(0.0f), true, false);
      ++hurt;
    }
  return hurt;
}

}  // namespace game
