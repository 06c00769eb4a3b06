/*
 * Turns fingers on a touch screen into movement, look and button input. layOut() places the
 * controls for the current screen: controls_[0] is the stick, and controls_[i + 1] goes with
 * buttons_[i] and layout_.buttons[i], a pairing the other methods index by. A finger gets its role
 * in touchDown() and keeps it until release(), wherever it moves. The touch calls update the stick
 * value, the look sum and the button states, which contribute() passes to the frame.
 */
#include "engine/input/touch_controls.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/log.h"
#include "engine/input/gamepad.h"

namespace engine {
namespace {

bool finite(float x, float y) { return std::isfinite(x) && std::isfinite(y); }

}  // namespace

TouchControls::TouchControls() : TouchControls(TouchLayout::load()) {}

TouchControls::TouchControls(TouchLayout layout) : layout_(std::move(layout)) { layOut(); }

void TouchControls::setLayout(TouchLayout layout) {
  // Must come before the new layout is stored: release() uses the old button indices to read
  // layout_.buttons.
  reset();
  layout_ = std::move(layout);
  layOut();
}

void TouchControls::setScreenSize(float width, float height) {
  // Written as a negation so that NaN, which fails every comparison, is refused too; finite() then
  // catches infinity.
  if (!(width >= 1.0f && height >= 1.0f) || !finite(width, height)) {
    log::warn("input",
              "touch controls: ignoring a screen size of " + std::to_string(width) + " x " + std::to_string(height));
    return;
  }
  // Toggles that are still on after this survive the change of size, because layOut() restores
  // them from buttons_.
  cancelTouches();
  screen_ = {width, height};
  layOut();
}

// Returns the shift that brings a circle just clear of the box, or zero if they do not overlap.
// With a box from (0, 0) to (100, 20), a centre at (50, 25) and radius 10, the nearest point is
// (50, 20) and the gap 5, so the push is (0, 5).
Vec2 pushOutOf(const TouchRect& box, Vec2 center, float radius) {
  const Vec2 nearest = glm::clamp(center, box.min, box.max);
  const Vec2 d = center - nearest;
  const float len = glm::length(d);
  if (len >= radius) return Vec2(0.0f);
  if (len > 1e-4f) return d / len * (radius - len);
  // The centre is inside: out through the nearest side.
  const float left = center.x - box.min.x + radius, right = box.max.x - center.x + radius;
  // Each distance includes the radius, so the whole circle gets out and not just its centre.
  const float up = center.y - box.min.y + radius, down = box.max.y - center.y + radius;
  const float best = std::min({left, right, up, down});
  if (best == down) return {0.0f, down};
  if (best == up) return {0.0f, -up};
  return best == left ? Vec2(-left, 0.0f) : Vec2(right, 0.0f);
}

Vec2 TouchControls::placeOnScreen(TouchAnchor anchor, Vec2 position, float radius) const {
  auto within = [this, radius](Vec2 p) {
    auto in = [radius](float v, float size) {
      // A control wider than the screen is centred, since std::clamp needs its lower bound not to
      // exceed the upper.
      return 2.0f * radius >= size ? size * 0.5f : std::clamp(v, radius, size - radius);
    };
    return Vec2(in(p.x, screen_.x), in(p.y, screen_.y));
  };
  const Vec2 p = within(layout_.place(anchor, position, screen_));
  // The radius is cut by 0.01 so that a control pushed until it just touches a bar counts as clear
  // despite rounding.
  auto under = [&](Vec2 q) -> const TouchRect* {
    for (const TouchRect& box : keepClear_)
      if (pushOutOf(box, q, radius - 0.01f) != Vec2(0.0f)) return &box;
    return nullptr;
  };
  if (!under(p)) return p;
  // Out the nearest way that clears every bar: the bar's own push, or straight up, down, left
  // or right past each bar met on the way (the health bar has the mode line below it), on the
  // screen.
  Vec2 best = p;
  float bestDistance = std::numeric_limits<float>::max();
  auto consider = [&](Vec2 q) {
    // A spot still under some bar is refused. If every candidate is, best remains p and the
    // control stays where the layout put it.
    if (under(q) || glm::length(q - p) >= bestDistance) return;
    best = q;
    bestDistance = glm::length(q - p);
  };
  for (const TouchRect& box : keepClear_) consider(within(p + pushOutOf(box, p, radius)));
  const Vec2 kWays[] = {{0.0f, 1.0f}, {0.0f, -1.0f}, {-1.0f, 0.0f}, {1.0f, 0.0f}};
  for (Vec2 way : kWays) {
    Vec2 q = p;
    for (int bars = 0; bars < 8; ++bars) {
      const TouchRect* box = under(q);
      if (!box) break;
      // How far the circle must go for its trailing edge to reach the bar's far side. Going down
      // with radius 10, centre y 15 and a bar ending at 20, this is 20 - 5 = 15, which puts the
      // centre at 30 and its top edge at 20.
      const float past = way.y > 0.0f   ? box->max.y - (q.y - radius)
                         : way.y < 0.0f ? (q.y + radius) - box->min.y
                         : way.x > 0.0f ? box->max.x - (q.x - radius)
                                        : (q.x + radius) - box->min.x;
      const Vec2 next = within(q + way * past);
      if (next == q) break;  // the screen's edge closes this way
      q = next;
    }
    consider(q);
  }
  return best;
}

void TouchControls::layOut() {
  const float s = scale();
  controls_.clear();
  if (!layout_.stick) {  // no layout: nothing to draw or touch
    buttons_.clear();
    return;
  }
  // Has to be filled before the first placeOnScreen() below, which reads it.
  keepClear_.clear();
  for (const TouchKeepClear& k : layout_.keepClear) {
    const Vec2 c = layout_.place(k.anchor, k.position, screen_), half = k.size * s * 0.5f;
    keepClear_.push_back({c - half, c + half});
  }
  TouchControl stick;
  stick.kind = TouchControl::Kind::Stick;
  stick.name = "stick";
  stick.radius = layout_.stick->radius * s;
  stick.center = stick.knob = placeOnScreen(layout_.stick->anchor, layout_.stick->rest, stick.radius);
  // Taken from the stick's final place, this decides which side stickZone() and lookZone() cover.
  stickOnRight_ = stick.center.x > screen_.x * 0.5f;
  controls_.push_back(stick);
  for (const auto& entry : layout_.buttons) {
    TouchControl c;
    c.name = entry.name;
    c.icon = entry.icon;
    c.button = entry.button;
    c.key = entry.key;
    c.toggle = entry.toggle;
    c.hud = entry.hud;
    c.radius = entry.radius * s;
    c.center = c.knob = placeOnScreen(entry.anchor, entry.position, c.radius);
    controls_.push_back(std::move(c));
  }
  // resize() keeps the existing states, so the freshly built controls can show a toggle that was
  // already on.
  buttons_.resize(layout_.buttons.size());
  for (std::size_t i = 0; i < buttons_.size(); ++i)
    controls_[i + 1].pressed = buttons_[i].on || buttons_[i].fingers > 0;
}

const TouchControl* TouchControls::control(std::string_view name) const {
  for (const auto& c : controls_)
    if (c.name == name) return &c;
  return nullptr;
}

// The split is measured from the stick's own side: with a width of 1000 and a split of 0.4 it
// covers 0 to 400 on the left, or 600 to 1000 on the right.
TouchRect TouchControls::stickZone() const {
  if (stickOnRight_) return {{screen_.x * (1.0f - layout_.split), 0.0f}, screen_};
  return {{0.0f, 0.0f}, {screen_.x * layout_.split, screen_.y}};
}
TouchRect TouchControls::lookZone() const {
  if (stickOnRight_) return {{0.0f, 0.0f}, {screen_.x * (1.0f - layout_.split), screen_.y}};
  return {{screen_.x * layout_.split, 0.0f}, screen_};
}

TouchControls::Finger* TouchControls::find(std::int64_t id) {
  for (auto& f : fingers_)
    if (f.id == id) return &f;
  return nullptr;
}

bool TouchControls::stickOwned() const {
  for (const auto& f : fingers_)
    if (f.role == Role::Stick) return true;
  return false;
}

// The closest button (relative to its size) whose slightly enlarged circle holds the point.
int TouchControls::hitButton(Vec2 p) const {
  int best = -1;
  float bestRatio = 0.0f;
  for (std::size_t i = 1; i < controls_.size(); ++i) {
    const auto& c = controls_[i];
    if (c.hud) continue;  // its widget takes the tap
    // Dividing by the radius favours the button the finger is deeper in: 30 pixels from a centre
    // of radius 60 (0.5) beats 20 pixels from one of radius 25 (0.8).
    const float ratio = glm::length(p - c.center) / c.radius;
    if (ratio <= layout_.hitScale && (best < 0 || ratio < bestRatio)) {
      best = static_cast<int>(i);
      bestRatio = ratio;
    }
  }
  return best;
}

void TouchControls::touchDown(std::int64_t id, float x, float y, bool overUi) {
  if (!enabled() || !finite(x, y) || controls_.empty()) return;
  for (std::size_t i = 0; i < fingers_.size(); ++i)
    if (fingers_[i].id == id) {
      release(i, fingers_[i].last);  // its up was lost
      break;
    }
  if (overUi) return;  // the UI has it; its moves and its up find no finger here
  const Vec2 p{x, y};
  Finger f{id, Role::Look, 0, false, p};
  // Buttons are tried before the zones, so one that lies inside the stick zone can still be
  // pressed.
  if (const int hit = hitButton(p); hit > 0) {
    f.role = Role::Button;
    f.control = static_cast<std::size_t>(hit);
    const auto& entry = layout_.buttons[f.control - 1];
    f.looks = entry.looks;
    auto& state = buttons_[f.control - 1];
    ++state.fingers;
    // Keeps a tap that begins and ends between two frames, when the finger count is back at zero
    // by the time contribute() runs.
    state.touchedSinceFrame = true;
    if (entry.toggle) state.on = !state.on;
    controls_[f.control].pressed = true;  // a finger is on it, whatever a toggle now says
  } else if (stickZone().contains(p)) {
    if (stickOwned()) return;  // a second thumb on the move side does nothing
    f.role = Role::Stick;
    auto& stick = controls_[0];
    // The stick's centre moves under the thumb, so the touch starts from zero wherever in the zone
    // it lands.
    stick.center = stick.knob = p;
    stick.pressed = true;
    stickValue_ = Vec2(0.0f);
  } else {
    f.looks = true;
  }
  fingers_.push_back(f);
}

void TouchControls::moveFinger(Finger& f, Vec2 p) {
  // Needs the previous position, so f.last is updated at the end. A button whose entry has looks
  // set turns the view while it is held.
  if (f.looks) lookPixels_ += p - f.last;
  if (f.role == Role::Stick) updateStick(p);
  f.last = p;
}

void TouchControls::touchMove(std::int64_t id, float x, float y) {
  if (!finite(x, y)) return;
  if (Finger* f = find(id)) moveFinger(*f, {x, y});
}

void TouchControls::touchUp(std::int64_t id, float x, float y) {
  for (std::size_t i = 0; i < fingers_.size(); ++i)
    if (fingers_[i].id == id) {
      release(i, finite(x, y) ? Vec2{x, y} : fingers_[i].last);
      return;
    }
}

void TouchControls::release(std::size_t fingerIndex, Vec2 at) {
  // Copied because the erase below destroys the original.
  Finger f = fingers_[fingerIndex];
  fingers_.erase(fingers_.begin() + static_cast<std::ptrdiff_t>(fingerIndex));
  // The finger may lift at a point no move reported, so the last stretch is added here.
  if (f.looks) lookPixels_ += at - f.last;
  switch (f.role) {
    case Role::Stick:
      resetStick();
      for (std::size_t i = 0; i < buttons_.size(); ++i)
        if (layout_.buttons[i].clearOnStickRelease && buttons_[i].on) {
          buttons_[i].on = false;
          controls_[i + 1].pressed = buttons_[i].fingers > 0;
        }
      break;
    case Role::Button: {
      auto& state = buttons_[f.control - 1];
      state.fingers = std::max(0, state.fingers - 1);
      controls_[f.control].pressed = state.on || state.fingers > 0;
      break;
    }
    case Role::Look:
      break;
  }
}

void TouchControls::updateStick(Vec2 p) {
  auto& stick = controls_[0];
  Vec2 offset = p - stick.center;
  const float length = glm::length(offset);
  // Past the rim only the direction counts: with radius 100, a thumb 150 to the right leaves the
  // knob at 100 and x at 1 before the response is applied.
  if (length > stick.radius) offset *= stick.radius / length;
  stick.knob = stick.center + offset;
  Vec2 v = offset / stick.radius;  // screen y grows downward; forward is up the screen
  float x = v.x, y = -v.y;
  applyStickResponse(x, y, layout_.stick->deadZone);
  stickValue_ = {x, y};
}

void TouchControls::resetStick() {
  auto& stick = controls_[0];
  stick.center = stick.knob = placeOnScreen(layout_.stick->anchor, layout_.stick->rest, stick.radius);
  stick.pressed = false;
  stickValue_ = Vec2(0.0f);
}

// release() erases the finger, so taking the last one each time keeps the index valid until none
// are left.
void TouchControls::cancelTouches() {
  while (!fingers_.empty()) release(fingers_.size() - 1, fingers_.back().last);
  // Drops motion not yet reported, so the view does not jump after a cancel.
  lookPixels_ = Vec2(0.0f);
}

void TouchControls::contribute(InputFrame& frame) {
  frame.addAnalog(Axis::Horizontal, stickValue_.x);
  frame.addAnalog(Axis::Vertical, stickValue_.y);

  // Reference pixels, so a swipe over the same share of the screen turns the same on every
  // phone; dragging up looks up.
  const Vec2 look = lookPixels_ / scale() * layout_.lookPerPixel;
  frame.addAnalog(Axis::MouseX, look.x);
  frame.addAnalog(Axis::MouseY, -look.y);
  lookPixels_ = Vec2(0.0f);

  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    auto& state = buttons_[i];
    const auto& entry = layout_.buttons[i];
    // A toggle goes by its state alone, which touchDown() has already flipped; counting fingers
    // too would keep it held during the touch that turns it off.
    const bool held = entry.toggle ? state.on : (state.fingers > 0 || state.touchedSinceFrame);
    state.touchedSinceFrame = false;
    if (!held) continue;
    if (entry.button) frame.holdButton(*entry.button);
    if (entry.key) frame.holdKey(*entry.key);
  }
}

void TouchControls::reset() {
  cancelTouches();
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    // cancelTouches() can leave toggles on and a tap pending, and this clears both.
    buttons_[i] = ButtonState{};
    controls_[i + 1].pressed = false;
  }
}

}  // namespace engine
