/*
 * Sprays while Fire1 is held: update switches the spray through setSpraying, then runs the burns
 * that have come due, each hurting the zombies in the cone and using fuel. setSpraying changes the
 * flag, the flame and the sound together, so they stay in step.
 */
#include "game/weapons/flamethrower.h"

#include <algorithm>

#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/zombies/damage_manager.h"

namespace game {

ROTLINE_BEHAVIOUR(flamethrower) {
  t.inherit<specialWeapon>();
  t.field("flame", &flamethrower::flame);
  t.field("flameSound", &flamethrower::flameSound);
  t.field("damage", &flamethrower::damage).range(0, 100000);
  t.field("range", &flamethrower::range).range(0, 100);
  t.field("halfAngle", &flamethrower::halfAngle).range(0, 90);
  t.field("tick", &flamethrower::tick).range(0.01, 10);
  t.field("fuelPerTick", &flamethrower::fuelPerTick).range(0, 1000);
}

void flamethrower::onPutAway() { setSpraying(false); }

void flamethrower::setSpraying(bool on) {
  if (on == spraying) return;
  spraying = on;
  if (engine::render::ParticleEmitter* e = flame.get()) {
    if (on)
      e->Play();
    else
      e->Stop();
  }
  if (on) {
    playOn(fireAudioSource.get(), flameSound, true);
    // The first burn is due at once, and time spent not spraying is not caught up.
    nextBurn_ = now();
  } else if (engine::AudioSource* s = fireAudioSource.get()) {
    s->stop();
  }
}

void flamethrower::update() {
  specialWeapon::update();
  setSpraying(canfire && !isreloading && currentammo > 0 && held("Fire1"));
  // Catches up after a slow frame: with tick 0.1 and a burn due at 10.1, a frame at 10.25 burns
  // for 10.1 and 10.2. The small margin absorbs rounding in the summed times, and an empty tank
  // ends the loop by clearing spraying.
  while (spraying && now() >= nextBurn_ - 1e-6) {
    burn();
    nextBurn_ += tick;
    currentammo = std::max(0, currentammo - fuelPerTick);
    if (currentammo <= 0) setSpraying(false);
  }
}

void flamethrower::burn() {
  const engine::Vec3 along = aimDirection();
  for (const auto& zombie : zombiesInCone(world(), aimOrigin(), along, range, halfAngle))
    if (DamageManager* z = zombie.get())
      z->ApplyDamage(
          {.amount = damage, .point = z->gameObject().position(), .direction = along, .kind = HitKind::fire});
}

}  // namespace game
