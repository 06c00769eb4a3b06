/*
 * Provides the helpers that weapons use to find, push and hurt what they reach, and flies the
 * arrow. zombieOf leads from a collider to its zombie, zombiesAmong uses it to list each zombie
 * once, and blast and zombiesInCone build on both. launchArrow spawns an arrow, whose update casts
 * a ray along each step and gives what it meets to hit, which deals the damage through
 * shootZombie. Zombies are held by handle across calls that may remove them.
 */
#include "game/weapons/projectile.h"

#include <cmath>
#include <glm/geometric.hpp>

#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/world.h"
#include "game/player/camera_rotate.h"
#include "game/player/find_player.h"
#include "game/player/player_controller.h"
#include "game/session/wave_manager.h"
#include "game/zombies/damage_manager.h"

namespace game {

// Player and camera handles that are already set win over the search. The two component handles
// are looked up from whichever objects result, and stay as they were when their object is missing.
void linkWeaponToPlayer(engine::World& world, engine::Handle<engine::GameObject>& player,
                        engine::Handle<engine::GameObject>& recoilCamera, engine::Handle<playercontroller>& body,
                        engine::Handle<camerarotate>& look) {
  const PlayerParts me = findPlayer(world);
  if (!player) player = me.object;
  if (!recoilCamera && me.pitchLook) recoilCamera = &me.pitchLook->gameObject();
  if (engine::GameObject* p = player.get()) body = p->getComponent<playercontroller>();
  if (engine::GameObject* l = recoilCamera.get()) look = l->getComponent<camerarotate>();
}

ROTLINE_BEHAVIOUR(arrow) {
  t.field("velocity", &arrow::velocity);
  t.field("damage", &arrow::damage).range(0, 100000);
  t.field("gravity", &arrow::gravity).range(-10, 10);
  t.field("force", &arrow::force).range(0, 100000);
  t.field("lifetime", &arrow::lifetime).range(0.01, 600);
  t.field("stuckTime", &arrow::stuckTime).range(0, 600);
  t.field("impactblood", &arrow::impactblood);
  t.field("impactsurface", &arrow::impactsurface);
}

// The rules are set on the world's layers, so they hold for all projectiles there, not just the
// caller, and projectiles also pass through each other.
void keepProjectilesOffPlayer(engine::World& world) {
  engine::PhysicsWorld& physics = engine::physics(world);
  physics.ignoreLayerCollision(kProjectileLayer, kPlayerLayer);
  physics.ignoreLayerCollision(kProjectileLayer, kWeaponLayer);
  physics.ignoreLayerCollision(kProjectileLayer, kProjectileLayer);
}

// The root counts as under itself; a null object or a null root gives false.
bool isUnder(const engine::GameObject* o, const engine::GameObject* root) {
  for (; o; o = o->parent())
    if (o == root) return true;
  return false;
}

// The "head" tag is read from the struck part itself, while the zombie is searched for up its
// parents. Damage loses its fraction before it is doubled: 37.9 deals 37, or 74 on the head.
ShotOutcome shootZombie(engine::GameObject& part, float damage, HitKind kind, const engine::Vec3& at,
                        const engine::Vec3& direction) {
  DamageManager* zombie = part.getComponentInParent<DamageManager>();
  if (!zombie) return ShotOutcome::noZombie;
  engine::Handle<DamageManager> zombieHandle = zombie;
  const bool head = part.tag() == "head";
  const float whole = std::trunc(damage);
  const float length = glm::length(direction);
  zombie->ApplyDamage({.amount = head ? 2.0f * whole : whole,
                       .point = part.position(),
                       .direction = length > 1e-6f ? direction / length : engine::Vec3(0.0f),
                       .kind = kind,
                       .headshot = head});
  // Fetched again because the damage may have removed the zombie. A missing one counts as down,
  // and so does one with less than 1 hit point.
  zombie = zombieHandle.get();
  if (zombie && zombie->hp >= 1) return ShotOutcome::standing;
  if (WaveManager* waves = WaveManager::instance.get(); waves && !waves->bloodExplosion.empty())
    engine::instantiate(part.world(), waves->bloodExplosion, at, engine::eulerDegrees({0.0f, 0.0f, 1.0f}));
  return ShotOutcome::down;
}

namespace {

// The way out from an explosion's centre to `to`; zero at the centre itself.
engine::Vec3 awayFrom(const engine::Vec3& centre, const engine::Vec3& to) {
  const engine::Vec3 d = to - centre;
  const float length = glm::length(d);
  return length > 1e-4f ? d / length : engine::Vec3(0.0f);
}

}  // namespace

// Gathers bodies and zombies first, then pushes, then hurts. Only colliders attached to a
// rigidbody count. With eachPart a zombie takes the full damage once per such collider, so three
// parts mean three blows; without it, one. The result counts blows dealt, not zombies.
int blast(engine::World& world, const Blast& b) {
  std::vector<engine::Collider*> withBody;
  std::vector<engine::Handle<engine::Rigidbody>> bodies;
  for (engine::Collider* c : engine::physics(world).overlapSphere(b.centre, b.radius)) {
    if (!c || (b.spare && isUnder(&c->gameObject(), b.spare))) continue;
    engine::Rigidbody* body = c->attachedRigidbody();
    if (!body) continue;
    withBody.push_back(c);
    bool seen = false;
    // Several colliders can share one body, which must get the push only once.
    for (const auto& known : bodies) seen = seen || known.get() == body;
    if (!seen) bodies.emplace_back(body);
  }
  std::vector<engine::Handle<DamageManager>> zombies;
  if (b.damage > 0) {
    if (b.eachPart) {
      for (engine::Collider* c : withBody)
        if (DamageManager* zombie = zombieOf(*c)) zombies.emplace_back(zombie);
    } else {
      zombies = zombiesAmong(withBody, [](const engine::Collider&) { return true; });
    }
  }
  // The push comes before the damage, which may switch off or remove the body to be pushed.
  for (const auto& body : bodies)
    if (engine::Rigidbody* r = body.get()) r->addExplosionForce(b.power, b.centre, b.radius, b.lift);
  int blows = 0;
  for (const auto& z : zombies)
    if (DamageManager* zombie = z.get()) {
      zombie->ApplyDamage({.amount = static_cast<float>(b.damage),
                           .direction = awayFrom(b.centre, zombie->gameObject().position()),
                           .kind = HitKind::blast});
      ++blows;
    }
  return blows;
}

DamageManager* zombieOf(const engine::Collider& collider) {
  return collider.gameObject().getComponentInParent<DamageManager>();
}

std::vector<engine::Handle<DamageManager>> zombiesAmong(const std::vector<engine::Collider*>& colliders,
                                                        const std::function<bool(const engine::Collider&)>& accept) {
  std::vector<engine::Handle<DamageManager>> out;
  for (const engine::Collider* c : colliders) {
    if (!c) continue;
    DamageManager* zombie = zombieOf(*c);
    if (!zombie || !zombie->gameObject().activeInHierarchy()) continue;
    bool seen = false;
    for (const auto& h : out) seen = seen || h.get() == zombie;
    // A refused collider does not rule its zombie out: another of its colliders may still be
    // accepted later in the list.
    if (seen || !accept(*c)) continue;
    out.emplace_back(zombie);
  }
  return out;
}

namespace {

engine::Vec3 middleOf(const engine::Collider& c) { return c.gameObject().transformPoint(c.center); }

// Whether something that is no zombie stands between `from` and `to`.
bool hidden(engine::World& world, const engine::Vec3& from, const engine::Vec3& to) {
  const engine::Vec3 d = to - from;
  const float distance = glm::length(d);
  if (distance < 1e-4f) return false;
  // Cover must be more than 0.05 nearer than the target point, so a surface right at that point
  // does not hide it.
  for (const engine::RaycastHit& h : engine::physics(world).raycastAll(from, d, distance, kStrikeLayers))
    if (h.collider && !zombieOf(*h.collider) && h.distance < distance - 0.05f) return true;
  return false;
}

}  // namespace

// Range is measured to the collider's nearest point, but the angle, in degrees from the axis, to
// its middle. A half angle of 30 gives a limit of about 0.866, so a collider with only its edge in
// the cone is left out.
std::vector<engine::Handle<DamageManager>> zombiesInCone(engine::World& world, const engine::Vec3& origin,
                                                         const engine::Vec3& direction, float range, float halfAngle) {
  const float len = glm::length(direction);
  // Written as negated comparisons so that NaN is turned away too.
  if (!(len > 1e-6f) || !(range > 0.0f)) return {};
  const engine::Vec3 axis = direction / len;
  const float cosLimit = std::cos(glm::radians(halfAngle));
  const auto colliders = engine::physics(world).overlapSphere(origin, range, kStrikeLayers);
  return zombiesAmong(colliders, [&](const engine::Collider& c) {
    if (glm::length(c.closestPoint(origin) - origin) > range) return false;
    const engine::Vec3 mid = middleOf(c);
    const engine::Vec3 to = mid - origin;
    const float d = glm::length(to);
    // A middle at the origin itself has no direction, so it passes the angle test.
    if (d > 1e-4f && glm::dot(to / d, axis) < cosLimit) return false;
    return !hidden(world, origin, mid);
  });
}

void arrow::start() { world().destroy(&gameObject(), lifetime); }

void arrow::update() {
  if (stuck_) return;
  const float dt = world().time().deltaTime;
  if (!(dt > 0.0f)) return;
  engine::GameObject& self = gameObject();
  const engine::Vec3 from = self.position();
  const engine::Vec3 step = velocity * dt;
  const float length = glm::length(step);
  engine::RaycastHit h;
  // Casting along the whole step keeps a fast arrow from jumping over thin things: at speed 60 and
  // 60 frames a second each ray is 1 long.
  if (length > 0.0f && engine::physics(world()).raycast(from, step, length, h, kStrikeLayers)) {
    hit(h);
    return;
  }
  self.setPosition(from + step);
  // The fall is added after the move, so it shows from the next step on. With gravity 1, a frame
  // of 0.1 s takes 0.981 off the upward speed.
  velocity.y -= gravity * 9.81f * dt;
  if (glm::length(velocity) > 1e-4f) self.lookAt(self.position() + velocity);
}

void arrow::hit(const engine::RaycastHit& h) {
  // Stops update from moving the arrow again. If the hit names no object, the arrow stays here
  // until the lifetime set in start runs out.
  stuck_ = true;
  engine::GameObject& self = gameObject();
  self.setPosition(h.point);
  engine::GameObject* target = h.gameObject;
  if (!target) return;
  engine::Handle<engine::GameObject> alive = target;
  const engine::Vec3 along = glm::length(velocity) > 1e-4f ? glm::normalize(velocity) : self.forward();
  if (h.rigidbody) h.rigidbody->addForceAtPosition(along * force, h.point);
  const float dealt = damage;
  target->sendMessageUpwards("Damage", dealt);
  // A receiver of the "Damage" message may destroy the target, so it is checked before shootZombie
  // touches it.
  if (!alive || !alive->alive()) {
    world().destroy(&self);
    return;
  }
  const ShotOutcome outcome = shootZombie(*target, dealt, HitKind::bullet, h.point, along);
  // A zombie that went down gets no effect here, as shootZombie handles the blood for that case.
  if (outcome == ShotOutcome::standing) {
    if (!impactblood.empty()) engine::instantiate(world(), impactblood, h.point, self.rotation());
  } else if (outcome == ShotOutcome::noZombie && !impactsurface.empty()) {
    engine::instantiate(world(), impactsurface, h.point, self.rotation());
  }
  // Stuck in what it hit, it rides along with it (a zombie walking on, a pushed crate) and
  // goes when that goes. A killed zombie is switched off at once: the arrow goes with it.
  if (!alive || !alive->activeInHierarchy()) {
    world().destroy(&self);
    return;
  }
  self.setParent(alive.get());
  world().destroy(&self, stuckTime);
}

// The direction may have any length: (0, 0, 5) at speed 40 flies at (0, 0, 40). Returns null when
// nothing is launched, so callers must check. The speed and damage given here replace the
// template's own.
arrow* launchArrow(engine::World& world, const engine::TemplateRef& projectile, const engine::Vec3& from,
                   const engine::Vec3& direction, float speed, float damage) {
  const float len = glm::length(direction);
  if (projectile.empty() || !(len > 1e-6f)) return nullptr;
  const engine::Vec3 dir = direction / len;
  engine::GameObject* o = engine::instantiate(world, projectile, from);
  if (!o) return nullptr;
  o->lookAt(from + dir);
  arrow* a = o->getComponent<arrow>();
  if (!a) {
    engine::log::warn("arrow", "\"" + projectile.path + "\" has no arrow behaviour; it is removed");
    world.destroy(o);
    return nullptr;
  }
  a->velocity = dir * speed;
  a->damage = damage;
  return a;
}

}  // namespace game
