/*
 * Swings a tool and lands its blow after a delay. awake fills empty references from this object
 * and those below it; melee plays a sound and a random clip, then starts the coroutine that fires
 * the blow.
 */
#include "game/weapons/melee_weapon.h"

#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/weapons/raycast_fire.h"

namespace game {

ROTLINE_BEHAVIOUR(meleeWeapon) {
  t.field("attackAnims", &meleeWeapon::attackAnims);
  t.field("attackSound", &meleeWeapon::attackSound);
  t.field("firedelay", &meleeWeapon::firedelay).range(0, 10);
  t.field("myAudioSource", &meleeWeapon::myAudioSource);
  t.field("rayfire", &meleeWeapon::rayfire);
  t.method("melee", &meleeWeapon::melee);
}

void meleeWeapon::awake() {
  animation_ = gameObject().getComponent<engine::Animation>();
  if (!myAudioSource) myAudioSource = gameObject().getComponent<engine::AudioSource>();
  if (!rayfire) rayfire = gameObject().getComponentInChildren<raycastfire>(true);
}

void meleeWeapon::melee() {
  engine::Animation* anim = animation_.get();
  // A call during a swing is dropped, not queued.
  if (anim && anim->isPlaying()) return;
  engine::Random& rng = world().random();
  if (engine::AudioSource* source = myAudioSource.get(); source && !attackSound.empty()) {
    // The pitch varies between 0.9 and 1.0 so that repeated swings differ.
    source->pitch = 0.9f + rng.range(0.0f, 1.0f) * 0.1f;
    source->playOneShot(attackSound);
  }
  if (anim && !attackAnims.empty()) {
    // Relies on the integer range leaving out its upper bound: three clips give 0, 1 or 2.
    const std::string& name = attackAnims[static_cast<std::size_t>(rng.range(0, static_cast<int>(attackAnims.size())))];
    anim->play(name);
  }
  startRoutine(strike());
}

engine::Routine meleeWeapon::strike() {
  co_await engine::wait(firedelay);
  if (raycastfire* firer = rayfire.get()) firer->fireMelee();
}

}  // namespace game
