/*
 * Turns held fire into heat instead of spending rounds. Each update cools first, then lifts a
 * lockout that has reached zero, then may shoot, and last publishes the shots left as the ammo
 * count, so the count already includes this frame's shot. The shot itself is resolved by the
 * raycastfire found in awake, whose stats are rewritten before it fires.
 */
#include "game/weapons/pulser.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/weapons/raycast_fire.h"
#include "game/weapons/weapon_selector.h"

namespace game {

ROTLINE_BEHAVIOUR(pulser) {
  t.inherit<specialWeapon>();
  t.field("rayfirer", &pulser::rayfirer);
  t.field("muzzle", &pulser::muzzle);
  t.field("overheatGlow", &pulser::overheatGlow);
  t.field("chargeSound", &pulser::chargeSound);
  t.field("damage", &pulser::damage).range(0, 100000);
  t.field("range", &pulser::range).range(0, 100000);
  t.field("inaccuracy", &pulser::inaccuracy).range(0, 10);
  t.field("force", &pulser::force).range(0, 100000);
  t.field("fireInterval", &pulser::fireInterval).range(0.01, 10);
  t.field("heatPerShot", &pulser::heatPerShot).range(0.01, 1000);
  t.field("maxHeat", &pulser::maxHeat).range(0.01, 100000);
  t.field("coolRate", &pulser::coolRate).range(0.01, 100000);
  t.field("coolDelay", &pulser::coolDelay).range(0, 60);
}

void pulser::awake() {
  specialWeapon::awake();
  if (engine::GameObject* origin = rayfirer.get()) weaponfirer = origin->getComponent<raycastfire>();
  if (engine::GameObject* glow = overheatGlow.get()) glow->setActive(overheated);
}

int pulser::shotsLeft() const {
  if (overheated) return 0;
  // Rounded up because a shot is allowed at any heat below the maximum: with the defaults 100 / 8
  // = 12.5 gives 13 shots, the last going from 96 to full. The small subtraction keeps float error
  // from adding a shot.
  return std::max(0, static_cast<int>(std::ceil((maxHeat - heat) / heatPerShot - 1e-4f)));
}

void pulser::update() {
  specialWeapon::update();
  const float dt = world().time().deltaTime;
  // A lockout cools without waiting for coolDelay; from 100 at 35 per second it lasts about 2.9
  // seconds.
  if (overheated || now() - lastShot_ >= coolDelay) heat = std::max(0.0f, heat - coolRate * dt);
  if (overheated && heat <= 0.0f) {
    overheated = false;
    if (engine::GameObject* glow = overheatGlow.get()) glow->setActive(false);
    playOn(myAudioSource.get(), chargeSound);
  }
  if (canfire && !overheated && held("Fire1") && now() >= nextShot_ - 1e-6) shoot();
  currentammo = shotsLeft();
  if (weaponselector* inv = inventory.get()) inv->currentammo = currentammo;
}

void pulser::shoot() {
  nextShot_ = now() + fireInterval;
  lastShot_ = now();
  if (raycastfire* firer = weaponfirer.get()) {
    firer->damage = damage;
    firer->range = range;
    firer->inaccuracy = inaccuracy;
    firer->force = force;
    firer->projectilecount = 1;
    firer->fire();
  }
  playAttackSound();
  playClip(attackAnim);
  startRoutine(flash());
  heat += heatPerShot;
  if (heat >= maxHeat - 1e-4f) {
    // Clamped so the overshoot of the last shot, 104 with the defaults, does not lengthen the
    // lockout.
    heat = maxHeat;
    overheated = true;
    if (engine::GameObject* glow = overheatGlow.get()) glow->setActive(true);
  }
}

engine::Routine pulser::flash() {
  if (engine::GameObject* m = muzzle.get()) m->setActive(true);
  co_await engine::wait(0.05f);
  if (engine::GameObject* m = muzzle.get()) m->setActive(false);
}

}  // namespace game
