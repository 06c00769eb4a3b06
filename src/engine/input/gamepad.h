#pragma once
// A game controller. The platform passes SDL's game-controller axis and button ids as
// plain ints (the constants below carry SDL's values; sdl_keys.cpp checks them against
// SDL's headers) with axis values scaled to [-1, 1] (triggers [0, 1]).
//
// Left stick moves, right stick looks (dead zone, then a response curve so small deflections
// aim finely), start is Escape. Buttons and triggers drive the actions of a bindings table
// (engine/input/bindings.h; by default the right trigger fires, A jumps, Y switches weapon
// ...). The control bound to run ("Fire2", the left stick click) runs until the stick
// returns to rest, since holding a stick down while steering it is tiring.
#include <array>

#include "engine/input/bindings.h"
#include "engine/input/input_source.h"

namespace engine {

namespace gamepad {
constexpr int kAxisLeftX = 0;
constexpr int kAxisLeftY = 1;
constexpr int kAxisRightX = 2;
constexpr int kAxisRightY = 3;
constexpr int kAxisTriggerLeft = 4;
constexpr int kAxisTriggerRight = 5;
constexpr int kAxisCount = 6;

constexpr int kButtonA = 0;
constexpr int kButtonB = 1;
constexpr int kButtonX = 2;
constexpr int kButtonY = 3;
constexpr int kButtonBack = 4;
constexpr int kButtonGuide = 5;
constexpr int kButtonStart = 6;
constexpr int kButtonLeftStick = 7;
constexpr int kButtonRightStick = 8;
constexpr int kButtonLeftShoulder = 9;
constexpr int kButtonRightShoulder = 10;
constexpr int kButtonDpadUp = 11;
constexpr int kButtonDpadDown = 12;
constexpr int kButtonDpadLeft = 13;
constexpr int kButtonDpadRight = 14;
constexpr int kButtonCount = 21;  // SDL 2.0.14+ also reports misc and paddle buttons; unbound
}  // namespace gamepad

class Gamepad final : public InputSource {
 public:
  InputDevice device() const override { return InputDevice::gamepad; }
  struct Tuning {
    float moveDeadZone = 0.2f;  // fraction of full deflection that reads as rest
    float lookDeadZone = 0.15f;
    float lookExponent = 2.0f;  // response curve: output = deflection^exponent
    float lookRate = 60.0f;     // look units per second at full deflection (180°/s at sensitivity 3)
    // Past this a trigger reads as held. The weapons also read "Fire1" and "Aim" as axes above
    // 0.1, so the same point keeps the two readings in step.
    float triggerThreshold = 0.1f;
    bool invertY = false;
  };

  // SDL's axis value (-32768..32767) scaled to [-1, 1].
  static float normalizeAxis(int sdlValue);

  // Unknown ids are ignored; values are clamped to the axis' range.
  void axis(int id, float value);
  void button(int id, bool down);

  Tuning& tuning() { return tuning_; }
  const Tuning& tuning() const { return tuning_; }
  // The table to read (the world's InputBindings); without one the defaults apply.
  void setBindings(InputBindings* bindings) { bindings_ = bindings; }

  void contribute(InputFrame& frame) override;
  void reset() override;

 private:
  std::array<float, gamepad::kAxisCount> axes_{};
  PressLatch<gamepad::kButtonCount> buttons_;
  bool runLatched_ = false;
  Tuning tuning_;
  InputBindings* bindings_ = nullptr;
};

// Radial dead zone with the rest rescaled to [0, 1], then the magnitude raised to
// `exponent`; the direction is kept. Shared with the touch stick.
void applyStickResponse(float& x, float& y, float deadZone, float exponent = 1.0f);

}  // namespace engine
