/*
 * Limits an image's fill, resizes a widget to its sprite through the SpriteRegistry, and registers
 * the fields of Image and Text, with the shared Graphic fields going through one template.
 */
#include "engine/ui/graphic.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprite_registry.h"

namespace engine::ui {

// fillAmount is public and keeps whatever is written to it, so the limit is applied on each read:
// 1.7 reads as 1.
float Image::clampedFill() const { return std::isnan(fillAmount) ? 0.0f : clamp01(fillAmount); }

bool Image::setNativeSize() {
  const SpriteInfo* s = world().system<SpriteRegistry>().find(sprite);
  if (!s) {
    log::warn("ui", "setNativeSize on \"" + gameObject().name() + "\": unknown sprite \"" + sprite + "\"");
    return false;
  }
  if (auto* rt = gameObject().getComponent<RectTransform>()) {
    // Size is anchor box plus sizeDelta, so the anchors must meet first: spread across a 300 wide
    // parent, a 64 wide sprite would come out 364 wide.
    rt->anchorMax = rt->anchorMin;
    rt->sizeDelta = s->size;
  }
  return true;
}

namespace {
template <class T>
void describeGraphic(TypeBuilder<T>& t) {
  t.field("color", &T::color);
  t.field("raycastTarget", &T::raycastTarget);
}
}  // namespace

ROTLINE_BEHAVIOUR(Image) {
  describeGraphic(t);
  t.field("sprite", &Image::sprite);
  t.field("type", &Image::type);
  t.field("fillMethod", &Image::fillMethod);
  t.field("fillAmount", &Image::fillAmount).range(0, 1);
  t.field("fillOrigin", &Image::fillOrigin).range(0, 3);
  t.field("fillClockwise", &Image::fillClockwise);
  t.field("preserveAspect", &Image::preserveAspect);
}

ROTLINE_BEHAVIOUR(Text) {
  describeGraphic(t);
  t.field("text", &Text::text);
  t.field("fontSize", &Text::fontSize).range(1, 500);
  t.field("alignment", &Text::alignment);
  t.field("wrap", &Text::wrap);
  t.field("bestFit", &Text::bestFit);
  t.field("minSize", &Text::minSize).range(1, 500);
  t.field("maxSize", &Text::maxSize).range(1, 500);
  t.field("bold", &Text::bold);
}

}  // namespace engine::ui
