#include "engine/input/gamepad.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

struct PadBinding {
  int button;
  Button virtualButton;
};

constexpr PadBinding kPadButtons[] = {
    {gamepad::kButtonA, Button::Jump},
    {gamepad::kButtonB, Button::Crouch},
    {gamepad::kButtonX, Button::Reload},
    {gamepad::kButtonLeftShoulder, Button::Melee},
    {gamepad::kButtonRightShoulder, Button::ThrowGrenade},
};

struct PadKey {
  int button;
  Key key;
};

constexpr PadKey kPadKeys[] = {
    {gamepad::kButtonY, Key::LeftBracket},
    {gamepad::kButtonStart, Key::Escape},
    {gamepad::kButtonDpadUp, Key::K},
    {gamepad::kButtonDpadDown, Key::H},
};

// How far the left stick must lean to step the menu focus.
constexpr float kNavStick = 0.5f;

}  // namespace

void applyStickResponse(float& x, float& y, float deadZone, float exponent) {
  const float length = std::sqrt(x * x + y * y);
  deadZone = std::clamp(deadZone, 0.0f, 0.99f);
  if (!(length > deadZone)) {  // also catches NaN
    x = y = 0.0f;
    return;
  }
  const float outer = std::min(length, 1.0f);
  const float scaled = std::pow((outer - deadZone) / (1.0f - deadZone), std::max(exponent, 0.01f));
  x = x / length * scaled;
  y = y / length * scaled;
}

float Gamepad::normalizeAxis(int sdlValue) { return std::clamp(static_cast<float>(sdlValue) / 32767.0f, -1.0f, 1.0f); }

void Gamepad::axis(int id, float value) {
  if (id < 0 || id >= gamepad::kAxisCount || !enabled()) return;
  if (!std::isfinite(value)) value = 0.0f;
  const bool trigger = id == gamepad::kAxisTriggerLeft || id == gamepad::kAxisTriggerRight;
  axes_[static_cast<std::size_t>(id)] = std::clamp(value, trigger ? 0.0f : -1.0f, 1.0f);
}

void Gamepad::button(int id, bool down) {
  if (id < 0 || id >= gamepad::kButtonCount || (down && !enabled())) return;
  buttons_.set(static_cast<std::size_t>(id), down);
}

void Gamepad::contribute(InputFrame& frame) {
  const auto held = buttons_.take();
  auto at = [&](int id) { return axes_[static_cast<std::size_t>(id)]; };

  float mx = at(gamepad::kAxisLeftX), my = at(gamepad::kAxisLeftY);
  applyStickResponse(mx, my, tuning_.moveDeadZone);
  // Stick y grows downward; pushing forward is +Vertical.
  frame.addAnalog(Axis::Horizontal, mx);
  frame.addAnalog(Axis::Vertical, -my);

  const bool stickAtRest = mx == 0.0f && my == 0.0f;
  if (held.test(gamepad::kButtonLeftStick))
    runLatched_ = true;
  else if (stickAtRest)
    runLatched_ = false;
  if (runLatched_) frame.holdButton(Button::Fire2);

  float lx = at(gamepad::kAxisRightX), ly = at(gamepad::kAxisRightY);
  applyStickResponse(lx, ly, tuning_.lookDeadZone, tuning_.lookExponent);
  frame.addAnalog(Axis::MouseX, lx * tuning_.lookRate * frame.dt);
  frame.addAnalog(Axis::MouseY, (tuning_.invertY ? ly : -ly) * tuning_.lookRate * frame.dt);

  const float fire = at(gamepad::kAxisTriggerRight), aim = at(gamepad::kAxisTriggerLeft);
  if (fire > tuning_.triggerThreshold)
    frame.holdButton(Button::Fire1);
  else
    frame.addButtonValue(Button::Fire1, fire);
  if (aim > tuning_.triggerThreshold)
    frame.holdButton(Button::Aim);
  else
    frame.addButtonValue(Button::Aim, aim);

  // Menu focus: the d-pad, the left stick pushed well over, A presses, B goes back.
  const float sx = at(gamepad::kAxisLeftX), sy = at(gamepad::kAxisLeftY);
  if (held.test(gamepad::kButtonDpadUp) || (sy < -kNavStick && -sy >= std::abs(sx))) frame.holdNav(UiNav::Up);
  if (held.test(gamepad::kButtonDpadDown) || (sy > kNavStick && sy >= std::abs(sx))) frame.holdNav(UiNav::Down);
  if (held.test(gamepad::kButtonDpadLeft) || (sx < -kNavStick && -sx > std::abs(sy))) frame.holdNav(UiNav::Left);
  if (held.test(gamepad::kButtonDpadRight) || (sx > kNavStick && sx > std::abs(sy))) frame.holdNav(UiNav::Right);
  if (held.test(gamepad::kButtonA)) frame.holdNav(UiNav::Submit);
  if (held.test(gamepad::kButtonB)) frame.holdNav(UiNav::Back);

  for (const auto& b : kPadButtons)
    if (held.test(static_cast<std::size_t>(b.button))) frame.holdButton(b.virtualButton);
  for (const auto& k : kPadKeys)
    if (held.test(static_cast<std::size_t>(k.button))) frame.holdKey(k.key);
}

void Gamepad::reset() {
  axes_.fill(0.0f);
  buttons_.clear();
  runLatched_ = false;
}

}  // namespace engine
