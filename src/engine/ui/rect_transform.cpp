/*
 * Turns edge offsets into size and position, and asks UiSystem for a widget's placement; without
 * one, rect falls back to the fields while canvasRect and screenRect return empty.
 */
#include "engine/ui/rect_transform.h"

#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {

void RectTransform::setOffsets(Vec2 min, Vec2 max) {
  sizeDelta = max - min;
  // Needs the new sizeDelta. Offsets -30 and 70 with pivot 0.5 give size 100 and position -30 + 50
  // = 20.
  anchoredPosition = min + sizeDelta * pivot;
}

void RectTransform::stretch() {
  anchorMin = Vec2(0.0f);
  anchorMax = Vec2(1.0f);
  sizeDelta = Vec2(0.0f);
  anchoredPosition = Vec2(0.0f);
}

Rect RectTransform::rect() const {
  if (auto g = world().system<UiSystem>().placement(gameObject())) return g->local;
  // No parent size enters here, so sizeDelta alone is the size, as if the anchors met.
  return Rect{-pivot * sizeDelta, (Vec2(1.0f) - pivot) * sizeDelta};
}

std::optional<Rect> RectTransform::canvasRect() const {
  if (auto g = world().system<UiSystem>().placement(gameObject())) return g->canvasRect;
  return std::nullopt;
}

std::optional<Rect> RectTransform::screenRect() const {
  auto& ui = world().system<UiSystem>();
  if (auto g = ui.placement(gameObject())) return ui.canvasToScreen(g->canvasRect, g->canvasScale);
  return std::nullopt;
}

ROTLINE_BEHAVIOUR(RectTransform) {
  t.field("anchorMin", &RectTransform::anchorMin);
  t.field("anchorMax", &RectTransform::anchorMax);
  t.field("pivot", &RectTransform::pivot);
  t.field("anchoredPosition", &RectTransform::anchoredPosition);
  t.field("sizeDelta", &RectTransform::sizeDelta);
}

}  // namespace engine::ui
