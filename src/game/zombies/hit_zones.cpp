/*
 * Turns a projectile's hit report into damage and feedback. Hit_Body and Hit_Head scale the damage
 * through damageOf, pass it to the linked DamageManager if there is one, then run hitEffects,
 * which is all the base OnHit does. Sound and effect are spawned as separate world objects with
 * their own timed destruction, so a zone keeps no state between hits.
 */
#include "game/zombies/hit_zones.h"

#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/world.h"
#include "game/zombies/damage_manager.h"

namespace game {

ROTLINE_BEHAVIOUR(HitZone) {
  t.field("DecayFX", &HitZone::DecayFX);
  t.field("DecayDuration", &HitZone::DecayDuration).range(0, 3600);
  t.field("Sounds", &HitZone::Sounds);
}

ROTLINE_BEHAVIOUR(Hit_Body) {
  t.inherit<HitZone>();
  t.field("damageManage", &Hit_Body::damageManage);
  t.field("DamageMult", &Hit_Body::DamageMult).range(0, 1000);
  t.field("Suffix", &Hit_Body::Suffix);
}

ROTLINE_BEHAVIOUR(Hit_Head) {
  t.inherit<HitZone>();
  t.field("damageManage", &Hit_Head::damageManage);
  t.field("DamageMult", &Hit_Head::DamageMult).range(0, 1000);
  t.field("Suffix", &Hit_Head::Suffix);
}

namespace {

constexpr float kSoundLife = 3.0f;

// The rotation whose forward (+Z) is dir.
engine::Quat facing(engine::Vec3 dir) {
  const float len = glm::length(dir);
  // The negated test also catches a NaN length, so both a zero and a NaN direction give the
  // identity rotation instead of being divided.
  if (!(len > 1e-6f)) return engine::Quat(1, 0, 0, 0);
  dir /= len;
  const float yaw = std::atan2(dir.x, dir.z) * engine::kRadToDeg;
  // Rounding can leave a normalised component slightly beyond 1, where asin returns NaN, hence the
  // clamp.
  const float pitch = std::asin(std::clamp(-dir.y, -1.0f, 1.0f)) * engine::kRadToDeg;  // positive looks down
  return engine::eulerDegrees({pitch, yaw, 0.0f});
}

engine::Vec3 unitOrZero(const engine::Vec3& v) {
  const float len = glm::length(v);
  return len > 1e-6f ? v / len : engine::Vec3(0.0f);
}

}  // namespace

int HitZone::damageOf(float damageMult, const Projectile& projectile) {
  const float d = damageMult * projectile.Damage;
  if (!std::isfinite(d)) {
    engine::log::warn("zombie", "a projectile's damage is not a number; the hit deals none");
    return 0;
  }
  // Clamping comes before the cast because converting a float outside the int range is undefined.
  // A multiplier of 1.5 on 25 damage gives 37.5, so 37.
  return static_cast<int>(std::trunc(std::clamp(d, -1.0e9f, 1.0e9f)));
}

void HitZone::OnHit(const engine::RaycastHit& hit, const Projectile& projectile) { hitEffects(hit, projectile); }

void HitZone::hitEffects(const engine::RaycastHit& hit, const Projectile& projectile) {
  if (!Sounds.empty()) {
    engine::GameObject* sound = world().createObject("SoundHit");
    sound->setPosition(hit.point);
    auto* source = sound->addComponent<engine::AudioSource>();
    source->spatialBlend = 1.0f;
    source->setClip(Sounds[static_cast<std::size_t>(random().range(0, static_cast<int>(Sounds.size())))]);
    source->play();
    world().destroy(sound, kSoundLife);
  }
  if (!DecayFX.empty()) {
    // The small downward bias tilts the effect: a level shot along +Z gives (0, -0.2, 1), which
    // facing turns into a pitch of about 11.3 degrees down.
    const engine::Vec3 dir = projectile.forward - 0.2f * engine::Vec3(0, 1, 0);
    if (engine::GameObject* fx = engine::instantiate(world(), DecayFX, hit.point, facing(dir)))
      world().destroy(fx, DecayDuration);
  }
}

// With no DamageManager behind the handle, the hit still plays its sound and effect.
void Hit_Body::OnHit(const engine::RaycastHit& hit, const Projectile& projectile) {
  if (DamageManager* dm = damageManage.get())
    dm->ApplyDamage(
        {.amount = static_cast<float>(damageOf(DamageMult, projectile)), .direction = unitOrZero(projectile.forward)});
  hitEffects(hit, projectile);
}

// A head zone's hit only takes hit points until it kills: then it is a headshot death.
void Hit_Head::OnHit(const engine::RaycastHit& hit, const Projectile& projectile) {
  if (DamageManager* dm = damageManage.get())
    dm->ApplyDamage({.amount = static_cast<float>(damageOf(DamageMult, projectile)),
                     .point = hit.point,
                     .direction = unitOrZero(projectile.forward),
                     .headshot = true,
                     .quiet = true,
                     .distance = glm::distance(projectile.pointShoot, hit.point)});
  hitEffects(hit, projectile);
}

}  // namespace game
