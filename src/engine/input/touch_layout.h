#pragma once
// Where the on-screen touch controls sit, read from data/touch_layout.json. Sizes and
// positions are in a reference canvas (1280×720) and scale with the screen's height, so a
// control is the same physical share of the screen's height on every phone; each control is
// anchored to the left or right edge, so on a wider screen (21:9) it keeps its distance from
// that edge and stays under the thumb instead of drifting toward the middle.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/math.h"
#include "engine/input/input_names.h"

namespace engine {

enum class TouchAnchor {
  Left,    // x is the distance of the centre from the left edge
  Right,   // x is the distance of the centre from the right edge
  Center,  // x is the offset from the middle of the screen
};

struct TouchButton {
  std::string name;              // unique; what a player's stored placement is kept under
  std::string icon = "circle";   // the sprite a drawer shows on it
  std::optional<Button> button;  // exactly one of button and key
  std::optional<Key> key;
  TouchAnchor anchor = TouchAnchor::Right;
  Vec2 position{0.0f};               // reference units; y from the top
  float radius = 50.0f;              // reference units
  bool toggle = false;               // a tap switches it on, the next tap off (aim, run)
  bool looks = false;                // a finger that starts here and drags also turns the view (fire)
  bool clearOnStickRelease = false;  // a toggle that switches off when the move thumb lifts (run)
  // A HUD widget's place (the shield, pause): placed, sized and mirrored with the controls so
  // the player can move it and nothing is dropped under it, but drawn and tapped by the HUD.
  bool hud = false;
  // Where the shipped place goes in the left-handed layout instead of its mirror image (x from
  // the other edge): the pause button's mirror image would sit on the health bar.
  std::optional<Vec2> mirrorPosition;
};

// A HUD piece with no place in the layout (the top bars): every control, HUD places included,
// is kept clear of it, in the editor and in play. It is neither moved nor mirrored.
struct TouchKeepClear {
  std::string name;  // the HUD object it stands for
  TouchAnchor anchor = TouchAnchor::Left;
  Vec2 position{0.0f};  // its centre, reference units as a button's
  Vec2 size{0.0f};      // reference units
};

struct TouchStick {
  TouchAnchor anchor = TouchAnchor::Left;
  Vec2 rest{220.0f, 540.0f};  // where the stick is drawn while no thumb is on it
  float radius = 110.0f;      // full deflection, reference units
  float deadZone = 0.12f;     // fraction of the radius that reads as rest
};

struct TouchLayout {
  Vec2 reference{1280.0f, 720.0f};
  // Fraction of the screen's width: a thumb landing left of it (and on no button) places the
  // stick, right of it drags the view.
  float split = 0.5f;
  // Look units per reference pixel of finger travel. 3/64: a swipe across half the
  // reference width (640) is 30 units, 90° at the game's sensitivity 3.
  float lookPerPixel = 3.0f / 64.0f;
  // Buttons answer a little outside their drawn circle; thumbs are imprecise.
  float hitScale = 1.15f;
  // How solid the controls are drawn, 0.1 to 1; kDefaultOpacity is the look as made.
  static constexpr float kDefaultOpacity = 0.6f;
  float opacity = kDefaultOpacity;
  // Every layout read from a file has a stick; only none() goes without.
  std::optional<TouchStick> stick;
  std::vector<TouchButton> buttons;
  std::vector<TouchKeepClear> keepClear;

  // Validates and reads a layout document; throws DataError naming the file and the JSON
  // pointer of the first fault.
  static TouchLayout parse(const nlohmann::json& doc, const std::string& file);
  // data/touch_layout.json, the one description of the controls. A missing or malformed file
  // is logged with the file and the place of the fault, and none() returned: the game runs
  // on without on-screen controls rather than on a second copy of them kept in code.
  static TouchLayout load();
  // No stick and no buttons.
  static TouchLayout none();
  bool empty() const { return !stick && buttons.empty(); }
  // Left-handed: every control moves to the same distance from the other edge (the stick,
  // and with it the move side, goes right).
  void mirror();

  // Screen pixels per reference unit on a screen of that size.
  float scaleFor(Vec2 screen) const { return screen.y > 0.0f ? screen.y / reference.y : 1.0f; }
  // A reference position with its anchor, in screen pixels.
  Vec2 place(TouchAnchor anchor, Vec2 position, Vec2 screen) const;
};

}  // namespace engine
