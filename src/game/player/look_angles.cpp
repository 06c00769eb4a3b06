#include "game/player/look_angles.h"

namespace game {

float clampLookAngle(float angle, float min, float max) {
  if (angle < -360.0f) angle += 360.0f;
  if (angle > 360.0f) angle -= 360.0f;
  // Written out rather than std::clamp: limits set the wrong way round in a scene must not
  // be undefined behaviour.
  if (angle < min) return min;
  if (angle > max) return max;
  return angle;
}

}  // namespace game
