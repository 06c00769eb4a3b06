#include "engine/input/gamepad.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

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
  float& stored = axes_[static_cast<std::size_t>(id)];
  const float before = stored;
  stored = std::clamp(value, trigger ? 0.0f : -1.0f, 1.0f);
  // A trigger pulled past its point is a press the controls page may be waiting for.
  if (trigger && bindings_ && before <= tuning_.triggerThreshold && stored > tuning_.triggerThreshold)
    bindings_->offerPad(id == gamepad::kAxisTriggerLeft ? kPadTriggerLeft : kPadTriggerRight);
}

void Gamepad::button(int id, bool down) {
  if (id < 0 || id >= gamepad::kButtonCount || (down && !enabled())) return;
  if (down && bindings_ && bindings_->offerPad(id)) return;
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

  const Bindings& table = bindings_ ? bindings_->table() : Bindings::defaults();
  // How far each bound control is pressed: 1 or 0 for a button, a trigger's travel.
  const auto pressed = [&](PadInput p) -> float {
    if (p == kPadTriggerLeft) return at(gamepad::kAxisTriggerLeft);
    if (p == kPadTriggerRight) return at(gamepad::kAxisTriggerRight);
    return p >= 0 && p < gamepad::kButtonCount && held.test(static_cast<std::size_t>(p)) ? 1.0f : 0.0f;
  };
  const auto isHeld = [&](PadInput p) { return pressed(p) > tuning_.triggerThreshold; };

  // Run is latched from its press until the left stick returns to rest.
  const bool stickAtRest = mx == 0.0f && my == 0.0f;
  if (isHeld(table.pad[index(Action::Run)]))
    runLatched_ = true;
  else if (stickAtRest)
    runLatched_ = false;
  if (runLatched_) frame.holdButton(Button::Fire2);

  float lx = at(gamepad::kAxisRightX), ly = at(gamepad::kAxisRightY);
  applyStickResponse(lx, ly, tuning_.lookDeadZone, tuning_.lookExponent);
  frame.addAnalog(Axis::MouseX, lx * tuning_.lookRate * frame.dt);
  frame.addAnalog(Axis::MouseY, (tuning_.invertY ? ly : -ly) * tuning_.lookRate * frame.dt);

  for (std::size_t a = 0; a < kActionCount; ++a) {
    const PadInput p = table.pad[a];
    if (p == kPadNone || static_cast<Action>(a) == Action::Run) continue;
    const ActionInfo& info = actionInfo(static_cast<Action>(a));
    const float v = pressed(p);
    if (v > tuning_.triggerThreshold) {
      if (info.drives == ActionInfo::Drives::button) frame.holdButton(info.button);
      if (info.drives == ActionInfo::Drives::key) frame.holdKey(info.key);
    } else if (info.drives == ActionInfo::Drives::button) {
      // A trigger short of its point still reads as an axis (the weapons read "Fire1").
      frame.addButtonValue(info.button, v);
    }
  }

  // Menu focus: the d-pad, the left stick pushed well over, A presses, B goes back.
  const float sx = at(gamepad::kAxisLeftX), sy = at(gamepad::kAxisLeftY);
  if (held.test(gamepad::kButtonDpadUp) || (sy < -kNavStick && -sy >= std::abs(sx))) frame.holdNav(UiNav::Up);
  if (held.test(gamepad::kButtonDpadDown) || (sy > kNavStick && sy >= std::abs(sx))) frame.holdNav(UiNav::Down);
  if (held.test(gamepad::kButtonDpadLeft) || (sx < -kNavStick && -sx > std::abs(sy))) frame.holdNav(UiNav::Left);
  if (held.test(gamepad::kButtonDpadRight) || (sx > kNavStick && sx > std::abs(sy))) frame.holdNav(UiNav::Right);
  if (held.test(gamepad::kButtonA)) frame.holdNav(UiNav::Submit);
  if (held.test(gamepad::kButtonB)) frame.holdNav(UiNav::Back);
  // Start is the pause and the way back, whatever is rebound.
  if (held.test(gamepad::kButtonStart)) frame.holdKey(Key::Escape);
}

void Gamepad::reset() {
  axes_.fill(0.0f);
  buttons_.clear();
  runLatched_ = false;
}

}  // namespace engine
