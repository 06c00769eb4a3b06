#pragma once
// Shakes the shot origin (the first raycastfire in the scene) for a short while after each
// shot, so sustained fire scatters a little more than the spread alone.
#include "engine/core/math.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/object.h"

namespace game {

class raycastfire;

class CameraShake : public engine::Behaviour {
 public:
  engine::Handle<raycastfire> camTransform;  // what shakes
  float shakeDuration = 0.1f;
  float shakeAmount = 0.7f;
  float decreaseFactor = 1.0f;
  bool shake = false;

  void awake() override;
  void onEnable() override;
  void update() override;

  // Starts a shake; one under way is not lengthened. A shot names its own origin: with a
  // weapon set, the first origin in the scene is seldom the carried weapon's, and a switch
  // changes it.
  void startShake() { startShake(nullptr); }
  void startShake(raycastfire* origin);

 private:
  void findTarget();
  engine::Vec3 originalPos{0.0f};
  float restoreDuration_ = 0.1f;
};

}  // namespace game
