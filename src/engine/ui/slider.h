#pragma once
// A value between a minimum and a maximum, set by dragging along the track or from code.
// The value always lies in the range (whole numbers rounded, when asked); listeners hear the
// value as it ends up, and only when it changed. Changing the range pulls the value in.
#include "engine/ui/selectable.h"

namespace engine::ui {

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Selectable {
 public:
  UiKind uiKind() const override { return UiKind::Slider; }

  // The fill is stretched from the track's start to the value (a Filled image gets the value
  // as its fill amount instead); the handle sits at the value. Both are driven at layout.
  Handle<GameObject> fillRect;
  Handle<GameObject> handleRect;
  SliderDirection direction = SliderDirection::LeftToRight;
  UiEvent<float> onValueChanged;

  float value() const { return value_; }
  float minValue() const { return min_; }
  float maxValue() const { return max_; }
  bool wholeNumbers() const { return whole_; }
  void setValue(float v);
  void setValueWithoutNotify(float v) { value_ = clampValue(v); }
  void setMinValue(float v);
  void setMaxValue(float v);
  void setWholeNumbers(bool on);
  // 0 at the minimum, 1 at the maximum (0 when the range is empty).
  float normalizedValue() const;
  void setNormalizedValue(float t);

  void awake() override { value_ = clampValue(value_); }

  bool handlesDrag() const override { return true; }
  bool dragsWithoutThreshold() const override { return true; }
  void pointerDown(const PointerEvent& e) override;
  void beginDrag(const PointerEvent& e) override { followPointer(e); }
  void drag(const PointerEvent& e) override { followPointer(e); }

  static void describe(TypeBuilder<Slider>& t);

 private:
  float clampValue(float v) const;
  void followPointer(const PointerEvent& e);
  void reclamp();

  float min_ = 0.0f;
  float max_ = 1.0f;
  float value_ = 0.0f;
  bool whole_ = false;
};

}  // namespace engine::ui

namespace engine {
template <>
struct EnumNames<ui::SliderDirection> {
  static constexpr std::pair<const char*, ui::SliderDirection> values[] = {
      {"LeftToRight", ui::SliderDirection::LeftToRight},
      {"RightToLeft", ui::SliderDirection::RightToLeft},
      {"BottomToTop", ui::SliderDirection::BottomToTop},
      {"TopToBottom", ui::SliderDirection::TopToBottom}};
};
}  // namespace engine
