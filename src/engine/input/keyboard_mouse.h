#pragma once
// Desktop keyboard and mouse. The platform layer translates its window events into these
// plain calls (keyFromSdlScancode in sdl_keys.h maps SDL's scancodes); this source knows
// nothing of SDL.
//
// Bindings (docs/input.md has the table): W A S D or the arrows move, relative mouse motion
// looks, Space jumps, C crouches, left mouse fires ("Fire1"), right mouse aims ("Aim"),
// Shift runs ("Fire2"), R reloads, V strikes, G throws a grenade. Every key is also
// reported as itself, so Escape, K, [ and X read through getKey.
#include "engine/input/input_source.h"

namespace engine {

// SDL's mouse button numbers, so the platform can pass them through.
enum class MouseButton : std::uint8_t { Left = 1, Middle = 2, Right = 3, X1 = 4, X2 = 5 };

class KeyboardMouse final : public InputSource {
 public:
  InputDevice device() const override { return InputDevice::mouse; }
  // Look units per mouse count: with the game's sensitivity 3, a 100-count flick turns 30°.
  static constexpr float kDefaultMouseScale = 0.1f;

  void keyDown(Key key);
  void keyUp(Key key);
  // Relative motion in mouse counts (screen y grows downward; moving the mouse away from
  // you looks up).
  void mouseMotion(float dx, float dy);
  void mouseButton(MouseButton button, bool down);

  void setMouseScale(float lookUnitsPerCount) { mouseScale_ = lookUnitsPerCount; }
  float mouseScale() const { return mouseScale_; }
  void setInvertY(bool invert) { invertY_ = invert; }

  void contribute(InputFrame& frame) override;
  void reset() override;

 private:
  PressLatch<kKeyCount> keys_;
  PressLatch<8> mouseButtons_;
  float dx_ = 0.0f, dy_ = 0.0f;
  float mouseScale_ = kDefaultMouseScale;
  bool invertY_ = false;
};

}  // namespace engine
