/*
 * Clips rectangles, turns an anchor into fractions across and down, and walks UTF-8 text;
 * utf8Length counts by calling utf8Next until the view is empty.
 */
#include "engine/ui/ui_types.h"

#include <algorithm>

namespace engine::ui {

Rect Rect::intersect(const Rect& o) const {
  Rect r{glm::max(min, o.min), glm::min(max, o.max)};
  // Rects that miss each other would come out inverted, so max is pulled back to min and the size
  // is zero.
  if (r.max.x < r.min.x) r.max.x = r.min.x;
  if (r.max.y < r.min.y) r.max.y = r.min.y;
  return r;
}

Vec2 alignmentFraction(TextAnchor a) {
  // Relies on the enum's row order: LowerCenter is 7, so 7 % 3 gives x 0.5 and 7 / 3 gives y 1.
  const int i = static_cast<int>(a);
  if (i < 0 || i > 8) return Vec2(0.0f);
  return Vec2(static_cast<float>(i % 3) * 0.5f, static_cast<float>(i / 3) * 0.5f);
}

void Padding::describe(Fields<Padding>& f) {
  f.field("left", &Padding::left);
  f.field("right", &Padding::right);
  f.field("top", &Padding::top);
  f.field("bottom", &Padding::bottom);
}

std::string_view utf8Next(std::string_view& s) {
  if (s.empty()) return {};
  const auto lead = static_cast<unsigned char>(s[0]);
  std::size_t n = 1;
  if (lead >= 0xF0 && lead < 0xF8)
    n = 4;
  else if (lead >= 0xE0)
    n = lead < 0xF0 ? 3 : 1;
  else if (lead >= 0xC2)
    n = 2;
  // A cut-off or broken sequence yields one byte, so the caller still advances.
  if (n > s.size()) n = 1;
  for (std::size_t i = 1; i < n; ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      n = 1;
      break;
    }
  const std::string_view cp = s.substr(0, n);
  s.remove_prefix(n);
  return cp;
}

std::size_t utf8Length(std::string_view s) {
  std::size_t n = 0;
  while (!s.empty()) {
    utf8Next(s);
    ++n;
  }
  return n;
}

}  // namespace engine::ui
