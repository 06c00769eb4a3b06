#pragma once
// Force feedback: a device that can rumble (a gamepad's motors, a phone's vibrator). The
// world holds at most one, in `HapticsSystem`; with none (headless runs, tests, the bot) a
// rumble does nothing at all, so nothing that plays depends on it.
#include "engine/scene/system.h"

namespace engine {

class Haptics {
 public:
  virtual ~Haptics() = default;
  // `low` and `high` are the strengths, 0 to 1, of the slow heavy motor and the fast light
  // one; a device with one motor takes the stronger. A new rumble replaces the one running.
  virtual void rumble(float low, float high, float seconds) = 0;
};

class World;

class HapticsSystem final : public System {
 public:
  explicit HapticsSystem(World&) {}
  // Not owned; the caller keeps it alive while it is set (nullptr takes it away).
  void setDevice(Haptics* device) { device_ = device; }
  Haptics* device() const { return device_; }
  // Clamps the strengths to 0..1 and skips a rumble too faint or too short to feel.
  void rumble(float low, float high, float seconds);

 private:
  Haptics* device_ = nullptr;
};

}  // namespace engine
