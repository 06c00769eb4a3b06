#pragma once
// Vertical look: tilts the camera holder from "Mouse Y" within [minimumY, maximumY], adds a
// slight idle sway, and takes the upward kick of recoil and boss hits (dorecoil). The
// sensitivity drops and the sway stops while aiming.
#include "engine/core/math.h"
#include "engine/scene/behaviour.h"

namespace game {

class camerarotate : public engine::Behaviour {
 public:
  float sensitivityY = 6.0f;
  float minimumY = -70.0f;
  float maximumY = 70.0f;
  float rotationY = 0.0f;  // degrees, positive looks up
  float aimSens = 2.0f;
  float normalSens = 6.0f;
  bool stop = false;  // cursor released (confined and shown) rather than locked
  float smoothFactor = 2.0f;
  engine::Quat tRotation{1, 0, 0, 0};
  float idleSway = 0.01f;
  // The frame time a kick is sized for.
  static constexpr float kKickFrame = 1.0f / 60.0f;
  engine::Quat originalRotation{1, 0, 0, 0};

  void start() override;
  void update() override;

  // Kicks the view up; the kick scales with the frame time of the frame it arrives in and
  // only the player's own look input brings it back down.
  void dorecoil(float recoil);

  static float ClampAngle(float angle, float min, float max);
};

}  // namespace game
