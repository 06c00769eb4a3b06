#pragma once
// The per-world state of the widget layer: the screen size, the canvases, and the layout
// pass that turns the widget trees into rectangles, a draw list and a list of touch targets.
//
// Layout runs on demand (drawing, touch routing, the test driver), never behind the game's
// back: layout groups and fitters write their children's RectTransforms, then every active,
// visible object under an enabled canvas gets its rect, clip, alpha and touch flags.
//
// Spaces: canvas units are reference pixels, y up from the bottom-left of the screen; screen
// space is device pixels, y down from the top-left.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/scene/object.h"
#include "engine/scene/system.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/ui_types.h"

namespace engine {
class GameObject;
class World;
}  // namespace engine

namespace engine::ui {

class Canvas;
class Graphic;

// Where an object is: its own (0, 0) is its pivot, at `origin` in canvas units, and one of its
// units is `scale` canvas units.
struct Placement {
  Vec2 origin{0.0f};
  Vec2 scale{1.0f};
  Rect local;                // own rect, own units
  Rect canvasRect;           // canvas units
  float canvasScale = 1.0f;  // screen pixels per canvas unit
};

// An object as the last layout found it.
struct LaidOut {
  Placement place;
  Rect screenRect;
  bool clipped = false;
  Rect screenClip;
  float alpha = 1.0f;          // canvas groups' alphas multiplied
  bool interactable = true;    // canvas groups allow interaction
  bool blocksRaycasts = true;  // canvas groups let it take touches
  int canvas = 0;
};

class UiSystem : public System {
 public:
  explicit UiSystem(World& world);

  void setScreenSize(Vec2 pixels);
  Vec2 screenSize() const { return screen_; }

  void layout();
  std::uint64_t layoutCount() const { return layoutCount_; }
  const std::vector<DrawItem>& drawList() const { return draws_; }
  // From the last layout; null when the object was not laid out (inactive, hidden, disabled
  // canvas, or not under a canvas at all).
  const LaidOut* laidOut(const GameObject& o) const;
  // The topmost touch target under a screen point at the last layout.
  GameObject* hitTest(Vec2 screen) const;

  // Where an object is from its fields as they stand (no layout pass): for widgets that
  // need their geometry between layouts (a slider under the finger, a scroll view).
  std::optional<Placement> placement(const GameObject& o) const;
  Vec2 screenToCanvas(Vec2 screen, float canvasScale) const;
  Vec2 canvasToScreen(Vec2 canvas, float canvasScale) const;
  Rect canvasToScreen(const Rect& canvas, float canvasScale) const;

  // Text size in canvas units for a font size (wrapWidth <= 0: no wrapping). The renderer
  // installs its font's measure; until then an estimate for a sans font is used.
  using TextMeasure = std::function<Vec2(std::string_view text, float fontSize, float wrapWidth)>;
  void setTextMeasure(TextMeasure measure);
  Vec2 measureText(std::string_view text, float fontSize, float wrapWidth) const;

  // What an object asks a layout for along an axis: its layout group, its text or sprite, and
  // its layout element on top.
  LayoutSizes layoutSizes(GameObject& o, int axis, Vec2 currentSize);

  // Canvases register themselves while enabled; roots (no canvas above) are drawn in
  // (sortingOrder, enable order).
  std::uint64_t addCanvas(Canvas& c);
  void removeCanvas(Canvas& c);
  std::vector<Canvas*> rootCanvases() const;
  Canvas* firstCanvas() const;

 private:
  struct Inherited {
    float alpha = 1.0f;
    bool interactable = true;
    bool blocks = true;
    bool clipped = false;
    Rect clip;  // screen pixels
  };
  struct StateOverride {
    Color tint{1, 1, 1, 1};
    const std::string* sprite = nullptr;
    bool hidden = false;
  };
  struct Hit {
    Rect rect;
    ObjectId object;
  };

  void visit(GameObject& o, const Placement* parent, Inherited st, int canvasIndex, int depth);
  void emitGraphic(Graphic& g, const LaidOut& node, int canvasIndex);
  float fitTextSize(const class Text& t, Vec2 box) const;

  World& world_;
  Vec2 screen_{1280.0f, 720.0f};
  TextMeasure measure_;
  std::vector<Handle<Canvas>> canvases_;
  std::uint64_t canvasSeq_ = 0;
  std::uint64_t layoutCount_ = 0;

  std::vector<DrawItem> draws_;
  std::vector<Hit> hits_;
  std::unordered_map<std::uint64_t, LaidOut> nodes_;
  std::unordered_map<std::uint64_t, StateOverride> overrides_;
  std::vector<ObjectId> viewports_;
};

// Creates the widget layer's systems up front, so none is first created in the middle of
// another system's step.
void install(World& world);

}  // namespace engine::ui
