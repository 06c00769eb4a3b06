#pragma once
// Desktop keyboard and mouse. The platform layer translates its window events into these
// plain calls (keyFromSdlScancode in sdl_keys.h maps SDL's scancodes); this source knows
// nothing of SDL.
//
// Keys and mouse buttons drive the actions of a bindings table (engine/input/bindings.h; by
// default W A S D or the arrows move, Space jumps, left mouse fires ...), relative mouse
// motion looks. Every key is also reported as itself (Escape, X read through getKey), except
// the keys that are actions of their own (K, [, H), which come only from their binding.
#include "engine/input/bindings.h"
#include "engine/input/input_source.h"

namespace engine {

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
  // The table to read (the world's InputBindings, which also captures presses for the
  // controls page); without one the defaults apply.
  void setBindings(InputBindings* bindings) { bindings_ = bindings; }

  void contribute(InputFrame& frame) override;
  void reset() override;

 private:
  PressLatch<kKeyCount> keys_;
  PressLatch<8> mouseButtons_;
  float dx_ = 0.0f, dy_ = 0.0f;
  float mouseScale_ = kDefaultMouseScale;
  bool invertY_ = false;
  InputBindings* bindings_ = nullptr;
};

}  // namespace engine
