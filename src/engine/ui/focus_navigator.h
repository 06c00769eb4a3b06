#pragma once
// Keyboard and gamepad focus: a player without a touch screen walks the buttons (and the
// toggles, sliders and text fields) with the arrows or the d-pad and presses the one in focus, so every screen built
// from ordinary buttons can be played from a sofa without that screen doing anything for it.
//
// Where focus may go: the buttons of the topmost shown modal panel (a popup, the pause or
// outcome panel, the consent card) while one shows; otherwise the buttons under an active
// `FocusScope` (the menu's root). A button qualifies when it could take a tap now: active,
// interactable, its canvas groups take touches, and it is the touch target at its own
// centre (so nothing covers it). A button in a scroll view that lies outside the viewport
// qualifies too, and is scrolled into view when focus reaches it. On a slider the
// directions along it move its value a twentieth of its range (a whole number at least,
// for whole-number sliders); the others leave it.
//
// The focus shows from the first key or pad press (which only shows it) and hides at the
// next touch or mouse press. While shown, a ring is drawn over the focused button, after
// everything else. Focus moves to the nearest button in the pressed direction; when the
// focused button goes (a screen changes, a popup opens), it comes back on the button last
// focused of those that qualify, or on the largest one.
#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/object.h"
#include "engine/scene/system.h"
#include "engine/ui/draw_list.h"

namespace engine {
class World;
class GameObject;
}  // namespace engine

namespace engine::ui {

class Selectable;
class UiSystem;

enum class FocusDirection { Up, Down, Left, Right };

// Marks a tree whose buttons the keys and pads walk when no modal panel shows: a menu. A
// play screen carries none, so the arrows and the pad's buttons keep moving the player.
class FocusScope : public Behaviour {
 public:
  void onEnable() override;
  void onDisable() override;
};

class FocusNavigator final : public System {
 public:
  explicit FocusNavigator(World& world) : world_(world) {}

  // Keys and pads walk buttons now: a modal panel shows, or a focus scope is active.
  bool engaged() const;
  // The widgets focus may land on now, from the last layout (tree order).
  std::vector<Selectable*> candidates() const;

  // Shows the focus when hidden (staying where it was, or on the default); otherwise moves it
  // to the nearest button in that direction, if there is one. True when focus is shown.
  bool move(FocusDirection d);
  // Shows the focus when hidden; otherwise taps the focused widget: a button clicks, a
  // toggle flips, a text field takes the keyboard. True when it acted.
  bool press();
  // Shows the focus without moving it (a press that only wakes it).
  bool show();
  void hide();

  // A page that takes the arrows, the d-pad and Submit for itself a while (the touch layout's
  // move mode): while captured, focus stays put and nothing is pressed through it.
  void setCaptured(bool on) { captured_ = on; }
  bool captured() const { return captured_; }

  bool visible() const { return visible_; }
  // The widget in focus while shown, else null.
  Selectable* focused() const;

  // After every layout: keeps the focus on a button that qualifies and adds its ring to the
  // draw list. Does nothing while hidden.
  void afterLayout(UiSystem& ui, std::vector<DrawItem>& draws);

  // How the ring looks: a bright outline a little outside the button, pulsing gently.
  Color ringColor{1.0f, 0.84f, 0.25f, 1.0f};
  float ringMargin = 14.0f;  // canvas units the ring picture reaches outside the button

  void scopeEnabled() { ++scopes_; }
  void scopeDisabled() {
    if (scopes_ > 0) --scopes_;
  }

 private:
  struct Context {
    bool engaged = false;
    bool modal = false;
    ObjectId root;  // the topmost modal panel, or none
  };
  Context context() const;
  std::vector<Selectable*> candidatesIn(const Context& c) const;
  // Keeps focus on a candidate: the latest focused one that qualifies, or the largest.
  Selectable* settle();
  void focus(Selectable* s);
  void scrollIntoView(Selectable& s);

  World& world_;
  Handle<Selectable> focused_;
  bool chosen_ = false;  // moved to (or come back to), not only the largest by default
  bool visible_ = false;
  bool captured_ = false;
  int scopes_ = 0;
  // The buttons focused lately, the latest last: focus comes back to the latest that still
  // qualifies (the PLAY button when the mode panel closes, the gear when the settings do).
  std::vector<Handle<Selectable>> recent_;
};

// Which of `candidates` (screen rects) lies nearest from `from` in direction `d`; -1 when
// none lies that way. Screen space: y grows downward.
int nearestInDirection(const Rect& from, const std::vector<Rect>& candidates, FocusDirection d);

}  // namespace engine::ui
