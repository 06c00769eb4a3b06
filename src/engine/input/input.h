#pragma once
// The input layer as game code sees it: named virtual axes and buttons and keyboard keys,
// latched once at the start of each frame so every behaviour reads the same values for
// the whole frame. "Down" and "Up" are true in exactly one frame: the first frame a
// button reads held, and the first frame after it that it reads released.
//
//   auto& input = world().system<engine::Input>();
//   if (input.getButtonDown("Crouch")) crouchcheck();
//   rotationX += input.getAxis("Mouse X") * sensitivityX;
//
// Sources (touch controls, keyboard and mouse, gamepad, scripts) are owned by the system and
// combined: movement axes add up and are clamped to [-1, 1], look deltas add, buttons and
// keys are ORed. docs/input.md has the bindings and the look scaling.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/input/input_names.h"
#include "engine/input/input_source.h"
#include "engine/scene/system.h"

namespace engine {

class World;

class Input final : public System {
 public:
  explicit Input(World& world);
  ~Input() override;
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // Before every other system: the frame's input is settled before anything reads it.
  int order() const override { return -1000; }
  void beginFrame() override;

  // --- sources ---
  // Adds a source owned by this system; it contributes from the next frame on.
  template <class S, class... Args>
  S& addSource(Args&&... args) {
    auto owned = std::make_unique<S>(std::forward<Args>(args)...);
    S& raw = *owned;
    sources_.push_back(std::move(owned));
    return raw;
  }
  void removeSource(const InputSource& source);
  // The first source of that type, or null.
  template <class S>
  S* findSource() const {
    for (const auto& s : sources_)
      if (auto* typed = dynamic_cast<S*>(s.get())) return typed;
    return nullptr;
  }
  // Lets go of everything every source holds (app paused, window lost focus). What was
  // held reads released from the next frame.
  void resetSources();

  // --- reads, by name (what game code uses); unknown names warn once and read 0 / false ---
  // Movement axes ease keyboard input in and out (3 units per second); sticks, touch and
  // scripts pass straight through. A button name reads the button as an axis: its analog
  // value (a trigger) or 1 while held.
  float getAxis(std::string_view name) const;
  // As getAxis, without the easing: keys read -1, 0 or 1 at once.
  float getAxisRaw(std::string_view name) const;
  bool getButton(std::string_view name) const;
  bool getButtonDown(std::string_view name) const;
  bool getButtonUp(std::string_view name) const;

  // --- reads, by enum (no lookup) ---
  float getAxis(Axis axis) const { return smoothed_[index(axis)]; }
  float getAxisRaw(Axis axis) const { return raw_[index(axis)]; }
  float getButtonValue(Button b) const { return buttonValues_[index(b)]; }
  bool getButton(Button b) const { return buttons_.test(index(b)); }
  bool getButtonDown(Button b) const { return buttons_.test(index(b)) && !prevButtons_.test(index(b)); }
  bool getButtonUp(Button b) const { return !buttons_.test(index(b)) && prevButtons_.test(index(b)); }
  bool getKey(Key k) const { return valid(k) && keys_.test(index(k)); }
  bool getKeyDown(Key k) const { return valid(k) && keys_.test(index(k)) && !prevKeys_.test(index(k)); }
  bool getKeyUp(Key k) const { return valid(k) && !keys_.test(index(k)) && prevKeys_.test(index(k)); }
  // The key went down this frame, whether or not a modal panel holds play input back (key
  // shortcuts of the panel's own buttons read it).
  bool getKeyDownUngated(Key k) const { return valid(k) && rawKeys_.test(index(k)) && !prevRawKeys_.test(index(k)); }
  // Menu navigation this frame (the arrows and Return, the pad's d-pad, stick, A and B).
  bool getNav(UiNav n) const { return nav_.test(index(n)); }
  bool getNavDown(UiNav n) const { return nav_.test(index(n)) && !prevNav_.test(index(n)); }

  // Whether a source of that kind moved the look ("Mouse X" or "Mouse Y") this frame (never
  // behind a modal panel), and the kind that moved it last (other until one has); where a
  // mouse moved it together with another kind, the mouse counts as the last.
  bool lookMovedBy(InputDevice d) const { return lookDevices_.test(static_cast<std::size_t>(d)); }
  InputDevice lastLookDevice() const { return lastLookDevice_; }

  // A held direction steps the focus again after this long, then at this interval (real time).
  float navRepeatDelay = 0.4f;
  float navRepeatInterval = 0.12f;

 private:
  static bool valid(Key k) { return index(k) < kKeyCount; }
  void warnUnknown(std::string_view kind, std::string_view name) const;
  // Steps the menu focus (engine/ui/focus_navigator.h) by this frame's navigation.
  void driveFocus(float dt);

  World& world_;
  std::vector<std::unique_ptr<InputSource>> sources_;

  std::array<float, kAxisCount> raw_{};
  std::array<float, kAxisCount> smoothed_{};
  std::array<float, kAxisCount> easedDigital_{};  // the keyboard part of getAxis, eased over frames
  std::bitset<kButtonCount> buttons_, prevButtons_;
  std::array<float, kButtonCount> buttonValues_{};
  std::bitset<kKeyCount> keys_, prevKeys_;
  std::bitset<kKeyCount> rawKeys_, prevRawKeys_;
  std::bitset<kUiNavCount> nav_, prevNav_;
  std::bitset<kInputDeviceCount> lookDevices_;
  InputDevice lastLookDevice_ = InputDevice::other;
  std::array<float, 4> navHeld_{};  // seconds each direction has been held
  std::array<float, 4> navNext_{};  // when it steps again

  mutable std::unordered_set<std::string> warned_;
};

}  // namespace engine
