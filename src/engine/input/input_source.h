#pragma once
// What feeds the input layer. Each device (touch controls, keyboard and mouse, gamepad, a
// test script) is a source that turns its own events into one frame's contribution; the
// Input system asks every enabled source once per frame and combines what they give.
#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <cstddef>

#include "engine/input/input_names.h"

namespace engine {

// One frame's input as the sources build it up. Sources only add to it: movement adds up
// (the Input system clamps), look deltas add, buttons and keys are ORed, analog button
// values keep the largest.
struct InputFrame {
  // Real seconds since the previous frame (clamped like the game clock): rate-based
  // sources (a gamepad stick turning the view) scale by it.
  float dt = 0.0f;
  // Movement from keys and d-pads, which getAxis() eases in and out; getAxisRaw() does not.
  std::array<float, kAxisCount> digital{};
  // Movement from sticks and scripts, and all look deltas, used as they are.
  std::array<float, kAxisCount> analog{};
  std::bitset<kButtonCount> buttons;
  std::array<float, kButtonCount> buttonValues{};  // 0..1; a held button counts as 1
  std::bitset<kKeyCount> keys;
  // Menu navigation from controls that have no key of their own (a pad's d-pad, stick, A, B);
  // never held back by a modal panel, which is where it matters most.
  std::bitset<kUiNavCount> nav;

  // A value that is not finite (a broken driver) is dropped, so it cannot spoil what the
  // other sources gave.
  void addDigital(Axis a, float v) {
    if (std::isfinite(v)) digital[index(a)] += v;
  }
  void addAnalog(Axis a, float v) {
    if (std::isfinite(v)) analog[index(a)] += v;
  }
  void holdButton(Button b) {
    buttons.set(index(b));
    buttonValues[index(b)] = 1.0f;
  }
  // An analog control (a trigger) below the point where it counts as held.
  void addButtonValue(Button b, float value) {
    if (std::isfinite(value)) buttonValues[index(b)] = std::max(buttonValues[index(b)], value);
  }
  void holdKey(Key k) {
    if (k != Key::Unknown && k != Key::Count) keys.set(index(k));
  }
  void holdNav(UiNav n) { nav.set(index(n)); }
};

// The kind of device a source is. The input layer notes which kinds moved the look in a
// frame, so that what is meant for thumbs and sticks (aim assist) never acts on a mouse.
enum class InputDevice { other, mouse, touch, gamepad, gyro, script };
constexpr std::size_t kInputDeviceCount = 6;

class InputSource {
 public:
  virtual ~InputSource() = default;
  virtual InputDevice device() const { return InputDevice::other; }
  // Adds this source's state for the frame about to run, folding in every event since the
  // last call. Called once per frame, only while the source is enabled.
  virtual void contribute(InputFrame& frame) = 0;
  // Lets go of everything held (focus lost, app paused, source switched off).
  virtual void reset() {}

  bool enabled() const { return enabled_; }
  // A disabled source ignores its events and contributes nothing; switching it off lets
  // go of what it held, so nothing stays pressed while it is off.
  void setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    if (!on) reset();
  }

 private:
  bool enabled_ = true;
};

// Digital state that remembers a press released before the frame read it: a tap shorter
// than a frame still reads as held for one frame (and so as pressed, then released).
template <std::size_t N>
class PressLatch {
 public:
  void set(std::size_t i, bool down) {
    if (i >= N) return;
    now_.set(i, down);
    if (down) seen_.set(i);
  }
  bool now(std::size_t i) const { return i < N && now_.test(i); }
  // Held at any moment since the previous take().
  std::bitset<N> take() {
    std::bitset<N> out = now_ | seen_;
    seen_.reset();
    return out;
  }
  void clear() {
    now_.reset();
    seen_.reset();
  }

 private:
  std::bitset<N> now_, seen_;
};

}  // namespace engine
