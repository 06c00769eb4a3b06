#pragma once
// What the renderer draws of the widget trees: one item per visible picture or label, back
// to front, with everything worked out (screen rectangle, clip, colour with the canvas
// groups' alpha in it, sprite, fill, text size in pixels). Screen space is pixels from the
// top-left, y down, as the renderer's UI pass (and the platform's touches) use it.
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_types.h"

namespace engine {
class World;
}

namespace engine::ui {

struct DrawItem {
  enum class Kind { Image, Text };
  Kind kind = Kind::Image;
  ObjectId source;       // the object whose graphic this is
  int canvas = 0;        // index of its canvas in drawing order
  Rect rect;             // screen pixels
  bool clipped = false;  // when set, draw only inside clip (a scissor rect)
  Rect clip;
  Color color;  // graphic colour x state tint, alpha x canvas group alphas

  // Image
  std::string sprite;  // empty: a plain rectangle of the colour
  ImageType imageType = ImageType::Simple;
  Vec2 spriteSize{0.0f};  // the sprite's own size, canvas units (0 when unknown)
  Vec4 border{0.0f};      // 9-slice insets on screen, pixels: left, bottom, right, top
  FillMethod fillMethod = FillMethod::Horizontal;
  float fillAmount = 1.0f;  // 0..1
  int fillOrigin = 0;
  bool fillClockwise = true;

  // Text
  std::string text;
  float fontSize = 0.0f;  // pixels
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;  // at rect width
  bool bold = false;
};

// Lays every canvas out for this screen size and returns what to draw.
std::vector<DrawItem> collectDrawList(World& world, Vec2 screenSize);

// The part of a Filled image that shows, as a polygon in the unit square of its rect (0..1,
// y down like the screen): a quad for horizontal and vertical fills, a fan around its first
// point (the centre) for radial fills. Empty when nothing shows. Simple and sliced images
// give the whole square.
std::vector<Vec2> fillShape(const DrawItem& item);

}  // namespace engine::ui
