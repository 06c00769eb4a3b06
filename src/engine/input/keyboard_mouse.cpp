#include "engine/input/keyboard_mouse.h"

#include <cmath>

namespace engine {
namespace {

struct KeyBinding {
  Key key;
  Button button;
};

constexpr KeyBinding kKeyButtons[] = {
    {Key::Space, Button::Jump},       {Key::C, Button::Crouch}, {Key::LeftShift, Button::Fire2},
    {Key::RightShift, Button::Fire2}, {Key::R, Button::Reload}, {Key::V, Button::Melee},
    {Key::G, Button::ThrowGrenade},
};

struct KeyAxis {
  Key key;
  Axis axis;
  float value;
};

constexpr KeyAxis kKeyAxes[] = {
    {Key::W, Axis::Vertical, 1.0f},     {Key::Up, Axis::Vertical, 1.0f},      {Key::S, Axis::Vertical, -1.0f},
    {Key::Down, Axis::Vertical, -1.0f}, {Key::D, Axis::Horizontal, 1.0f},     {Key::Right, Axis::Horizontal, 1.0f},
    {Key::A, Axis::Horizontal, -1.0f},  {Key::Left, Axis::Horizontal, -1.0f},
};

}  // namespace

void KeyboardMouse::keyDown(Key key) {
  if (enabled() && key != Key::Unknown) keys_.set(index(key), true);
}

void KeyboardMouse::keyUp(Key key) { keys_.set(index(key), false); }

void KeyboardMouse::mouseMotion(float dx, float dy) {
  if (!enabled() || !std::isfinite(dx) || !std::isfinite(dy)) return;
  dx_ += dx;
  dy_ += dy;
}

void KeyboardMouse::mouseButton(MouseButton button, bool down) {
  if (down && !enabled()) return;
  mouseButtons_.set(static_cast<std::size_t>(button), down);
}

void KeyboardMouse::contribute(InputFrame& frame) {
  const auto keys = keys_.take();
  const auto mouse = mouseButtons_.take();

  for (std::size_t k = 1; k < kKeyCount; ++k)
    if (keys.test(k)) frame.holdKey(static_cast<Key>(k));
  for (const auto& b : kKeyButtons)
    if (keys.test(index(b.key))) frame.holdButton(b.button);
  // W and Up together are still one step forward; W and S together cancel.
  bool positive[kAxisCount] = {}, negative[kAxisCount] = {};
  for (const auto& a : kKeyAxes)
    if (keys.test(index(a.key))) (a.value > 0 ? positive : negative)[index(a.axis)] = true;
  for (std::size_t a = 0; a < kAxisCount; ++a)
    frame.addDigital(static_cast<Axis>(a), (positive[a] ? 1.0f : 0.0f) - (negative[a] ? 1.0f : 0.0f));

  if (mouse.test(static_cast<std::size_t>(MouseButton::Left))) frame.holdButton(Button::Fire1);
  if (mouse.test(static_cast<std::size_t>(MouseButton::Right))) frame.holdButton(Button::Aim);

  frame.addAnalog(Axis::MouseX, dx_ * mouseScale_);
  frame.addAnalog(Axis::MouseY, (invertY_ ? dy_ : -dy_) * mouseScale_);
  dx_ = dy_ = 0.0f;
}

void KeyboardMouse::reset() {
  keys_.clear();
  mouseButtons_.clear();
  dx_ = dy_ = 0.0f;
}

}  // namespace engine
