/*
 * Polls the trigger each update and keeps one state, drawing, with the time the draw began.
 * Pulling starts a draw, letting go passes the held time to loose, and drawPower turns that time
 * into the arrow's speed and damage.
 */
#include "game/weapons/bow.h"

#include <algorithm>

#include "engine/scene/registry.h"
#include "engine/scene/world.h"

namespace game {

ROTLINE_BEHAVIOUR(bow) {
  t.inherit<specialWeapon>();
  t.field("projectile", &bow::projectile);
  t.field("drawSound", &bow::drawSound);
  t.field("drawAnim", &bow::drawAnim);
  t.field("fullDraw", &bow::fullDraw).range(0.05, 10);
  t.field("minSpeed", &bow::minSpeed).range(0, 1000);
  t.field("maxSpeed", &bow::maxSpeed).range(0, 1000);
  t.field("minDamage", &bow::minDamage).range(0, 100000);
  t.field("maxDamage", &bow::maxDamage).range(0, 100000);
}

// fullDraw is a divisor and must stay above zero. With the defaults, half a second gives 0.5,
// hence a speed of 47.5 and a damage of 90.
float bow::drawPower(float heldFor) const { return std::clamp(heldFor / fullDraw, 0.0f, 1.0f); }

void bow::update() {
  specialWeapon::update();
  if (!canfire || isreloading || currentammo <= 0) {
    // Running or an empty string lets the draw down without a shot.
    if (drawing) {
      drawing = false;
      playClip(readyAnim);
    }
    return;
  }
  const bool pull = held("Fire1");
  // Tests the held state, not the moment of pressing, so a trigger kept down begins the next draw
  // once the running clip ends.
  if (!drawing && pull && !clipPlaying()) {
    drawing = true;
    drawStart_ = now();
    playOn(myAudioSource.get(), drawSound);
    playClip(drawAnim);
  } else if (drawing && !pull) {
    // Even the briefest pull looses an arrow, at close to minSpeed and minDamage.
    loose(static_cast<float>(now() - drawStart_));
  }
}

void bow::loose(float heldFor) {
  drawing = false;
  const float p = drawPower(heldFor);
  launchArrow(world(), projectile, aimOrigin(), aimDirection(), minSpeed + (maxSpeed - minSpeed) * p,
              minDamage + (maxDamage - minDamage) * p);
  spendRound();
  playAttackSound();
  playClip(attackAnim);
}

}  // namespace game
