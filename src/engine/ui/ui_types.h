#pragma once
// Plain types the widgets share: rectangles, alignment inside a rectangle, padding, UTF-8
// helpers, and the names data files use for the widgets' enumerations.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/math.h"
#include "engine/scene/registry.h"

namespace engine::ui {

// An axis-aligned rectangle. Which way y points depends on the space it lives in: canvas
// and local rects are y-up, screen rects (draw list, pointers) are y-down from the top-left.
struct Rect {
  Vec2 min{0.0f};
  Vec2 max{0.0f};

  float width() const { return max.x - min.x; }
  float height() const { return max.y - min.y; }
  Vec2 size() const { return max - min; }
  Vec2 center() const { return (min + max) * 0.5f; }
  bool empty() const { return !(width() > 0.0f && height() > 0.0f); }
  // Half-open, so two rects that share an edge never both take a touch on it.
  bool contains(Vec2 p) const { return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y; }
  Rect intersect(const Rect& o) const;
  bool operator==(const Rect&) const = default;
};

// Where content sits inside a rectangle (text in its box, children in a layout group).
enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};
// x: 0 left, 0.5 centre, 1 right; y: 0 top, 0.5 middle, 1 bottom.
Vec2 alignmentFraction(TextAnchor a);

struct Padding {
  float left = 0, right = 0, top = 0, bottom = 0;
  float horizontal() const { return left + right; }
  float vertical() const { return top + bottom; }
  static void describe(Fields<Padding>& f);
};

// Code points of a UTF-8 string; a malformed byte counts as one.
std::size_t utf8Length(std::string_view s);
// Splits off the first code point (or malformed byte) of s.
std::string_view utf8Next(std::string_view& s);

}  // namespace engine::ui

namespace engine {
template <>
struct EnumNames<ui::TextAnchor> {
  static constexpr std::pair<const char*, ui::TextAnchor> values[] = {
      {"UpperLeft", ui::TextAnchor::UpperLeft},       {"UpperCenter", ui::TextAnchor::UpperCenter},
      {"UpperRight", ui::TextAnchor::UpperRight},     {"MiddleLeft", ui::TextAnchor::MiddleLeft},
      {"MiddleCenter", ui::TextAnchor::MiddleCenter}, {"MiddleRight", ui::TextAnchor::MiddleRight},
      {"LowerLeft", ui::TextAnchor::LowerLeft},       {"LowerCenter", ui::TextAnchor::LowerCenter},
      {"LowerRight", ui::TextAnchor::LowerRight}};
};
}  // namespace engine
