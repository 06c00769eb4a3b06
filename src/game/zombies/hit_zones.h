#pragma once
// Hit zones: behaviours on a zombie's head and body that turn a projectile's hit report into
// damage on the zombie's DamageManager, with a hit sound and an optional decal or effect.
#include <vector>

#include "engine/core/math.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/field_traits.h"
#include "engine/scene/object.h"

namespace game {

class DamageManager;

// What a projectile tells the zone it hit.
struct Projectile {
  float Damage = 0.0f;
  float HitForce = 0.0f;
  engine::Vec3 pointShoot{0.0f};           // where it was fired from
  engine::Vec3 forward{0.0f, 0.0f, 1.0f};  // its direction of flight
};

// The base of the hit zones: the hit's effect and sounds. On its own it deals no damage.
class HitZone : public engine::Behaviour {
 public:
  engine::TemplateRef DecayFX;
  float DecayDuration = 5.0f;
  std::vector<engine::AssetRef> Sounds;

  virtual void OnHit(const engine::RaycastHit& hit, const Projectile& projectile);

 protected:
  // The "SoundHit" object with one of the Sounds, and the DecayFX, both at the hit point.
  void hitEffects(const engine::RaycastHit& hit, const Projectile& projectile);
  // DamageMult times the projectile's damage, truncated toward zero.
  static int damageOf(float damageMult, const Projectile& projectile);
};

class Hit_Body : public HitZone {
 public:
  engine::Handle<DamageManager> damageManage;
  float DamageMult = 1.0f;
  int Suffix = 0;

  void OnHit(const engine::RaycastHit& hit, const Projectile& projectile) override;
};

class Hit_Head : public HitZone {
 public:
  engine::Handle<DamageManager> damageManage;
  float DamageMult = 1.0f;
  int Suffix = 0;

  void OnHit(const engine::RaycastHit& hit, const Projectile& projectile) override;
};

}  // namespace game
