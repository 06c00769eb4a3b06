#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/world.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {

float Slider::clampValue(float v) const {
  const float lo = std::min(min_, max_), hi = std::max(min_, max_);
  if (std::isnan(v)) v = lo;
  v = std::clamp(v, lo, hi);
  if (whole_) v = std::clamp(std::round(v), std::ceil(lo), std::max(std::ceil(lo), std::floor(hi)));
  return v;
}

void Slider::setValue(float v) {
  const float next = clampValue(v);
  if (next == value_) return;
  value_ = next;
  onValueChanged.invoke(value_);
}

void Slider::reclamp() { setValue(value_); }

void Slider::setMinValue(float v) {
  if (!std::isfinite(v)) return;
  min_ = v;
  reclamp();
}

void Slider::setMaxValue(float v) {
  if (!std::isfinite(v)) return;
  max_ = v;
  reclamp();
}

void Slider::setWholeNumbers(bool on) {
  whole_ = on;
  reclamp();
}

float Slider::normalizedValue() const {
  if (max_ == min_) return 0.0f;
  return clamp01((value_ - min_) / (max_ - min_));
}

void Slider::setNormalizedValue(float t) {
  if (std::isnan(t)) return;
  setValue(lerp(min_, max_, clamp01(t)));
}

void Slider::pointerDown(const PointerEvent& e) {
  Selectable::pointerDown(e);
  followPointer(e);
}

// The value under the finger, along the track (the fill's or handle's parent, else the slider).
void Slider::followPointer(const PointerEvent& e) {
  if (!isInteractable()) return;
  auto& ui = world().system<UiSystem>();
  const GameObject* track = &gameObject();
  if (GameObject* h = handleRect.get(); h && h->parent())
    track = h->parent();
  else if (GameObject* f = fillRect.get(); f && f->parent())
    track = f->parent();
  auto place = ui.placement(*track);
  if (!place) return;
  const Vec2 p = ui.screenToCanvas(e.position, place->canvasScale);
  const Rect& r = place->canvasRect;
  const bool vertical = direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
  const float extent = vertical ? r.height() : r.width();
  if (!(extent > 0.0f)) return;
  float t = vertical ? (p.y - r.min.y) / extent : (p.x - r.min.x) / extent;
  if (direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom) t = 1.0f - t;
  setNormalizedValue(t);
}

void Slider::describe(TypeBuilder<Slider>& t) {
  describeSelectable(t);
  t.field("minValue", &Slider::min_);
  t.field("maxValue", &Slider::max_);
  t.field("value", &Slider::value_);
  t.field("wholeNumbers", &Slider::whole_);
  t.field("direction", &Slider::direction);
  t.field("fillRect", &Slider::fillRect);
  t.field("handleRect", &Slider::handleRect);
  t.field("onValueChanged", &Slider::onValueChanged);
}

ROTLINE_BEHAVIOUR(Slider) { Slider::describe(t); }

}  // namespace engine::ui
