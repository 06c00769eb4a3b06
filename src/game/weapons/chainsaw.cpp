/*
 * Compares the trigger with the cutting flag each update and starts or stops sound and clip only
 * when they differ. While cutting, bites fall due at fixed times in nextCut_, and each one harms
 * every zombie found in a cone ahead.
 */
#include "game/weapons/chainsaw.h"

#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/zombies/damage_manager.h"

namespace game {

ROTLINE_BEHAVIOUR(chainsaw) {
  t.inherit<specialWeapon>();
  t.field("idleSound", &chainsaw::idleSound);
  t.field("cutSound", &chainsaw::cutSound);
  t.field("damage", &chainsaw::damage).range(0, 100000);
  t.field("reach", &chainsaw::reach).range(0, 100);
  t.field("halfAngle", &chainsaw::halfAngle).range(0, 180);
  t.field("tick", &chainsaw::tick).range(0.01, 10);
}

void chainsaw::onReady() {
  cutting = false;
  playOn(myAudioSource.get(), idleSound, true);
}

void chainsaw::onPutAway() {
  // Clearing the flag lets a trigger still held when the saw is next ready count as a fresh start,
  // which brings back the sound and clip.
  cutting = false;
  if (engine::AudioSource* s = myAudioSource.get()) s->stop();
  if (engine::AudioSource* s = fireAudioSource.get()) s->stop();
}

void chainsaw::update() {
  specialWeapon::update();
  const bool wants = canfire && held("Fire1");
  if (wants != cutting) {
    cutting = wants;
    if (cutting) {
      playOn(fireAudioSource.get(), cutSound, true);
      playClip(attackAnim);
      // Makes the first bite due at once.
      nextCut_ = now();
    } else {
      if (engine::AudioSource* s = fireAudioSource.get()) s->stop();
      if (engine::Animation* anim = myanimation.get()) anim->stop(attackAnim);
    }
  }
  // The first bite lands as the trigger goes down, then one per tick while it is held.
  while (cutting && now() >= nextCut_ - 1e-6) {
    cut();
    // Advances from the due time, not from now, so a slow frame catches up: with a tick of 0.1 and
    // a bite due at 1.0, an update at 1.25 cuts three times. tick must be positive or the loop
    // would not end.
    nextCut_ += tick;
  }
}

void chainsaw::cut() {
  const engine::Vec3 along = aimDirection();
  // Handles are checked one by one because harming one zombie may remove another from the scene.
  for (const auto& zombie : zombiesInCone(world(), aimOrigin(), along, reach, halfAngle))
    if (DamageManager* z = zombie.get())
      z->ApplyDamage(
          {.amount = damage, .point = z->gameObject().position(), .direction = along, .kind = HitKind::blade});
}

}  // namespace game
