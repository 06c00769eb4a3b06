#pragma once
// The settings' touch layout page: the on-screen controls drawn where they stand in play (on
// this screen, with the player's layout), each of which can be dragged to a new place; the
// selected one can be made smaller or larger; the controls' opacity, a left-handed mirror
// and a reset to the shipped layout. Every change is stored at once
// (game/state/touch_layout_settings.h) and play picks it up from there.
//
// The HUD's bars, which have no place in the layout, are drawn where they stand in play; the
// shield and pause buttons as the HUD draws them. A control dropped or grown onto another, or
// onto a bar, is nudged clear of it; where there is no room (on this screen, or on a 16:9 or
// 21:9 one, which a place is kept for), the change is refused and the control goes back. MOVE lets a gamepad or
// keyboard place the selected control: while it is on, the d-pad or the arrows nudge it a step at a time (held, they
// repeat) and focus stays on MOVE; MOVE again (A, Enter) ends it. The page finds its parts by name under its object
// ("Controls", "Toolbar/Size/Plus", ...), is switched off at start, opened by Open() and
// left by its Back (or Escape).
#include <optional>
#include <string>
#include <vector>

#include "engine/input/touch_controls.h"
#include "engine/input/touch_layout.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/ui_behaviour.h"
#include "game/state/touch_layout_settings.h"

namespace game {

class TouchLayoutEditor : public engine::Behaviour {
 public:
  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void update() override;

  void Open();
  void Close();
  void SizeDown();
  void SizeUp();
  void MirrorClicked();
  void ResetClicked();
  void MoveClicked();
  bool moving() const { return moving_; }

  // The controls as they would stand in play on this screen (screen pixels).
  const engine::TouchControls& preview() const { return preview_; }
  const std::string& selected() const { return selected_; }
  void select(const std::string& control);
  // A drag of a control: it follows the pointer (screen pixels) and is placed where it is let go.
  void dragControl(const std::string& control, engine::Vec2 pressedAt, engine::Vec2 now);
  void dropControl(const std::string& control, engine::Vec2 pressedAt, engine::Vec2 now);

  // What the page calls a control ("MOVE STICK", "FIRE", ...).
  static std::string displayName(const std::string& control);

 private:
  // The stored (unmirrored) place a control with its centre at `center` on this screen has.
  TouchLayoutSettings::Place placeFor(engine::Vec2 center, float size) const;
  TouchLayoutSettings::Place currentPlace(const std::string& control) const;
  // Nudges a control's new place clear of the others and stores it; false (nothing
  // stored) when there is no room for it.
  bool tryPlace(const std::string& control, TouchLayoutSettings::Place place);
  engine::TouchLayout layoutWith(const std::string& control, const TouchLayoutSettings::Place& place) const;
  void rebuild();
  void refreshToolbar();
  void hint(const std::string& text);
  void setMoving(bool on);
  // The selected control's centre moved by `steps` (x right, y down) and placed as a drop is.
  void nudge(engine::Vec2 steps);
  void readMoveKeys();
  engine::Vec2 screen() const;

  engine::TouchLayout shipped_ = engine::TouchLayout::none();
  engine::TouchControls preview_{engine::TouchLayout::none()};
  engine::Handle<engine::GameObject> area_, selection_;
  std::vector<engine::Handle<engine::GameObject>> widgets_;
  std::vector<engine::Handle<engine::GameObject>> keepClear_;  // the HUD's bars, in layout order
  engine::Handle<engine::ui::Text> selectedLabel_, sizeValue_, opacityValue_, mirrorLabel_, hint_;
  engine::Handle<engine::ui::Image> mirrorImage_, moveImage_;
  engine::Handle<engine::ui::Slider> opacity_;
  std::string selected_ = "fire";
  engine::Vec2 builtFor_{0.0f};
  bool refreshing_ = false;
  bool moving_ = false;
  bool moveFresh_ = false;  // the press that switched MOVE on does not also end it
  float heldFor_[4] = {};   // seconds each direction has been held, for the repeat
  float nextRepeat_[4] = {};
};

// On each control's picture on the page: a drag moves the control.
class TouchLayoutHandle : public engine::Behaviour, public engine::ui::PointerHandler {
 public:
  engine::Handle<TouchLayoutEditor> editor;
  std::string control;

  bool handlesDrag() const override { return true; }
  bool dragsWithoutThreshold() const override { return true; }
  void beginDrag(const engine::ui::PointerEvent& e) override;
  void drag(const engine::ui::PointerEvent& e) override;
  void endDrag(const engine::ui::PointerEvent& e) override;
};

}  // namespace game
