/*
 * Eases the barrel speed and servo pitch toward their held or idle targets, turns the barrels,
 * keeps the servo sound looping and then runs the firearm's own update.
 */
#include "game/weapons/minigun.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>

#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/weapons/raycast_fire.h"

namespace game {

ROTLINE_BEHAVIOUR(minigun) {
  t.inherit<genericShooter>();
  t.field("barrels", &minigun::barrels);
  t.field("servoAudioSource", &minigun::servoAudioSource);
  t.field("servoSound", &minigun::servoSound);
}

void minigun::update() {
  const float dt = world().time().deltaTime;
  const bool spinning = held("Aim");
  // Capped at 1 so that a long frame lands on the target instead of passing it. A frame of 0.1 s
  // gives 0.2, which takes the spin from 0 to 120.
  const float factor = std::min(1.0f, 2.0f * dt);
  spin = glm::mix(spin, spinning ? kSpinUp : 0.0f, factor);
  servopitch = glm::mix(servopitch, spinning ? kSpunPitch : kIdlePitch, factor);
  if (engine::GameObject* b = barrels.get())
    b->setLocalRotation(b->localRotation() * glm::angleAxis(glm::radians(spin * dt), engine::Vec3(0, 0, 1)));
  if (engine::AudioSource* servo = servoAudioSource.get()) {
    servo->pitch = servopitch;
    if (!servo->isPlaying() && !servoSound.empty()) {
      servo->setClip(servoSound);
      servo->loop = true;
      servo->play();
    }
  }
  // After the spin, so the trigger sees this frame's speed.
  genericShooter::update();
}

// A speed kept while put away would let the gun fire at once when next drawn.
void minigun::onDisable() {
  genericShooter::onDisable();
  // Put away, the barrels run down.
  spin = 0.0f;
  servopitch = kIdlePitch;
}

}  // namespace game
