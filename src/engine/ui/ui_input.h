#pragma once
// Touch and pointer routing for the widget trees. The platform reports pointers (each finger
// its own id; the mouse is one more) and keyboard text as they happen; they are routed at the
// start of the next frame, in the order they came, inside the frame so that whatever a
// button does (destroying things, loading a scene) is deferred as any frame's work is.
//
// A press goes to the topmost touch target under it (a graphic with raycastTarget whose
// canvas groups all block touches); the nearest widget at or above that target that reacts
// to presses takes it, even when it is not interactable (it then does nothing, and nothing
// below it gets the touch either). A tap is a press and a release on the same widget without
// the finger travelling past the drag threshold; past it the gesture is a drag, the tap is
// cancelled, and the drag goes to the nearest widget above the touched one that scrolls.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/object.h"
#include "engine/scene/system.h"
#include "engine/ui/ui_behaviour.h"

namespace engine {
class World;
class GameObject;
class Behaviour;
}  // namespace engine

namespace engine::ui {

class InputField;
class UiSystem;

class UiInput : public System {
 public:
  explicit UiInput(World& world);
  // Before the game's own input, which asks whether the UI took a touch.
  int order() const override { return -100; }

  // --- platform side; positions in screen pixels from the top-left ---
  void pointerDown(int id, Vec2 position);
  void pointerMove(int id, Vec2 position);
  void pointerUp(int id, Vec2 position);
  // The touch was taken away (app paused, system gesture): no tap, drags end.
  void pointerCancel(int id);
  void cancelAll();
  // A wheel turned with the pointer at `position`: goes to the nearest scroll view under it.
  void wheel(Vec2 position, Vec2 notches);
  void textInput(std::string utf8);
  void backspace();
  void submit();

  void beginFrame() override;
  // Routes what has come in so far now (tools that step no frames).
  void processNow() { route(); }

  // --- game side ---
  // The pointer is down and its press landed on the UI: the game's touch controls leave it.
  bool isPointerOverUi(int id) const;
  bool anyPointerOverUi() const;
  // A touch target lies under this point (lays the UI out first).
  bool isOverUi(Vec2 position);
  // The input field with the keyboard, if any (the platform shows its keyboard for it).
  InputField* focusedInput() const;
  void focusChanged(InputField* field);

  // How far a finger may travel and still tap, in reference units (scaled with the screen).
  float dragThreshold = 10.0f;

  // The last tap: which widget took it and whether it acted on it (tests, the driver).
  struct TapRecord {
    Handle<GameObject> widget;
    bool acted = false;
    std::uint64_t serial = 0;
  };
  const TapRecord& lastTap() const { return lastTap_; }

 private:
  struct Event {
    enum class Kind { Down, Move, Up, Cancel, Wheel, Text, Backspace, Submit } kind;
    int id = 0;
    Vec2 position{0.0f};
    std::string text;
    Vec2 notches{0.0f};
  };
  struct Pointer {
    int id = 0;
    Vec2 position{0.0f};
    Vec2 pressPosition{0.0f};
    bool overUi = false;
    Handle<Behaviour> press;
    Handle<Behaviour> dragTarget;
    bool dragging = false;
    bool eligibleForClick = true;
  };

  void route();
  void handle(const Event& e);
  void down(int id, Vec2 pos);
  void move(int id, Vec2 pos);
  void up(int id, Vec2 pos, bool cancelled);
  Pointer* find(int id);
  PointerEvent eventFor(const Pointer& p, Vec2 delta) const;
  float thresholdPixels() const;

  World& world_;
  UiSystem& ui_;
  std::vector<Event> queue_;
  std::vector<Pointer> pointers_;
  Handle<InputField> focused_;
  TapRecord lastTap_;
  bool routing_ = false;
};

// The nearest enabled behaviour at or above an object that handles presses (or drags).
Behaviour* findPressHandler(GameObject* from);
Behaviour* findDragHandler(GameObject* from);

}  // namespace engine::ui
