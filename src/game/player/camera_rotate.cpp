#include "game/player/camera_rotate.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/player/look_angles.h"
#include "game/player/look_assist.h"

namespace game {

ROTLINE_BEHAVIOUR(camerarotate) {
  t.field("minimumY", &camerarotate::minimumY).range(-90, 90);
  t.field("maximumY", &camerarotate::maximumY).range(-90, 90);
  t.field("aimSens", &camerarotate::aimSens).range(0, 100);
  t.field("normalSens", &camerarotate::normalSens).range(0, 100);
  t.field("smoothFactor", &camerarotate::smoothFactor).range(0.01, 1000);
  t.method("dorecoil", &camerarotate::dorecoil);
}

float camerarotate::ClampAngle(float angle, float min, float max) { return clampLookAngle(angle, min, max); }

void camerarotate::start() { originalRotation = gameObject().localRotation(); }

void camerarotate::update() {
  auto& input = world().system<engine::Input>();
  if (input.getKey(engine::Key::Escape)) stop = !stop;

  if (input.getButton(engine::Button::Aim)) {
    sensitivityY = aimSens;
    idleSway = 0.0f;
  } else {
    sensitivityY = normalSens;
    idleSway = 0.01f;
  }
  if (const LookAssist assist = world().system<LookAssistHook>().current(); assist.active)
    rotationY += input.getAxis(engine::Axis::MouseY) * sensitivityY * assist.speedScale + assist.pitch;
  else
    rotationY += input.getAxis(engine::Axis::MouseY) * sensitivityY;
  rotationY = ClampAngle(rotationY, minimumY, maximumY);
  // Added after the clamp: a slow drift of about a degree that the next clamp bounds.
  rotationY += static_cast<float>(std::sin(time().time)) * idleSway;

  // A turn about the holder's left axis: positive angles tilt the view up.
  tRotation = originalRotation * glm::angleAxis(rotationY * engine::kDegToRad, engine::Vec3(-1, 0, 0));
  float t = std::clamp(time().deltaTime * 25.0f / smoothFactor, 0.0f, 1.0f);
  if (std::isnan(t)) t = 1.0f;
  const engine::Quat current = gameObject().localRotation();
  const engine::Quat q = glm::slerp(current, tRotation, t);
  // Only the pitch follows; the holder's own yaw and roll stay.
  const engine::Vec3 now = engine::toEulerDegrees(current);
  gameObject().setLocalRotation(engine::eulerDegrees({engine::toEulerDegrees(q).x, now.y, now.z}));
}

// One kick per shot or blow, the size it has at 60 frames a second whatever the frame rate:
// scaled by the frame time, a phone at 30 fps kicked twice as hard and 12 fps pointed a burst
// at the sky.
void camerarotate::dorecoil(float recoil) { rotationY += recoil * kKickFrame * 20.0f; }

}  // namespace game
