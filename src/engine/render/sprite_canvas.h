#pragma once
// Painting small pictures on the CPU: shapes as signed distances, combined and filled with
// anti-aliased edges in solid colours or gradients. The sprite atlas paints its pictures with
// these, and so does any module that adds pictures of its own.
//
// A canvas works in the picture's pixel space: origin top left, y down.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/math.h"

namespace engine::render {

// 0xrrggbb as a colour.
inline Color hexColor(std::uint32_t rgb, float a = 1.0f) {
  return {static_cast<float>((rgb >> 16) & 0xff) / 255.0f, static_cast<float>((rgb >> 8) & 0xff) / 255.0f,
          static_cast<float>(rgb & 0xff) / 255.0f, a};
}
inline Color withAlpha(Color c, float a) {
  c.a = a;
  return c;
}

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // straight (not premultiplied) alpha, rows top to bottom
  Color at(int x, int y) const;
};

// A shape as a signed distance (negative inside) with a bounding box to limit painting.
struct Shape {
  std::function<float(Vec2)> distance;
  Vec2 min, max;
};

namespace shape {
Shape circle(Vec2 centre, float radius);
Shape ellipse(Vec2 centre, Vec2 radii);
Shape rect(Vec2 min, Vec2 max, float rounding = 0.0f);
Shape polygon(std::vector<Vec2> points);
// A thick line with round ends.
Shape segment(Vec2 a, Vec2 b, float width);
Shape ring(Vec2 centre, float radius, float width);
Shape unite(Shape a, Shape b);
Shape subtract(Shape a, Shape b);
Shape intersect(Shape a, Shape b);
// Grows (positive) or shrinks a shape: outlines are a grown copy painted first.
Shape grow(Shape a, float by);
Shape translate(Shape a, Vec2 by);
// A star of `points` tips; the first tip points along `rotation` (radians; default up).
Shape star(Vec2 centre, float outer, float inner, int points = 5, float rotation = -3.14159265f / 2);
// An arc from angle a0 to a1 (radians, y down: positive turns clockwise) as a chain of
// thick segments.
Shape arc(Vec2 centre, float radius, float a0, float a1, float width, int steps = 16);
// A triangle pointing along dir with its tip at tip.
Shape arrowHead(Vec2 tip, Vec2 dir, float size);
}  // namespace shape

struct Paint {
  enum class Kind { Solid, Linear, Radial } kind = Kind::Solid;
  Color a{1, 1, 1, 1}, b{1, 1, 1, 1};
  Vec2 from{0.0f}, to{0.0f};  // linear: from -> to; radial: centre, (radius, 0)
  static Paint solid(const Color& c) { return {Kind::Solid, c, c, {}, {}}; }
  static Paint linear(Vec2 from, const Color& a, Vec2 to, const Color& b) { return {Kind::Linear, a, b, from, to}; }
  static Paint radial(Vec2 centre, float radius, const Color& inner, const Color& outer) {
    return {Kind::Radial, inner, outer, centre, {radius, 0}};
  }
  // Top to bottom between two rows.
  static Paint vertical(float y0, const Color& top, float y1, const Color& bottom) {
    return linear({0, y0}, top, {0, y1}, bottom);
  }
  Color at(Vec2 p) const;
};

class SpriteCanvas {
 public:
  SpriteCanvas(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  // Paints the inside of the shape (anti-aliased edge) over what is there.
  void fill(const Shape& s, const Paint& paint);
  void fill(const Shape& s, const Color& c) { fill(s, Paint::solid(c)); }
  // Fill with a darker border of the given width around it.
  void outlined(const Shape& s, const Paint& paint, const Color& outline, float width);
  void outlined(const Shape& s, const Color& c, const Color& outline, float width) {
    outlined(s, Paint::solid(c), outline, width);
  }
  Image image() const;

 private:
  int width_, height_;
  std::vector<Vec4> px_;  // premultiplied
};

}  // namespace engine::render
