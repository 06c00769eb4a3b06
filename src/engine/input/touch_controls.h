#pragma once
// On-screen touch controls for phones: a floating move stick on the left, drag-to-look on the
// right, and buttons (fire, aim, run, jump, crouch, reload, melee, grenade, grenade charge,
// weapon switch) placed by data/touch_layout.json, which also holds the places of the HUD's
// own widgets (shield, pause) so they move with the rest; those are neither drawn nor hit here.
//
// Fingers are tracked by id, so moving, looking and firing at once all work. Each finger's
// role is settled when it lands: on a button it is that button's (and a finger that lands on
// a "looks" button, fire, also turns the view as it drags, as shooters on phones do); else
// left of the split it places the stick where it landed; else it looks. A finger never
// changes role while it is down.
//
// The platform feeds touches in screen pixels; a touch the UI layer claimed (a menu button
// over the controls) is passed with overUi set and ignored for its whole life. The renderer
// draws controls() semi-transparent.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/input/input_source.h"
#include "engine/input/touch_layout.h"

namespace engine {

struct TouchRect {
  Vec2 min{0.0f}, max{0.0f};
  bool contains(Vec2 p) const { return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y; }
};

// How far a circle must move, the shortest way, to be clear of the rectangle (zero when it is).
Vec2 pushOutOf(const TouchRect& box, Vec2 center, float radius);

// One control as a drawer needs it, in screen pixels.
struct TouchControl {
  enum class Kind { Stick, Button };
  Kind kind = Kind::Button;
  std::string name;  // "stick", or the layout's button name
  std::string icon;  // the sprite drawn on a button
  std::optional<Button> button;
  std::optional<Key> key;
  Vec2 center{0.0f};  // the stick's base: where the thumb landed, or its rest place
  float radius = 0.0f;
  bool pressed = false;  // a finger is on it, or a toggle is on; the stick: a thumb is on it
  bool toggle = false;
  bool hud = false;  // a HUD widget's place: not drawn or hit here (TouchButton::hud)
  Vec2 knob{0.0f};   // the stick's knob (== center at rest); buttons: == center
};

class TouchControls final : public InputSource {
 public:
  InputDevice device() const override { return InputDevice::touch; }
  // With the layout from data/touch_layout.json (no controls at all if that cannot be read).
  TouchControls();
  explicit TouchControls(TouchLayout layout);

  void setLayout(TouchLayout layout);
  const TouchLayout& layout() const { return layout_; }
  // The screen in pixels. Fingers down are let go (a rotation moves every control).
  void setScreenSize(float width, float height);
  Vec2 screenSize() const { return screen_; }
  float scale() const { return layout_.scaleFor(screen_); }

  // Screen pixels, y down. A repeated down for an id still held first lets the old touch go.
  void touchDown(std::int64_t id, float x, float y, bool overUi = false);
  void touchMove(std::int64_t id, float x, float y);
  void touchUp(std::int64_t id, float x, float y);
  // Every finger lifted at once (the system cancelled the touches).
  void cancelTouches();

  // The stick first, then the buttons in layout order; empty for a layout without a stick.
  const std::vector<TouchControl>& controls() const { return controls_; }
  const TouchControl* control(std::string_view name) const;
  // The layout's keep-clear HUD pieces on this screen (pixels), in layout order; every control
  // is pulled out from under them, after being pulled on screen.
  const std::vector<TouchRect>& keepClear() const { return keepClear_; }
  // The move side is the stick's side of the screen (the right one for a mirrored layout).
  TouchRect stickZone() const;
  TouchRect lookZone() const;
  // The button a finger landing there would hold, or null (never a HUD widget's place).
  const TouchControl* buttonAt(Vec2 p) const {
    const int i = hitButton(p);
    return i > 0 ? &controls_[static_cast<std::size_t>(i)] : nullptr;
  }
  // The stick's reading after the dead zone: x right, y forward, length at most 1.
  Vec2 stickValue() const { return stickValue_; }
  int fingerCount() const { return static_cast<int>(fingers_.size()); }

  void contribute(InputFrame& frame) override;
  // Lifts every finger and switches every toggle off.
  void reset() override;

 private:
  enum class Role { Stick, Look, Button };
  struct Finger {
    std::int64_t id;
    Role role;
    std::size_t control = 0;  // index into controls_ for Role::Button
    bool looks = false;
    Vec2 last{0.0f};
  };
  struct ButtonState {
    int fingers = 0;
    bool touchedSinceFrame = false;  // a tap shorter than a frame still reads for one frame
    bool on = false;                 // toggles
  };

  void layOut();
  // A layout position in screen pixels, pulled in so the whole circle is on the screen (a
  // place chosen on a wide phone stays reachable on a narrower one) and out from under the
  // keep-clear HUD pieces (a place stored before they were kept clear stays usable).
  Vec2 placeOnScreen(TouchAnchor anchor, Vec2 position, float radius) const;
  Finger* find(std::int64_t id);
  void release(std::size_t fingerIndex, Vec2 at);
  void moveFinger(Finger& f, Vec2 p);
  void updateStick(Vec2 p);
  void resetStick();
  int hitButton(Vec2 p) const;
  bool stickOwned() const;

  TouchLayout layout_;
  Vec2 screen_{1280.0f, 720.0f};
  std::vector<TouchControl> controls_;  // [0] is the stick
  std::vector<TouchRect> keepClear_;
  std::vector<ButtonState> buttons_;  // per layout button (controls_[i + 1])
  std::vector<Finger> fingers_;
  bool stickOnRight_ = false;
  Vec2 stickValue_{0.0f};
  Vec2 lookPixels_{0.0f};  // finger travel since the last frame, screen pixels
};

}  // namespace engine
