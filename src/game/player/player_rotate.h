#pragma once
// Horizontal look: turns the player's body about the vertical axis from "Mouse X", with a
// lower sensitivity while aiming, and faces the ladder while climbing. The mission's start
// facing (set by the wave manager) is applied 4 s into the session.
#include "engine/core/math.h"
#include "engine/scene/behaviour.h"

namespace engine {
class Input;
}

namespace game {

class playerrotate : public engine::Behaviour {
 public:
  float sensitivityX = 6.0f;
  float minimumX = -360.0f;
  float maximumX = 360.0f;
  float rotationX = 0.0f;
  float aimSens = 2.0f;
  float normalSens = 6.0f;
  bool climbing = false;
  bool stop = false;  // cursor released (confined and shown) rather than locked
  float smoothFactor = 2.0f;
  engine::Quat tRotation{1, 0, 0, 0};
  engine::Vec3 ladderforward{0.0f, 0.0f, 1.0f};
  engine::Vec3 startAngles{0.0f};
  engine::Quat originalRotation{1, 0, 0, 0};
  engine::Quat ladderrotation{1, 0, 0, 0};

  void start() override;
  void update() override;

  // Applies the mission's start facing; scheduled 4 s after start.
  void ssj();
  // Sent by the wave manager when it picks the environment.
  void SetStartAngles(engine::Vec3 angles);

  static float ClampAngle(float angle, float min, float max);

 private:
  static void applyGyroSetting(engine::Input& input);
};

// The rotation whose forward (+Z) is `forward` and whose up is as close to world up as it
// can be; identity for a zero or vertical direction.
engine::Quat lookRotation(const engine::Vec3& forward);

}  // namespace game
