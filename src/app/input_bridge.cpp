#include "app/input_bridge.h"

#include <cmath>

#include "engine/input/bindings.h"
#include "engine/input/gamepad.h"
#include "engine/input/gyro.h"
#include "engine/input/haptics.h"
#include "engine/input/input.h"
#include "engine/input/keyboard_mouse.h"
#include "engine/input/sdl_keys.h"
#include "engine/input/touch_controls.h"
#include "engine/scene/world.h"
#include "engine/ui/modal.h"
#include "engine/ui/ui_input.h"
#include "game/state/control_bindings.h"
#include "game/state/touch_layout_settings.h"

namespace app {

// The mouse is one more pointer for the UI, with an id no finger uses.
constexpr int kMousePointer = -1;

InputBridge::InputBridge(engine::World& world, engine::platform::Window& window) : world_(world), window_(window) {
  auto& input = world.system<engine::Input>();
  keyboard_ = &input.addSource<engine::KeyboardMouse>();
  gamepad_ = &input.addSource<engine::Gamepad>();
  touch_ = &input.addSource<engine::TouchControls>();
  world.system<game::TouchLayoutSync>();  // the player's own layout, kept live
  gyro_ = &input.addSource<engine::Gyro>();
  // The player's bindings, which the controls page changes while the game runs.
  auto& bindings = world.system<engine::InputBindings>();
  keyboard_->setBindings(&bindings);
  gamepad_->setBindings(&bindings);
  game::ControlBindings::apply(world);
  const engine::Vec2 size = window.drawableSize();
  touch_->setScreenSize(size.x, size.y);
  ui_ = &world.system<engine::ui::UiInput>();
  window.addEventSink(this);
  window.onResize([this](engine::Vec2 s) { touch_->setScreenSize(s.x, s.y); });
  for (int i = 0; i < SDL_NumJoysticks(); ++i) openController(i);
  openPhoneGyro();
  world.system<engine::HapticsSystem>().setDevice(&haptics_);
}

// A phone's own gyroscope, where it has one (SDL's sensor subsystem; nothing on a desktop).
void InputBridge::openPhoneGyro() {
  if (!SDL_WasInit(SDL_INIT_SENSOR) && SDL_InitSubSystem(SDL_INIT_SENSOR) != 0) return;
  for (int i = 0; i < SDL_NumSensors() && !phoneGyro_; ++i)
    if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_GYRO) phoneGyro_ = SDL_SensorOpen(i);
}

InputBridge::~InputBridge() {
  window_.removeEventSink(this);
  if (world_.system<engine::HapticsSystem>().device() == &haptics_)
    world_.system<engine::HapticsSystem>().setDevice(nullptr);
  for (auto& [id, c] : controllers_) SDL_GameControllerClose(c);
  if (phoneGyro_) SDL_SensorClose(phoneGyro_);
}

void InputBridge::openController(int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  if (SDL_GameController* c = SDL_GameControllerOpen(deviceIndex)) {
    controllers_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c))] = c;
    if (!haptics_.pad()) haptics_.usePad(c);
    // Its gyro reports only once asked for; the Gyro source decides whether it is used.
    if (SDL_GameControllerHasSensor(c, SDL_SENSOR_GYRO))
      SDL_GameControllerSetSensorEnabled(c, SDL_SENSOR_GYRO, SDL_TRUE);
  }
}

engine::Vec2 InputBridge::toPixels(float nx, float ny) const {
  const engine::Vec2 size = window_.drawableSize();
  return {nx * size.x, ny * size.y};
}

void InputBridge::setMouseCaptured(bool captured) {
  captured_ = captured;
  SDL_SetRelativeMouseMode(captured ? SDL_TRUE : SDL_FALSE);
}

void InputBridge::afterFrame() {
  if (captured_ && engine::ui::modalShown(world_)) setMouseCaptured(false);
}

void InputBridge::releaseAll() {
  world_.system<engine::Input>().resetSources();
  touch_->cancelTouches();
  ui_->cancelAll();
  setMouseCaptured(false);
}

void InputBridge::onEvent(const SDL_Event& e) {
  const float scale = window_.pixelScale();
  switch (e.type) {
    case SDL_KEYDOWN:
      if (e.key.repeat) break;
      touchInUse_ = false;
      if (e.key.keysym.scancode == SDL_SCANCODE_BACKSPACE) ui_->backspace();
      if (e.key.keysym.scancode == SDL_SCANCODE_RETURN) ui_->submit();
      if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE && captured_) setMouseCaptured(false);
      keyboard_->keyDown(engine::input::keyFromSdlScancode(e.key.keysym.scancode));
      break;
    case SDL_KEYUP:
      keyboard_->keyUp(engine::input::keyFromSdlScancode(e.key.keysym.scancode));
      break;
    case SDL_TEXTINPUT:
      ui_->textInput(e.text.text);
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // fingers come as touch events too
      touchInUse_ = false;
      if (captured_)
        keyboard_->mouseMotion(static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel));
      else
        ui_->pointerMove(kMousePointer, {e.motion.x * scale, e.motion.y * scale});
      break;
    case SDL_MOUSEBUTTONDOWN: {
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      touchInUse_ = false;
      const engine::Vec2 at{e.button.x * scale, e.button.y * scale};
      // The controls page waits for a press: a mouse button is one, wherever it is clicked.
      if (auto b = engine::input::mouseButtonFromSdl(e.button.button);
          b && world_.system<engine::InputBindings>().capturing()) {
        keyboard_->mouseButton(*b, true);
        break;
      }
      if (!captured_ && ui_->isOverUi(at)) {
        mouseDownOnUi_ = true;
        ui_->pointerDown(kMousePointer, at);
        break;
      }
      if (!captured_ && e.button.button == SDL_BUTTON_LEFT) {
        // The first click into the play area takes the mouse; not while a panel asks for the
        // pointer.
        if (!engine::ui::modalShown(world_)) setMouseCaptured(true);
        break;
      }
      if (auto b = engine::input::mouseButtonFromSdl(e.button.button)) keyboard_->mouseButton(*b, true);
      break;
    }
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      if (mouseDownOnUi_) {
        mouseDownOnUi_ = false;
        ui_->pointerUp(kMousePointer, {e.button.x * scale, e.button.y * scale});
        break;
      }
      if (auto b = engine::input::mouseButtonFromSdl(e.button.button)) keyboard_->mouseButton(*b, false);
      break;
    }
    case SDL_MOUSEWHEEL: {
      // In play the wheel is not bound; over the menus it scrolls the list under the pointer.
      if (e.wheel.which == SDL_TOUCH_MOUSEID || captured_) break;
#if SDL_VERSION_ATLEAST(2, 0, 18)
      engine::Vec2 notches{e.wheel.preciseX, e.wheel.preciseY};
#else
      engine::Vec2 notches{static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)};
#endif
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      int x = 0, y = 0;
      SDL_GetMouseState(&x, &y);
      ui_->wheel({x * scale, y * scale}, notches);
      break;
    }
    case SDL_FINGERDOWN: {
      touchInUse_ = true;
      const engine::Vec2 p = toPixels(e.tfinger.x, e.tfinger.y);
      const bool overUi = ui_->isOverUi(p);
      if (overUi) ui_->pointerDown(static_cast<int>(e.tfinger.fingerId), p);
      touch_->touchDown(e.tfinger.fingerId, p.x, p.y, overUi);
      break;
    }
    case SDL_FINGERMOTION: {
      const engine::Vec2 p = toPixels(e.tfinger.x, e.tfinger.y);
      ui_->pointerMove(static_cast<int>(e.tfinger.fingerId), p);
      touch_->touchMove(e.tfinger.fingerId, p.x, p.y);
      break;
    }
    case SDL_FINGERUP: {
      const engine::Vec2 p = toPixels(e.tfinger.x, e.tfinger.y);
      ui_->pointerUp(static_cast<int>(e.tfinger.fingerId), p);
      touch_->touchUp(e.tfinger.fingerId, p.x, p.y);
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
      openController(e.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (auto it = controllers_.find(e.cdevice.which); it != controllers_.end()) {
        if (haptics_.pad() == it->second) haptics_.usePad(nullptr);
        SDL_GameControllerClose(it->second);
        controllers_.erase(it);
        gamepad_->reset();
      }
      break;
    case SDL_CONTROLLERAXISMOTION:
      if (std::abs(engine::Gamepad::normalizeAxis(e.caxis.value)) > 0.5f) touchInUse_ = false;
      gamepad_->axis(e.caxis.axis, engine::Gamepad::normalizeAxis(e.caxis.value));
      break;
    case SDL_CONTROLLERBUTTONDOWN:
      touchInUse_ = false;
      // The pad pressed last is the one that rumbles.
      if (auto it = controllers_.find(e.cbutton.which); it != controllers_.end()) haptics_.usePad(it->second);
      [[fallthrough]];
    case SDL_CONTROLLERBUTTONUP:
      gamepad_->button(e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
      break;
    case SDL_CONTROLLERSENSORUPDATE:
      // SDL's gyro axes: x pitch (positive tilts up), y yaw (positive turns left), z roll.
      if (e.csensor.sensor == SDL_SENSOR_GYRO) gyro_->rate(-e.csensor.data[1], e.csensor.data[0]);
      break;
    case SDL_SENSORUPDATE:
      // A phone held in landscape: turning it left or right is about the screen's long side
      // (the device's x axis in its natural portrait frame), tilting about its y axis.
      if (phoneGyro_ && e.sensor.which == SDL_SensorGetInstanceID(phoneGyro_))
        gyro_->rate(-e.sensor.data[0], e.sensor.data[1]);
      break;
    default:
      break;
  }
}

}  // namespace app
