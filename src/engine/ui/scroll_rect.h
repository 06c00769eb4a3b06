#pragma once
// A scroll view: a content rect moved inside a viewport by dragging, which keeps moving
// after release and slows down (inertia), and at the ends either stops dead (Clamped) or
// stretches a little and springs back (Elastic). What lies outside the viewport is clipped,
// for drawing and for touches. Runs on real time so it scrolls in a paused game too.
#include "engine/ui/ui_behaviour.h"
#include "engine/ui/ui_event.h"
#include "engine/ui/ui_types.h"

namespace engine::ui {

enum class MovementType { Unrestricted, Elastic, Clamped };

class ScrollRect : public UiBehaviour, public PointerHandler {
 public:
  UiKind uiKind() const override { return UiKind::ScrollRect; }

  Handle<GameObject> content;
  Handle<GameObject> viewport;  // unset: this object
  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;  // spring-back time, seconds
  bool inertia = true;
  float decelerationRate = 0.135f;  // velocity kept after one second
  float wheelStep = 80.0f;          // canvas units per wheel notch
  UiEvent<Vec2> onValueChanged;     // the normalized position, whenever the content moved

  // 0..1 per axis: x 0 shows the left end, y 0 the bottom end.
  Vec2 normalizedPosition() const;
  void setNormalizedPosition(Vec2 p);
  Vec2 velocity() const { return velocity_; }  // canvas units per second
  bool isDragging() const { return dragging_; }
  void stopMovement() { velocity_ = Vec2(0.0f); }
  // Moves the content the least that brings `child` (an object in it) inside the viewport,
  // within the content's ends (keyboard and gamepad focus reaching a row out of view).
  void scrollIntoView(const GameObject& child);

  bool handlesDrag() const override { return true; }
  void beginDrag(const PointerEvent& e) override;
  void drag(const PointerEvent& e) override;
  void endDrag(const PointerEvent& e) override;
  bool handlesScroll() const override { return true; }
  // Moves the content a step per notch, never past its ends; a list that only scrolls
  // sideways takes the usual up/down wheel too.
  void scroll(Vec2 notches) override;
  void lateUpdate() override;
  void onDisable() override;

 private:
  struct Bounds {
    Rect view, content;  // canvas units
    Vec2 parentScale;    // canvas units per unit of the content's parent
    bool ok = false;
  };
  GameObject* viewObject() const;
  Bounds bounds() const;
  // How far the content, moved by delta (canvas units), is from lying within its bounds.
  Vec2 offsetFor(const Bounds& b, Vec2 delta) const;
  void moveContentTo(Vec2 anchored);

  bool dragging_ = false;
  Vec2 pointerStart_{0.0f};  // canvas units
  Vec2 contentStart_{0.0f};  // content's anchored position
  Vec2 velocity_{0.0f};
  Vec2 prevPosition_{0.0f};
  bool hasPrev_ = false;
};

}  // namespace engine::ui

namespace engine {
template <>
struct EnumNames<ui::MovementType> {
  static constexpr std::pair<const char*, ui::MovementType> values[] = {
      {"Unrestricted", ui::MovementType::Unrestricted},
      {"Elastic", ui::MovementType::Elastic},
      {"Clamped", ui::MovementType::Clamped}};
};
}  // namespace engine
