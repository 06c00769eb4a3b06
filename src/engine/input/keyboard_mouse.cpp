/*
 * Collects key, button and motion calls between frames and turns them into one frame of input. The
 * two latches keep what was pressed, while dx_ and dy_ sum the motion. contribute() takes the
 * latches, looks each action up in the bindings table, adds the results to the frame and starts
 * the motion sums again from zero.
 */
#include "engine/input/keyboard_mouse.h"

#include <algorithm>
#include <cmath>

namespace engine {

void KeyboardMouse::keyDown(Key key) {
  if (!enabled() || key == Key::Unknown) return;
  // A press the controls page is waiting for is its alone.
  if (bindings_ && bindings_->offerKey(KeyInput::of(key))) return;
  keys_.set(index(key), true);
}

// Unlike a press, a release skips the enabled() check and the capture, so a key that was held when
// the source got disabled does not stay down.
void KeyboardMouse::keyUp(Key key) { keys_.set(index(key), false); }

void KeyboardMouse::mouseMotion(float dx, float dy) {
  // One NaN would spoil the whole sum until the next contribute().
  if (!enabled() || !std::isfinite(dx) || !std::isfinite(dy)) return;
  dx_ += dx;
  dy_ += dy;
}

void KeyboardMouse::mouseButton(MouseButton button, bool down) {
  if (down && !enabled()) return;
  if (down && bindings_ && bindings_->offerKey(KeyInput::of(button))) return;
  mouseButtons_.set(static_cast<std::size_t>(button), down);
}

void KeyboardMouse::contribute(InputFrame& frame) {
  const auto keys = keys_.take();
  const auto mouse = mouseButtons_.take();

  const Bindings& table = bindings_ ? bindings_->table() : Bindings::defaults();
  const auto held = [&](KeyInput in) {
    if (in.kind == KeyInput::Kind::key) return keys.test(index(in.key));
    return in.kind == KeyInput::Kind::mouse && mouse.test(static_cast<std::size_t>(in.mouse));
  };

  for (std::size_t k = 1; k < kKeyCount; ++k)
    if (keys.test(k) && !isActionKey(static_cast<Key>(k))) frame.holdKey(static_cast<Key>(k));
  // W and Up together are still one step forward; W and S together cancel.
  bool positive[kAxisCount] = {}, negative[kAxisCount] = {};
  for (std::size_t a = 0; a < kActionCount; ++a) {
    const auto& slots = table.keys[a];
    // An action counts once however many of its slots are held.
    if (!std::any_of(slots.begin(), slots.end(), held)) continue;
    const ActionInfo& info = actionInfo(static_cast<Action>(a));
    switch (info.drives) {
      case ActionInfo::Drives::button:
        frame.holdButton(info.button);
        break;
      case ActionInfo::Drives::key:
        frame.holdKey(info.key);
        break;
      case ActionInfo::Drives::axis:
        (info.sign > 0 ? positive : negative)[index(info.axis)] = true;
        break;
    }
  }
  for (std::size_t a = 0; a < kAxisCount; ++a)
    frame.addDigital(static_cast<Axis>(a), (positive[a] ? 1.0f : 0.0f) - (negative[a] ? 1.0f : 0.0f));

  // At the default scale of 0.1, 100 counts add 10 look units.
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
