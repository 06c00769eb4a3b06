#pragma once
// Turns SDL events into the engine's input sources and the UI's pointer routing. Touches
// and the mouse go to the UI first; a press that lands on a widget is the UI's for its whole
// life, everything else reaches the touch controls or the look.
#include <SDL.h>

#include <map>

#include "engine/core/math.h"
#include "engine/platform/sdl_haptics.h"
#include "engine/platform/window.h"

namespace engine {
class World;
class KeyboardMouse;
class Gamepad;
class Gyro;
class TouchControls;
namespace ui {
class UiInput;
}
}  // namespace engine

namespace app {

class InputBridge : public engine::platform::EventSink {
 public:
  InputBridge(engine::World& world, engine::platform::Window& window);
  ~InputBridge() override;
  void onEvent(const SDL_Event& event) override;
  // Lets go of everything held (app paused, focus lost).
  void releaseAll();
  // Mouse look needs the pointer captured; a click into the play area captures it, Escape
  // or any modal panel (pause, outcome, advert, consent) frees it.
  void setMouseCaptured(bool captured);
  bool mouseCaptured() const { return captured_; }
  // Once a frame, after the world's step: frees the mouse when a modal panel has opened.
  void afterFrame();
  // The on-screen controls show only while touch is the input in use: from the first touch
  // until the next mouse, key or gamepad input.
  bool touchInUse() const { return touchInUse_; }
  void setTouchInUse(bool inUse) { touchInUse_ = inUse; }
  const engine::TouchControls& touch() const { return *touch_; }

 private:
  engine::Vec2 toPixels(float nx, float ny) const;
  void openController(int deviceIndex);
  void openPhoneGyro();

  engine::World& world_;
  engine::platform::Window& window_;
  engine::KeyboardMouse* keyboard_ = nullptr;
  engine::Gamepad* gamepad_ = nullptr;
  engine::Gyro* gyro_ = nullptr;
  SDL_Sensor* phoneGyro_ = nullptr;
  engine::TouchControls* touch_ = nullptr;
  engine::ui::UiInput* ui_ = nullptr;
  std::map<SDL_JoystickID, SDL_GameController*> controllers_;
  // Rumbles the pad last used (or the phone); the world's haptic device while the bridge lives.
  engine::platform::SdlHaptics haptics_;
  bool captured_ = false;
  bool mouseDownOnUi_ = false;
#ifdef __ANDROID__
  bool touchInUse_ = true;
#else
  bool touchInUse_ = false;
#endif
};

}  // namespace app
