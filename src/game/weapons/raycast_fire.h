#pragma once
// Shot resolution of one weapon, on its ray origin: one ray per projectile with a random
// spread, a push on what it hits, the "Damage" message up the hit object, zombie damage
// through their DamageManager (doubled on the head), and an impact effect by surface tag.
// The owning firearm writes the stats when it becomes active.
#include "engine/core/math.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/field_traits.h"
#include "game/player/hit.h"

namespace engine {
struct RaycastHit;
}

namespace game {

class raycastfire : public engine::Behaviour {
 public:
  float force = 500.0f;
  float damage = 50.0f;
  float range = 100.0f;
  int projectilecount = 1;
  float inaccuracy = 0.1f;
  HitKind kind = HitKind::bullet;  // what its hits on zombies are: a blade's blows are blade hits
  engine::TemplateRef impactnormal, impactconcrete, impactwood, impactblood, impactwater, impactmetal, impactglass,
      impactmelee, impactnodecal;

  void fire();
  void firebullet();
  void fireMelee();

  // The melee strike's reach and stats are fixed whatever the weapon.
  static constexpr float kMeleeRange = 3.0f;
  static constexpr float kMeleeSpread = 0.1f;
  static constexpr float kMeleeForce = 500.0f;
  static constexpr float kMeleeDamage = 50.0f;

 private:
  engine::Vec3 spreadDirection(float spread);
  // The effect with its up axis on the hit normal, turned a random whole number of degrees
  // about that axis.
  engine::GameObject* surfaceImpact(const engine::TemplateRef& effect, const engine::RaycastHit& hit);
  void fleshHit(const engine::RaycastHit& hit, const engine::Vec3& direction, bool head);
};

}  // namespace game
