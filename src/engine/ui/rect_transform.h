#pragma once
// The rectangle of a widget, in the anchors + pivot model:
//
//   the parent's rect P, anchors given as fractions of P:
//     anchor box  = [P.min + P.size * anchorMin, P.min + P.size * anchorMax]
//     size        = anchor box size + sizeDelta
//     pivot point = anchor box min + anchor box size * pivot + anchoredPosition
//     own rect    = [-pivot * size, (1 - pivot) * size] around the pivot point
//
// so anchors that meet (anchorMin == anchorMax) pin the widget to one point of the parent
// with a fixed size, and anchors that spread stretch it with the parent, sizeDelta then
// being how much larger than the anchor box it is. The object's local scale (x, y) scales it
// about its pivot, children included. Coordinates are canvas units, y up. An object under a
// canvas without a RectTransform fills its parent.
#include <optional>

#include "engine/ui/ui_behaviour.h"
#include "engine/ui/ui_types.h"

namespace engine::ui {

class RectTransform : public UiBehaviour {
 public:
  UiKind uiKind() const override { return UiKind::RectTransform; }

  Vec2 anchorMin{0.5f};
  Vec2 anchorMax{0.5f};
  Vec2 pivot{0.5f};
  Vec2 anchoredPosition{0.0f};
  Vec2 sizeDelta{100.0f};

  // The same placement as edge offsets from the anchor box.
  Vec2 offsetMin() const { return anchoredPosition - sizeDelta * pivot; }
  Vec2 offsetMax() const { return anchoredPosition + sizeDelta * (Vec2(1.0f) - pivot); }
  void setOffsets(Vec2 min, Vec2 max);
  void setAnchors(Vec2 min, Vec2 max) {
    anchorMin = min;
    anchorMax = max;
  }
  // Fills the parent exactly.
  void stretch();

  // The rect worked out from the fields as they stand now (own space, pivot at 0).
  Rect rect() const;
  // Where it is now, in canvas units (y up from the bottom-left of the screen) and in screen
  // pixels (y down from the top-left); empty when it is not under an active canvas.
  std::optional<Rect> canvasRect() const;
  std::optional<Rect> screenRect() const;
};

}  // namespace engine::ui
