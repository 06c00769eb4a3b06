/*
 * Keeps the latest finite turn rates and, each frame, adds them to the look as rate times frame
 * time.
 */
#include "engine/input/gyro.h"

#include <cmath>

#include "engine/core/math.h"

namespace engine {

void Gyro::rate(float yawRadPerSecond, float pitchRadPerSecond) {
  if (!enabled()) return;
  yaw_ = std::isfinite(yawRadPerSecond) ? yawRadPerSecond : 0.0f;
  pitch_ = std::isfinite(pitchRadPerSecond) ? pitchRadPerSecond : 0.0f;
}

void Gyro::contribute(InputFrame& frame) {
  // One radian a second over a 0.02 s frame is 1.146 degrees, so 0.382 units at sensitivity 1.
  const float scale = frame.dt * kRadToDeg * kUnitsPerDegree * sensitivity;
  if (std::abs(yaw_) > restRate) frame.addAnalog(Axis::MouseX, yaw_ * scale);
  if (std::abs(pitch_) > restRate) frame.addAnalog(Axis::MouseY, (invertY ? -pitch_ : pitch_) * scale);
}

void Gyro::reset() { yaw_ = pitch_ = 0.0f; }

}  // namespace engine
