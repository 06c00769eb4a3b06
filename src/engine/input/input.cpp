#include "engine/input/input.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/scene/world.h"
#include "engine/ui/focus_navigator.h"
#include "engine/ui/modal.h"
#include "engine/ui/ui_input.h"

namespace engine {
namespace {

// How fast getAxis() follows keyboard movement: units per second toward the key's value,
// and back toward 0 once it is let go. 3 reaches full speed in a third of a second.
constexpr float kAxisSensitivity = 3.0f;
constexpr float kAxisGravity = 3.0f;

bool isMovement(std::size_t axis) { return axis == index(Axis::Horizontal) || axis == index(Axis::Vertical); }

float finiteOr0(float v) { return std::isfinite(v) ? v : 0.0f; }

// One step of the keyboard easing: toward the target, snapping through 0 when the key
// reverses so a strafe from left to right does not coast through the middle.
float ease(float current, float target, float dt) {
  if (target == 0.0f) return moveTowards(current, 0.0f, kAxisGravity * dt);
  if (current != 0.0f && (current > 0.0f) != (target > 0.0f)) current = 0.0f;
  return moveTowards(current, target, kAxisSensitivity * dt);
}

}  // namespace

Input::Input(World& world) : world_(world) {}
Input::~Input() = default;

void Input::removeSource(const InputSource& source) {
  std::erase_if(sources_, [&](const auto& s) { return s.get() == &source; });
}

void Input::resetSources() {
  for (auto& s : sources_) s->reset();
}

void Input::beginFrame() {
  const Time& time = world_.time();
  InputFrame frame;
  frame.dt = std::clamp(time.unscaledDeltaTime, 0.0f, time.maximumDeltaTime);
  std::bitset<kInputDeviceCount> lookDevices;
  const auto look = [&frame] {
    return std::pair{frame.analog[index(Axis::MouseX)] + frame.digital[index(Axis::MouseX)],
                     frame.analog[index(Axis::MouseY)] + frame.digital[index(Axis::MouseY)]};
  };
  for (auto& s : sources_) {
    if (!s->enabled()) continue;
    const auto before = look();
    s->contribute(frame);
    if (look() != before) lookDevices.set(static_cast<std::size_t>(s->device()));
  }
  // The keyboard walks a menu with its arrows and Return, whichever source pressed them.
  constexpr std::pair<Key, UiNav> kNavKeys[] = {{Key::Up, UiNav::Up},
                                                {Key::Down, UiNav::Down},
                                                {Key::Left, UiNav::Left},
                                                {Key::Right, UiNav::Right},
                                                {Key::Return, UiNav::Submit}};
  for (const auto& [k, n] : kNavKeys)
    if (frame.keys.test(index(k))) frame.holdNav(n);
  prevNav_ = nav_;
  nav_ = frame.nav;
  // Where the focus walks buttons (a menu, a shown panel) the pad's B is the way back, the
  // same press as Escape: every back button and panel answers Escape through its shortcut,
  // so each answers once whichever is used. In play B stays the crouch.
  const ui::FocusNavigator* focus = world_.findSystem<ui::FocusNavigator>();
  if (getNav(UiNav::Back) && focus && focus->engaged()) frame.keys.set(index(Key::Escape));
  prevRawKeys_ = rawKeys_;
  rawKeys_ = frame.keys;
  // Nothing plays behind a modal panel: only Escape, which closes or leaves it, gets through.
  if (ui::modalShown(world_)) {
    const bool escape = frame.keys.test(index(Key::Escape));
    frame = InputFrame{.dt = frame.dt};
    if (escape) frame.keys.set(index(Key::Escape));
    lookDevices.reset();
  }
  lookDevices_ = lookDevices;
  if (lookDevices.test(static_cast<std::size_t>(InputDevice::mouse))) {
    lastLookDevice_ = InputDevice::mouse;
  } else {
    for (std::size_t d = 0; d < kInputDeviceCount; ++d)
      if (lookDevices.test(d)) lastLookDevice_ = static_cast<InputDevice>(d);
  }

  for (std::size_t a = 0; a < kAxisCount; ++a) {
    const float digital = finiteOr0(frame.digital[a]);
    const float analog = finiteOr0(frame.analog[a]);
    if (isMovement(a)) {
      const float digitalTarget = std::clamp(digital, -1.0f, 1.0f);
      easedDigital_[a] = ease(easedDigital_[a], digitalTarget, frame.dt);
      raw_[a] = std::clamp(digital + analog, -1.0f, 1.0f);
      smoothed_[a] = std::clamp(easedDigital_[a] + analog, -1.0f, 1.0f);
    } else {
      // Look deltas are not clamped: a fast flick is a large turn.
      raw_[a] = smoothed_[a] = digital + analog;
    }
  }

  prevButtons_ = buttons_;
  buttons_ = frame.buttons;
  for (std::size_t b = 0; b < kButtonCount; ++b) {
    const float v = std::clamp(finiteOr0(frame.buttonValues[b]), 0.0f, 1.0f);
    buttonValues_[b] = buttons_.test(b) ? 1.0f : v;
  }
  prevKeys_ = keys_;
  keys_ = frame.keys;
  driveFocus(frame.dt);
}

void Input::driveFocus(float dt) {
  auto* focus = nav_.any() ? world_.findSystem<ui::FocusNavigator>() : nullptr;
  if (!focus || !focus->engaged()) {
    navHeld_.fill(0.0f);
    return;
  }
  // Typing a name: the arrows and Return belong to the text field; a captured focus, to the page.
  if (const auto* ui = world_.findSystem<ui::UiInput>(); ui && ui->focusedInput()) return;
  if (focus->captured()) {
    navHeld_.fill(0.0f);
    return;
  }
  constexpr ui::FocusDirection kDirections[] = {ui::FocusDirection::Up, ui::FocusDirection::Down,
                                                ui::FocusDirection::Left, ui::FocusDirection::Right};
  for (std::size_t d = 0; d < 4; ++d) {
    const auto n = static_cast<UiNav>(d);
    if (!getNav(n)) {
      navHeld_[d] = 0.0f;
      continue;
    }
    bool step = getNavDown(n);
    if (step) {
      navHeld_[d] = 0.0f;
      navNext_[d] = navRepeatDelay;
    } else {
      navHeld_[d] += dt;
      if (navHeld_[d] >= navNext_[d]) {
        step = true;
        navNext_[d] += navRepeatInterval;
      }
    }
    if (step) focus->move(kDirections[d]);
  }
  if (getNavDown(UiNav::Submit)) focus->press();
}

void Input::warnUnknown(std::string_view kind, std::string_view name) const {
  std::string key = std::string(kind) + ':' + std::string(name);
  if (!warned_.insert(std::move(key)).second) return;
  log::warn("input", "no input " + std::string(kind) + " named \"" + std::string(name) + "\"; it reads as " +
                         (kind == "axis" ? "0" : "false"));
}

float Input::getAxis(std::string_view name) const {
  if (auto a = axisFromName(name)) return getAxis(*a);
  if (auto b = buttonFromName(name)) return getButtonValue(*b);
  warnUnknown("axis", name);
  return 0.0f;
}

float Input::getAxisRaw(std::string_view name) const {
  if (auto a = axisFromName(name)) return getAxisRaw(*a);
  if (auto b = buttonFromName(name)) return getButtonValue(*b);
  warnUnknown("axis", name);
  return 0.0f;
}

bool Input::getButton(std::string_view name) const {
  if (auto b = buttonFromName(name)) return getButton(*b);
  warnUnknown("button", name);
  return false;
}

bool Input::getButtonDown(std::string_view name) const {
  if (auto b = buttonFromName(name)) return getButtonDown(*b);
  warnUnknown("button", name);
  return false;
}

bool Input::getButtonUp(std::string_view name) const {
  if (auto b = buttonFromName(name)) return getButtonUp(*b);
  warnUnknown("button", name);
  return false;
}

}  // namespace engine
