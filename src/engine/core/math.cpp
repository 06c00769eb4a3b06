/*
 * Converts between Euler angles and quaternions, and supplies small helpers for clamping,
 * stepping, smoothing and angle wrapping.
 */
#include "engine/core/math.h"

#include <algorithm>
#include <cmath>

namespace engine {

Quat eulerDegrees(const Vec3& e) {
  const Quat qx = glm::angleAxis(e.x * kDegToRad, Vec3(1, 0, 0));
  const Quat qy = glm::angleAxis(e.y * kDegToRad, Vec3(0, 1, 0));
  const Quat qz = glm::angleAxis(e.z * kDegToRad, Vec3(0, 0, 1));
  return qy * qx * qz;
}

Vec3 toEulerDegrees(const Quat& q) {
  // Inverse of eulerDegrees for the Y-X-Z order.
  const Mat4 m = glm::mat4_cast(q);
  // Rounding can push this element just past 1, where asin would return NaN.
  const float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
  float x = std::asin(sx);
  float y, z;
  // Near a pitch of 90 degrees up or down, yaw and roll turn about the same axis. Roll is then set
  // to 0 and yaw takes both: pitch 90, yaw 30, roll 10 comes back as yaw 20.
  if (std::abs(sx) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.0f;
  }
  // Negative angles gain a full turn, so a pitch of -10 reads as 350.
  auto wrap360 = [](float d) { return d < 0 ? d + 360.0f : d; };
  return {wrap360(x * kRadToDeg), wrap360(y * kRadToDeg), wrap360(z * kRadToDeg)};
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }

float moveTowards(float current, float target, float maxDelta) {
  if (std::abs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

float wrapAngle(float d) {
  // fmod keeps the sign of d, so both ends need folding: 190 becomes -170, and -180 becomes 180.
  d = std::fmod(d, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d <= -180.0f) d += 360.0f;
  return d;
}

float deltaAngle(float from, float to) { return wrapAngle(to - from); }

// The caller keeps velocity between calls; it carries the motion from one step to the next.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * dt;
  const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * e;
  float out = target + (change + temp) * e;
  // No overshoot past the target.
  if ((target - current > 0.0f) == (out > target)) {
    out = target;
    velocity = dt > 0 ? (out - target) / dt : 0.0f;
  }
  return out;
}

}  // namespace engine
