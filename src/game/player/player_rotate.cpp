#include "game/player/player_rotate.h"

#include <algorithm>
#include <cmath>

#include "engine/input/gyro.h"
#include "engine/input/input.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/player/look_angles.h"
#include "game/player/look_assist.h"
#include "game/state/comfort_settings.h"

namespace game {

ROTLINE_BEHAVIOUR(playerrotate) {
  t.field("minimumX", &playerrotate::minimumX).range(-720, 720);
  t.field("maximumX", &playerrotate::maximumX).range(-720, 720);
  t.field("aimSens", &playerrotate::aimSens).range(0, 100);
  t.field("normalSens", &playerrotate::normalSens).range(0, 100);
  t.field("smoothFactor", &playerrotate::smoothFactor).range(0.01, 1000);
  t.field("startAngles", &playerrotate::startAngles);
  t.method("ssj", &playerrotate::ssj);
  t.method("SetStartAngles", &playerrotate::SetStartAngles);
}

namespace {
const engine::Vec3 kUp(0.0f, 1.0f, 0.0f);
}

engine::Quat lookRotation(const engine::Vec3& forward) {
  const float len = glm::length(forward);
  if (!(len > 1.0e-6f)) return engine::Quat(1, 0, 0, 0);
  const engine::Vec3 f = forward / len;
  engine::Vec3 r = glm::cross(kUp, f);
  const float rl = glm::length(r);
  if (rl < 1.0e-6f) return engine::Quat(1, 0, 0, 0);
  r /= rl;
  const engine::Vec3 u = glm::cross(f, r);
  return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

// The gyro source follows the player's settings; switched on or off here it takes effect from
// the next frame's input.
void playerrotate::applyGyroSetting(engine::Input& input) {
  engine::Gyro* gyro = input.findSource<engine::Gyro>();
  if (!gyro) return;
  gyro->setEnabled(ComfortSettings::gyro());
  gyro->sensitivity = ComfortSettings::gyroSensitivity();
  gyro->invertY = ComfortSettings::gyroInvert();
}

float playerrotate::ClampAngle(float angle, float min, float max) { return clampLookAngle(angle, min, max); }

// Until the mission's start facing arrives, the body turns from the facing it was placed with.
void playerrotate::start() {
  originalRotation = gameObject().localRotation();
  invoke("ssj", 4.0f);
}

void playerrotate::SetStartAngles(engine::Vec3 angles) { startAngles = angles; }

// Look input given before this stays on top of the start facing: rotationX is kept.
void playerrotate::ssj() {
  const engine::Quat facing = engine::eulerDegrees(startAngles);
  gameObject().setLocalRotation(facing);
  originalRotation = facing;
}

void playerrotate::update() {
  auto& input = world().system<engine::Input>();
  if (input.getKey(engine::Key::Escape)) stop = !stop;

  sensitivityX = input.getButton(engine::Button::Aim) ? aimSens : normalSens;
  applyGyroSetting(input);
  if (const LookAssist assist = world().system<LookAssistHook>().current(); assist.active)
    rotationX += input.getAxis(engine::Axis::MouseX) * sensitivityX * assist.speedScale + assist.yaw;
  else
    rotationX += input.getAxis(engine::Axis::MouseX) * sensitivityX;
  rotationX = ClampAngle(rotationX, minimumX, maximumX);

  if (climbing) {
    // Leaving the ladder, the player keeps facing it and looks on from there.
    tRotation = lookRotation(ladderforward);
    ladderrotation = tRotation;
    originalRotation = tRotation;
    rotationX = 0.0f;
  } else {
    tRotation = glm::angleAxis(rotationX * engine::kDegToRad, kUp) * originalRotation;
  }

  const float t = std::clamp(time().deltaTime * 25.0f / smoothFactor, 0.0f, 1.0f);
  gameObject().setLocalRotation(glm::slerp(gameObject().localRotation(), tRotation, std::isnan(t) ? 1.0f : t));
}

}  // namespace game
