#pragma once
// The player's touch layout: where each on-screen control sits and how big it is, how solid
// the controls are drawn, and the left-handed mirror, kept in the store on top of the
// shipped layout (data/touch_layout.json). A place is kept as its distance from the nearer
// side edge and from the top in reference units (the screen's height is 720), so it holds
// on every phone shape; a size as a factor of the shipped one. A stored value that cannot
// be used (off the reference canvas, a size out of range, not a number, garbage) is logged
// by key and that control keeps its shipped place and size.
//
// TouchLayoutSync hands the result to the touch controls whenever what is stored changes
// (and on the first frame), so a change made in the menu's editor is what play uses.
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/math.h"
#include "engine/input/touch_layout.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/system.h"

namespace engine {
class World;
}

namespace game {

struct TouchLayoutSettings {
  // Stored keys. A control's place: "touchPlace" + its name with a capital
  // ("touchPlaceStick", "touchPlaceFire"), a string "<left|right|center> <x> <y> <size>".
  static constexpr const char* opacityKey = "touchOpacity";  // float, 0.1 to 1
  static constexpr const char* mirrorKey = "touchMirror";    // int, 1 = left-handed
  static constexpr const char* placeKeyPrefix = "touchPlace";

  static constexpr float kMinOpacity = 0.1f;
  static constexpr float kMaxOpacity = 1.0f;
  static constexpr float kMinSize = 0.6f;
  static constexpr float kMaxSize = 1.8f;

  struct Place {
    engine::TouchAnchor anchor = engine::TouchAnchor::Left;
    engine::Vec2 position{0.0f};  // reference units from the anchored edge, y from the top
    float size = 1.0f;            // times the shipped radius
  };

  static std::string placeKey(std::string_view control);
  // The stored place of a control ("stick" or a button's name); none when nothing usable is
  // stored (a bad value is logged by key).
  static std::optional<Place> place(std::string_view control, engine::Vec2 reference = {1280.0f, 720.0f});
  static void setPlace(std::string_view control, const Place& place);
  static float opacity();
  static void setOpacity(float opacity);
  static bool mirror();
  static void setMirror(bool on);
  // Back to the shipped layout: every key above of the layout's controls is removed.
  static void reset(const engine::TouchLayout& shipped);

  // The shipped layout with the stored places, sizes, opacity and mirror applied; with
  // `control` given, `instead` stands for that control's stored place (an editor trying one).
  static engine::TouchLayout apply(engine::TouchLayout shipped, std::string_view control = {},
                                   const Place* instead = nullptr);
  // The raw stored values of the layout's keys, to notice a change cheaply.
  static std::string fingerprint(const engine::TouchLayout& shipped);
};

// Keeps the world's touch controls (if it has any) on the stored layout.
class TouchLayoutSync final : public engine::System {
 public:
  explicit TouchLayoutSync(engine::World& world) : world_(world) {}
  // Before the input system latches the frame.
  int order() const override { return -1001; }
  void beginFrame() override;

 private:
  engine::World& world_;
  std::optional<engine::TouchLayout> shipped_;
  std::optional<std::string> applied_;  // the fingerprint last applied
};

// On a HUD widget that belongs with a touch control (the grenade charge's count), or that is
// one (the shield and pause buttons, "hud" places in the layout): keeps its pivot at `offset`
// (canvas units at the shipped size, y up) from that control's centre wherever the player put
// the control (and whatever its size); with `resizes` the widget is scaled with the control's
// size too.
class TouchControlFollower : public engine::Behaviour {
 public:
  std::string control;
  engine::Vec2 offset{0.0f};
  bool resizes = false;

  void lateUpdate() override;

 private:
  float shippedRadius_ = 0.0f;
};

}  // namespace game
