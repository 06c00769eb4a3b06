#pragma once
// Gyro aiming: a gamepad's gyroscope or a phone's, turned into look deltas added to "Mouse X"
// and "Mouse Y". The platform hands in the device's rates of turn (radians a second, as SDL
// reports them) already mapped to the view: yaw positive turning right, pitch positive tilting
// up. Each frame adds rate x frame time: one degree turned gives kUnitsPerDegree look units
// times the sensitivity (a third of a unit a degree, so at look sensitivity 3 the view turns
// as far as the device). Off until switched on (the game switches it from its setting); a
// modal panel holds it back as it does every source.
#include "engine/input/input_source.h"

namespace engine {

class Gyro final : public InputSource {
 public:
  static constexpr float kUnitsPerDegree = 1.0f / 3.0f;

  Gyro() { setEnabled(false); }
  InputDevice device() const override { return InputDevice::gyro; }

  float sensitivity = 1.0f;
  bool invertY = false;
  // Rates below this (radians a second) read as still, so a device lying on a table does not drift.
  float restRate = 0.02f;

  // The latest reading; it holds until the next one.
  void rate(float yawRadPerSecond, float pitchRadPerSecond);
  void contribute(InputFrame& frame) override;
  void reset() override;

 private:
  float yaw_ = 0.0f;
  float pitch_ = 0.0f;
};

}  // namespace engine
