#pragma once
// Math types of the engine: GLM vectors and quaternions, plus a few helpers the game uses.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
};

constexpr float kDegToRad = 0.017453292519943295f;
constexpr float kRadToDeg = 57.29577951308232f;

// Rotation from Euler angles in degrees, applied Z, then X, then Y (yaw outermost), so
// (pitch, yaw, roll) reads as a first-person camera does.
Quat eulerDegrees(const Vec3& pitchYawRoll);
Vec3 toEulerDegrees(const Quat& q);

float clamp01(float v);
float lerp(float a, float b, float t);
// Moves current toward target by at most maxDelta.
float moveTowards(float current, float target, float maxDelta);
// Shortest signed difference between two angles in degrees, in (-180, 180].
float deltaAngle(float from, float to);
// Wraps an angle in degrees into (-180, 180].
float wrapAngle(float degrees);
// Critically damped smoothing, as used for damped animation parameters.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt);

}  // namespace engine
