/*
 * Derives a canvas's scale and unit size from the screen size the UiSystem holds, enters and
 * removes canvases there as they are enabled and disabled, and registers the canvas, group and
 * mask behaviours.
 */
#include "engine/ui/canvas.h"

#include <cmath>

#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {

float canvasScaleFactor(Vec2 screen, Vec2 reference, float match) {
  // Negated so that a NaN component also fails the test and falls back.
  if (!(reference.x > 0.0f && reference.y > 0.0f && std::isfinite(reference.x) && std::isfinite(reference.y)))
    reference = Vec2(1280.0f, 720.0f);
  // An empty screen would give log2(0), and a zero scale for size() to divide by.
  if (!(screen.x > 0.0f && screen.y > 0.0f)) return 1.0f;
  if (!std::isfinite(match)) match = 1.0f;
  match = clamp01(match);
  // Screen 2560x720 against 1280x720 gives logs 1 and 0; match 0.5 yields 2^0.5, about 1.41.
  const float logW = std::log2(screen.x / reference.x);
  const float logH = std::log2(screen.y / reference.y);
  return std::exp2(lerp(logW, logH, match));
}

float Canvas::scaleFactor() const {
  return canvasScaleFactor(world().system<UiSystem>().screenSize(), referenceResolution, matchWidthOrHeight);
}

Vec2 Canvas::size() const { return world().system<UiSystem>().screenSize() / scaleFactor(); }

// system() creates the UiSystem on first use, so no earlier setup is needed.
void Canvas::onEnable() { sequence_ = world().system<UiSystem>().addCanvas(*this); }
void Canvas::onDisable() { world().system<UiSystem>().removeCanvas(*this); }

ROTLINE_BEHAVIOUR(Canvas) {
  t.field("referenceResolution", &Canvas::referenceResolution);
  t.field("matchWidthOrHeight", &Canvas::matchWidthOrHeight).range(0, 1);
  t.field("sortingOrder", &Canvas::sortingOrder);
}

ROTLINE_BEHAVIOUR(CanvasGroup) {
  t.field("alpha", &CanvasGroup::alpha).range(0, 1);
  t.field("interactable", &CanvasGroup::interactable);
  t.field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
  t.field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

ROTLINE_BEHAVIOUR(RectMask) {}

}  // namespace engine::ui
