/*
 * Casts rays from the object's own position and answers a hit in a fixed order: physics push, then
 * the Damage message, then an effect. The message can remove the target, so firebullet and
 * fireMelee both hold a handle and stop if it is gone. Bullets into flesh or a head go on to
 * fleshHit, which hurts the zombie and decides on blood; the other known tags get an effect laid
 * on the surface and parented to the target.
 */
#include "game/weapons/raycast_fire.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/world.h"
#include "game/weapons/projectile.h"

namespace game {

ROTLINE_BEHAVIOUR(raycastfire) {
  t.field("force", &raycastfire::force);
  t.field("damage", &raycastfire::damage);
  t.field("range", &raycastfire::range).range(0, 100000);
  t.field("projectilecount", &raycastfire::projectilecount).range(0, 64);
  t.field("inaccuracy", &raycastfire::inaccuracy).range(0, 10);
  t.field("impactnormal", &raycastfire::impactnormal);
  t.field("impactconcrete", &raycastfire::impactconcrete);
  t.field("impactwood", &raycastfire::impactwood);
  t.field("impactblood", &raycastfire::impactblood);
  t.field("impactwater", &raycastfire::impactwater);
  t.field("impactmetal", &raycastfire::impactmetal);
  t.field("impactglass", &raycastfire::impactglass);
  t.field("impactmelee", &raycastfire::impactmelee);
  t.field("impactnodecal", &raycastfire::impactnodecal);
  t.method("fire", &raycastfire::fire);
  t.method("firebullet", &raycastfire::firebullet);
  t.method("fireMelee", &raycastfire::fireMelee);
}

void raycastfire::fire() {
  for (int i = 0; i < projectilecount; ++i) firebullet();
}

engine::Vec3 raycastfire::spreadDirection(float spread) {
  engine::GameObject& self = gameObject();
  engine::Random& rng = world().random();
  const float a = rng.range(-spread, spread);
  const float b = rng.range(-spread, spread);
  // The offsets are tangents against the forward axis: a spread of 0.1 allows up to about 5.7
  // degrees up or sideways, and about 8 when both are at their limit. The result is slightly
  // longer than a unit vector.
  return self.forward() + self.up() * a + self.right() * b;
}

namespace {

// The shortest turn that takes +Y onto `normal`.
engine::Quat upAlong(const engine::Vec3& normal) {
  const float len = glm::length(normal);
  // Written as a negation so that a NaN length is caught too; a zero normal gives no turn.
  if (!(len > 1e-6f)) return engine::Quat(1, 0, 0, 0);
  const engine::Vec3 n = normal / len;
  const engine::Vec3 up(0, 1, 0);
  const float c = glm::dot(up, n);
  // A normal pointing straight down brings the cross product and s to zero, so a half turn about X
  // replaces the division below.
  if (c < -0.9999f) return glm::angleAxis(glm::pi<float>(), engine::Vec3(1, 0, 0));
  const engine::Vec3 axis = glm::cross(up, n);
  // s is twice the cosine of half the angle. For a +X normal c is 0, s is 1.414 and the result is
  // (0.707, 0, 0, -0.707), w first: a quarter turn about Z.
  const float s = std::sqrt((1.0f + c) * 2.0f);
  return glm::normalize(engine::Quat(s * 0.5f, axis.x / s, axis.y / s, axis.z / s));
}

}  // namespace

engine::GameObject* raycastfire::surfaceImpact(const engine::TemplateRef& effect, const engine::RaycastHit& hit) {
  if (effect.empty()) return nullptr;
  const engine::Quat onNormal = upAlong(hit.normal);
  const float turn = static_cast<float>(world().random().range(-90, 90));
  // The spin stands on the right, so it happens about the effect's own Y before the tilt; the
  // other order would swing that axis off the normal.
  const engine::Quat rotation = onNormal * glm::angleAxis(glm::radians(turn), engine::Vec3(0, 1, 0));
  return engine::instantiate(world(), effect, hit.point, rotation);
}

void raycastfire::firebullet() {
  const engine::Vec3 direction = spreadDirection(inaccuracy);
  engine::RaycastHit hit;
  if (!engine::physics(world()).raycast(gameObject().position(), direction, range, hit)) return;
  engine::GameObject* target = hit.gameObject;
  if (!target) return;
  engine::Handle<engine::GameObject> alive = target;
  if (hit.rigidbody) hit.rigidbody->addForceAtPosition(gameObject().forward() * force, hit.point);
  target->sendMessageUpwards("Damage", damage);
  // A receiver of "Damage" may have removed what was hit (a barrel blowing up).
  if (!alive || !alive->alive()) return;

  const std::string& tag = target->tag();
  const engine::TemplateRef* surface = nullptr;
  if (tag == "Untagged" || tag.empty())
    surface = &impactnormal;
  else if (tag == "concrete")
    surface = &impactconcrete;
  else if (tag == "nodecal")
    surface = &impactnodecal;
  else if (tag == "metal")
    surface = &impactmetal;
  else if (tag == "wood")
    surface = &impactwood;
  else if (tag == "water")
    surface = &impactwater;
  else if (tag == "glass")
    surface = &impactglass;
  else if (tag == "flesh" || tag == "head") {
    fleshHit(hit, direction, tag == "head");
    return;
  }
  // A tag not listed above leaves no mark.
  if (!surface) return;
  if (engine::GameObject* effect = surfaceImpact(*surface, hit)) effect->setParent(target);
}

void raycastfire::fleshHit(const engine::RaycastHit& hit, const engine::Vec3& direction, bool head) {
  engine::GameObject* target = hit.gameObject;
  // Read before the shot, because a zombie that dies is swapped for its ragdoll at once.
  const engine::Quat upright = target->rotation();
  // Blood here is only for a zombie still standing: a killed one has already burst with the wave
  // manager's blood, and flesh that belongs to no zombie gets none.
  if (shootZombie(*target, damage, kind, hit.point, direction) != ShotOutcome::standing) return;
  const engine::Vec3 euler = head ? engine::Vec3(0.0f, upright.y, 0.0f) : engine::Vec3(-90.0f, 0.0f, 90.0f);
  if (!impactblood.empty()) engine::instantiate(world(), impactblood, hit.point, engine::eulerDegrees(euler));
}

void raycastfire::fireMelee() {
  const engine::Vec3 direction = spreadDirection(kMeleeSpread);
  engine::RaycastHit hit;
  if (!engine::physics(world()).raycast(gameObject().position(), direction, kMeleeRange, hit)) return;
  engine::GameObject* target = hit.gameObject;
  if (!target) return;
  engine::Handle<engine::GameObject> alive = target;
  if (hit.rigidbody) hit.rigidbody->addForceAtPosition(gameObject().forward() * kMeleeForce, hit.point);
  target->sendMessageUpwards("Damage", kMeleeDamage);
  if (!alive || !alive->alive()) return;
  // Blood is left unparented, while the melee mark follows what was hit.
  if (target->tag() == "flesh") {
    surfaceImpact(impactblood, hit);
  } else if (engine::GameObject* effect = surfaceImpact(impactmelee, hit)) {
    effect->setParent(target);
  }
}

}  // namespace game
