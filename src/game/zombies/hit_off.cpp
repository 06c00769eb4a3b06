/*
 * Ends a flinch by clearing the "Hit" flag raised in Enemy::GotHit; the Animator must be on the
 * same object.
 */
#include "game/zombies/hit_off.h"

#include "engine/anim/animator.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"

namespace game {

ROTLINE_BEHAVIOUR(HitOff) { t.method("HitBoolOff", &HitOff::HitBoolOff); }

void HitOff::HitBoolOff() {
  if (auto* animator = gameObject().getComponent<engine::Animator>()) animator->setBool("Hit", false);
}

}  // namespace game
