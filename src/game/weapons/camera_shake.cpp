/*
 * Jitters a raycastfire's local position around a remembered resting place. startShake chooses the
 * target and raises the flag; update does the moving. shakeDuration is itself the countdown, so
 * awake saves its starting value for update to put back when the shake ends.
 */
#include "game/weapons/camera_shake.h"

#include <glm/geometric.hpp>

#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/weapons/raycast_fire.h"

namespace game {

ROTLINE_BEHAVIOUR(CameraShake) {
  t.field("shakeDuration", &CameraShake::shakeDuration).range(0, 10);
  t.field("shakeAmount", &CameraShake::shakeAmount).range(0, 10);
  t.field("decreaseFactor", &CameraShake::decreaseFactor).range(0, 100);
  t.method("startShake", static_cast<void (CameraShake::*)()>(&CameraShake::startShake));
}

void CameraShake::findTarget() {
  // A known target is kept and its resting place not read again, since during a shake that would
  // record a displaced position.
  if (camTransform) return;
  camTransform = world().findObjectOfType<raycastfire>();
  if (raycastfire* target = camTransform.get()) originalPos = target->gameObject().localPosition();
}

void CameraShake::awake() {
  restoreDuration_ = shakeDuration;
  findTarget();
}

void CameraShake::onEnable() {
  if (raycastfire* target = camTransform.get()) originalPos = target->gameObject().localPosition();
}

void CameraShake::startShake(raycastfire* origin) {
  if (origin && origin != camTransform.get()) {
    // The old origin goes back to rest before the switch; otherwise it would stay wherever the
    // last jitter left it.
    if (raycastfire* old = camTransform.get()) old->gameObject().setLocalPosition(originalPos);
    camTransform = origin;
    originalPos = origin->gameObject().localPosition();
  }
  // The weapons are still hidden when the scene is created, so the origin may only be
  // found at the first shot.
  findTarget();
  shake = true;
}

void CameraShake::update() {
  if (!shake) return;
  raycastfire* target = camTransform.get();
  if (!target) {
    shake = false;
    return;
  }
  if (shakeDuration > 0.0f) {
    engine::Random& rng = world().random();
    engine::Vec3 p;
    // Draws points from a cube until one falls inside the unit sphere, which spreads the offsets
    // evenly in all directions; about two tries on average.
    do {
      p = {rng.range(-1.0f, 1.0f), rng.range(-1.0f, 1.0f), rng.range(-1.0f, 1.0f)};
    } while (glm::dot(p, p) > 1.0f);
    // Offset from the resting place, not from the current position, so the jitter cannot add up to
    // a drift.
    target->gameObject().setLocalPosition(originalPos + p * shakeAmount);
    // A decreaseFactor of 2 would end a 0.1 second shake after 0.05 seconds.
    shakeDuration -= world().time().deltaTime * decreaseFactor;
  } else {
    shake = false;
    shakeDuration = restoreDuration_;
    target->gameObject().setLocalPosition(originalPos);
  }
}

}  // namespace game
