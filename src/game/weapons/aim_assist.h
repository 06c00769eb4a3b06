#pragma once
// Aim assist for thumbs and sticks: while the crosshair is near a live zombie's head the look
// slows down, and while aiming down sights it is drawn gently toward that head. Only when
// the look was last moved by touch or a gamepad (never a mouse, a gyro or a script), and only
// as strong as the player's setting (0 is off). It sits on the player and hands the look its
// part through the player module's hook (game/player/look_assist.h).
#include "engine/core/math.h"
#include "engine/scene/behaviour.h"
#include "game/player/look_assist.h"

namespace game {

class AimAssist : public engine::Behaviour {
 public:
  // Half-angle of the cone around a head in which the assist works: the angle a head of this
  // radius fills at its distance, kept between the two limits (degrees).
  float headRadius = 0.6f;
  float minCone = 2.5f;
  float maxCone = 10.0f;
  float range = 60.0f;
  // At full strength and dead on a head the look runs at this fraction of its speed.
  float slowest = 0.45f;
  // At full strength, the pull while aiming: degrees a second.
  float pullRate = 12.0f;

  void awake() override;
  void onDestroy() override;

  // This frame's assist for a view from `eye` looking along `view` (no input considered).
  LookAssist assistFor(const engine::Vec3& eye, const engine::Quat& view, float strength, bool aiming, float dt) const;
  LookAssist evaluate() const;
};

}  // namespace game
