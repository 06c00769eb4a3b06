#pragma once
// What a widget tree shows: pictures (Image) and text labels (Text). Both have a colour and
// can be touch targets; a disabled graphic is neither drawn nor touched.
#include <string>

#include "engine/ui/ui_behaviour.h"
#include "engine/ui/ui_types.h"

namespace engine::ui {

class Graphic : public UiBehaviour {
 public:
  Color color{1, 1, 1, 1};
  // Takes touches (and so hides whatever is below it from them).
  bool raycastTarget = true;
};

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

// A named picture (see SpriteRegistry) or, with no sprite, a plain coloured rectangle.
// Filled images show only fillAmount of themselves: level bars, reload rings.
class Image : public Graphic {
 public:
  UiKind uiKind() const override { return UiKind::Image; }

  std::string sprite;
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  float fillAmount = 1.0f;  // 0..1; out-of-range values are clamped when drawn
  // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial: 0 bottom, 1 right, 2 top, 3 left.
  int fillOrigin = 0;
  bool fillClockwise = true;
  bool preserveAspect = false;

  // The fill amount as drawn: clamped to 0..1, 0 for a value that is not a number.
  float clampedFill() const;
  // Sizes the widget to its sprite's own size; false when the sprite is not known.
  bool setNativeSize();
};

// A label. Sizes are canvas units; with bestFit the size is the largest between minSize and
// maxSize at which the text fits its rect (the renderer measures glyphs; headless runs use
// an estimate, see UiSystem::setTextMeasure).
class Text : public Graphic {
 public:
  UiKind uiKind() const override { return UiKind::Text; }

  std::string text;
  float fontSize = 14.0f;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;  // wrap at the rect's width, else run past it
  bool bestFit = false;
  float minSize = 10.0f;
  float maxSize = 40.0f;
  bool bold = false;

  // The size used at the last layout (fontSize, or the best fit).
  float resolvedFontSize() const { return resolvedSize_ > 0.0f ? resolvedSize_ : fontSize; }

 private:
  friend class UiSystem;
  float resolvedSize_ = 0.0f;
};

}  // namespace engine::ui

namespace engine {
template <>
struct EnumNames<ui::ImageType> {
  static constexpr std::pair<const char*, ui::ImageType> values[] = {
      {"Simple", ui::ImageType::Simple}, {"Sliced", ui::ImageType::Sliced}, {"Filled", ui::ImageType::Filled}};
};
template <>
struct EnumNames<ui::FillMethod> {
  static constexpr std::pair<const char*, ui::FillMethod> values[] = {{"Horizontal", ui::FillMethod::Horizontal},
                                                                      {"Vertical", ui::FillMethod::Vertical},
                                                                      {"Radial360", ui::FillMethod::Radial360}};
};
}  // namespace engine
