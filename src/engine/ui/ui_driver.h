#pragma once
// Scripted touches and reads for tests (engine and game): finds widgets by path or name,
// taps, drags and types through the real routing (so whatever covers a widget takes the
// touch instead, as on a phone), and reads every widget's state. Each gesture steps the
// world: a tap is one frame, a drag one frame per step plus the press and the release.
// Missing widgets are logged and read as defaults.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/ui_types.h"

namespace engine {
class World;
class GameObject;
}  // namespace engine

namespace engine::ui {

class UiDriver {
 public:
  explicit UiDriver(World& world, Vec2 screenSize = Vec2(1280.0f, 720.0f), float frameTime = 1.0f / 60.0f);

  // "Root/Child/Leaf" from a root, or a bare name; inactive objects are found too (an active
  // one is preferred when names repeat).
  GameObject* find(std::string_view pathOrName) const;

  // Press and release at the widget's centre. True when that widget (or the widget it is
  // part of, for a label on a button) took the tap and acted on it.
  bool tap(std::string_view pathOrName);
  // True when some widget took the tap and acted on it.
  bool tapAt(Vec2 screen);
  // Press at the widget's centre, move by `by` canvas units (y up) in `steps` frames, release.
  bool drag(std::string_view pathOrName, Vec2 by, int steps = 8);
  void dragAt(Vec2 from, Vec2 to, int steps = 8);
  // Turns the mouse wheel with the pointer at `screen` and steps a frame.
  void wheelAt(Vec2 screen, Vec2 notches);
  // Taps the input field, types the text, and (by default) submits it.
  bool typeText(std::string_view pathOrName, std::string_view text, bool submit = true);
  void step(int frames = 1);

  // --- reads ---
  // A label's text, an input field's text, or the label under a button.
  std::string text(std::string_view pathOrName) const;
  bool interactable(std::string_view pathOrName) const;
  float sliderValue(std::string_view pathOrName) const;
  float fill(std::string_view pathOrName) const;
  bool isOn(std::string_view pathOrName) const;
  bool active(std::string_view pathOrName) const;      // active in the hierarchy
  bool activeSelf(std::string_view pathOrName) const;  // its own flag
  float alpha(std::string_view pathOrName) const;      // canvas groups' alpha at the last layout
  std::optional<Rect> screenRect(std::string_view pathOrName) const;
  std::optional<Vec2> center(std::string_view pathOrName) const;

  struct WidgetState {
    std::string path;
    std::string kind;  // "Button", "Text", "Slider", ...
    bool active = false;
    bool interactable = false;
    std::string text;
    float value = 0.0f;  // slider value, image fill, toggle 0/1
    std::optional<Rect> rect;
  };
  // Every widget under every canvas, in tree order, inactive ones included.
  std::vector<WidgetState> widgets() const;
  // The same, one line each, for failure messages.
  std::string describe() const;

  int pointerId = 1000;  // the driver's finger, apart from the platform's

 private:
  GameObject* require(std::string_view pathOrName) const;
  std::optional<Vec2> tapPoint(GameObject& o) const;

  World& world_;
  Vec2 screen_;
  float dt_;
};

}  // namespace engine::ui
