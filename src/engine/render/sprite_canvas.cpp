/*
 * Draws antialiased vector shapes into a floating-point canvas and converts the result to 8-bit
 * RGBA. A Shape pairs a signed distance function (negative inside) with a bounding box; the
 * builders make basic shapes, and the combiners wrap their distance functions in new ones.
 * SpriteCanvas::fill visits only the pixels around the box, turns distance into coverage and
 * blends the Paint's colour over what is there, so the order of fills is the stacking order. A box
 * that is too small therefore clips its shape, while one that is too large only costs time. The
 * canvas holds premultiplied colour until image() divides the alpha out.
 */
#include "engine/render/sprite_canvas.h"

#include <algorithm>
#include <cmath>

namespace engine::render {

// Coordinates outside the picture read as transparent, so callers can sample past an edge.
Color Image::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
  const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
  return {rgba[i] / 255.0f, rgba[i + 1] / 255.0f, rgba[i + 2] / 255.0f, rgba[i + 3] / 255.0f};
}

namespace shape {

Shape circle(Vec2 c, float r) {
  return {[c, r](Vec2 p) { return glm::length(p - c) - r; }, c - Vec2(r), c + Vec2(r)};
}

Shape ellipse(Vec2 c, Vec2 radii) {
  const Vec2 r = glm::max(radii, Vec2(1e-3f));
  return {[c, r](Vec2 p) {
            const Vec2 q = (p - c) / r;
            const float k = glm::length(q);
            const float g = glm::length((p - c) / (r * r));
            // An estimate of the distance, exact for a circle: radius 5 at 10 from the centre
            // gives k = 2, g = 0.4 and 1 * 2 / 0.4 = 5. At the centre g is zero, so the smaller
            // radius is returned as the depth instead.
            return g > 1e-6f ? (k - 1.0f) * k / g : -std::min(r.x, r.y);
          },
          c - r, c + r};
}

Shape rect(Vec2 mn, Vec2 mx, float rounding) {
  const Vec2 centre = (mn + mx) * 0.5f, half = glm::abs(mx - mn) * 0.5f;
  // Rounding is limited to half the shorter side, so a large value gives a pill shape.
  const float r = std::min(rounding, std::min(half.x, half.y));
  return {[centre, half, r](Vec2 p) {
            // The box is shrunk by r and the distance then reduced by r, which rounds the corners.
            // With half size 10 and r = 4, the centre has q = -6 and a distance of -6 - 4 = -10.
            const Vec2 q = glm::abs(p - centre) - half + Vec2(r);
            return glm::length(glm::max(q, Vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - r;
          },
          glm::min(mn, mx), glm::max(mn, mx)};
}

Shape polygon(std::vector<Vec2> v) {
  Vec2 mn(1e9f), mx(-1e9f);
  for (const Vec2& p : v) {
    mn = glm::min(mn, p);
    mx = glm::max(mx, p);
  }
  return {[v = std::move(v)](Vec2 p) {
            // With fewer than three points every pixel counts as far away, so nothing is painted.
            if (v.size() < 3) return 1e9f;
            float d = glm::dot(p - v[0], p - v[0]);
            float s = 1.0f;
            for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
              const Vec2 e = v[j] - v[i], w = p - v[i];
              const Vec2 b = w - e * std::clamp(glm::dot(w, e) / std::max(glm::dot(e, e), 1e-9f), 0.0f, 1.0f);
              d = std::min(d, glm::dot(b, b));
              // Each edge that a horizontal ray from p crosses flips the sign, so an odd count
              // means inside. Either winding order works, and overlapping parts of a self-crossing
              // outline become holes.
              const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
              if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
            }
            return s * std::sqrt(d);
          },
          mn, mx};
}

Shape segment(Vec2 a, Vec2 b, float width) {
  const float r = width * 0.5f;
  return {[a, b, r](Vec2 p) {
            const Vec2 pa = p - a, ba = b - a;
            // Clamping to the ends gives round caps. When a equals b the floor avoids a division
            // by zero and the shape is a disc.
            const float h = std::clamp(glm::dot(pa, ba) / std::max(glm::dot(ba, ba), 1e-9f), 0.0f, 1.0f);
            return glm::length(pa - ba * h) - r;
          },
          glm::min(a, b) - Vec2(r), glm::max(a, b) + Vec2(r)};
}

Shape ring(Vec2 c, float radius, float width) {
  const float r = radius + width * 0.5f;
  return {[c, radius, width](Vec2 p) { return std::abs(glm::length(p - c) - radius) - width * 0.5f; }, c - Vec2(r),
          c + Vec2(r)};
}

// The smaller distance wins, so a point inside either shape is inside the union.
Shape unite(Shape a, Shape b) {
  const Vec2 mn = glm::min(a.min, b.min), mx = glm::max(a.max, b.max);
  return {[a = std::move(a.distance), b = std::move(b.distance)](Vec2 p) { return std::min(a(p), b(p)); }, mn, mx};
}

Shape subtract(Shape a, Shape b) {
  // Cutting b away can never reach beyond a, so a's box still holds.
  const Vec2 mn = a.min, mx = a.max;
  return {[a = std::move(a.distance), b = std::move(b.distance)](Vec2 p) { return std::max(a(p), -b(p)); }, mn, mx};
}

Shape intersect(Shape a, Shape b) {
  const Vec2 mn = glm::max(a.min, b.min), mx = glm::min(a.max, b.max);
  return {[a = std::move(a.distance), b = std::move(b.distance)](Vec2 p) { return std::max(a(p), b(p)); }, mn, mx};
}

Shape grow(Shape a, float by) {
  // A negative amount shrinks the shape but keeps the old box, which is still large enough.
  const Vec2 mn = a.min - Vec2(std::max(by, 0.0f)), mx = a.max + Vec2(std::max(by, 0.0f));
  return {[f = std::move(a.distance), by](Vec2 p) { return f(p) - by; }, mn, mx};
}

Shape translate(Shape a, Vec2 by) {
  return {[f = std::move(a.distance), by](Vec2 p) { return f(p - by); }, a.min + by, a.max + by};
}

// Corners alternate between the outer and inner radius at equal angles: 5 points give 10 corners,
// 36 degrees apart.
Shape star(Vec2 c, float outer, float inner, int points, float rotation) {
  constexpr float kPi = 3.14159265f;
  std::vector<Vec2> v;
  for (int i = 0; i < points * 2; ++i) {
    const float a = rotation + kPi * static_cast<float>(i) / static_cast<float>(points);
    const float r = (i % 2 == 0) ? outer : inner;
    v.push_back(c + Vec2(std::cos(a), std::sin(a)) * r);
  }
  return polygon(std::move(v));
}

// The curve is a chain of straight pieces whose round caps close the joints, beginning with a dot
// at a0. Every step nests another union, so more steps make each distance lookup slower.
Shape arc(Vec2 c, float r, float a0, float a1, float width, int steps) {
  Shape s = segment(c + Vec2(std::cos(a0), std::sin(a0)) * r, c + Vec2(std::cos(a0), std::sin(a0)) * r, width);
  for (int i = 0; i < steps; ++i) {
    const float t0 = a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(steps);
    const float t1 = a0 + (a1 - a0) * static_cast<float>(i + 1) / static_cast<float>(steps);
    s = unite(std::move(s),
              segment(c + Vec2(std::cos(t0), std::sin(t0)) * r, c + Vec2(std::cos(t1), std::sin(t1)) * r, width));
  }
  return s;
}

Shape arrowHead(Vec2 tip, Vec2 dir, float size) {
  // dir may have any length except zero, since it is normalised. The base lies size behind the tip
  // and is 1.6 times size wide.
  const Vec2 d = glm::normalize(dir), n(-d.y, d.x);
  return polygon({tip, tip - d * size + n * size * 0.8f, tip - d * size - n * size * 0.8f});
}

}  // namespace shape

Color Paint::at(Vec2 p) const {
  float t = 0.0f;
  switch (kind) {
    case Kind::Solid:
      return a;
    case Kind::Linear: {
      const Vec2 d = to - from;
      t = glm::dot(p - from, d) / std::max(glm::dot(d, d), 1e-6f);
      break;
    }
    case Kind::Radial:
      // A radial paint takes its radius from to.x; to is not a second point here.
      t = glm::length(p - from) / std::max(to.x, 1e-3f);
      break;
  }
  // Beyond the gradient's ends the end colours continue.
  t = clamp01(t);
  return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), lerp(a.a, b.a, t)};
}

SpriteCanvas::SpriteCanvas(int width, int height)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      px_(static_cast<std::size_t>(width_) * height_, Vec4(0.0f)) {}

void SpriteCanvas::fill(const Shape& s, const Paint& paint) {
  // The extra pixel on each side leaves room for the soft edge, which reaches half a pixel past
  // the outline.
  const int x0 = std::max(0, static_cast<int>(std::floor(s.min.x)) - 1);
  const int y0 = std::max(0, static_cast<int>(std::floor(s.min.y)) - 1);
  const int x1 = std::min(width_ - 1, static_cast<int>(std::ceil(s.max.x)) + 1);
  const int y1 = std::min(height_ - 1, static_cast<int>(std::ceil(s.max.y)) + 1);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const Vec2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
      // Coverage changes over one pixel across the outline: a centre right on it gets 0.5, one
      // 0.25 inside gets 0.75, and one half a pixel outside gets none.
      const float cover = std::clamp(0.5f - s.distance(p), 0.0f, 1.0f);
      if (cover <= 0.0f) continue;
      const Color c = paint.at(p);
      const float a = c.a * cover;
      Vec4& d = px_[static_cast<std::size_t>(y) * width_ + x];
      // Source-over on premultiplied values: white at half coverage over opaque black gives 0.5
      // grey with alpha 0.5 + 0.5 = 1.
      d = Vec4(c.r * a, c.g * a, c.b * a, a) + d * (1.0f - a);
    }
}

void SpriteCanvas::outlined(const Shape& s, const Paint& paint, const Color& outline, float width) {
  // The grown shape goes down first and the fill covers its middle, so the outline lies wholly
  // outside the shape. It shows through a translucent paint.
  fill(shape::grow(s, width), outline);
  fill(s, paint);
}

Image SpriteCanvas::image() const {
  Image img;
  img.width = width_;
  img.height = height_;
  img.rgba.resize(px_.size() * 4);
  for (std::size_t i = 0; i < px_.size(); ++i) {
    const Vec4& p = px_[i];
    const float a = p.w;
    const Vec3 rgb = a > 1e-5f ? Vec3(p) / a : Vec3(0.0f);
    img.rgba[i * 4 + 0] = static_cast<std::uint8_t>(std::lround(clamp01(rgb.x) * 255.0f));
    img.rgba[i * 4 + 1] = static_cast<std::uint8_t>(std::lround(clamp01(rgb.y) * 255.0f));
    img.rgba[i * 4 + 2] = static_cast<std::uint8_t>(std::lround(clamp01(rgb.z) * 255.0f));
    img.rgba[i * 4 + 3] = static_cast<std::uint8_t>(std::lround(clamp01(a) * 255.0f));
  }
  // Clear pixels take the colour of their painted neighbours (alpha stays 0): filtering
  // then blends an edge with its own colour instead of black, so scaled icons keep clean
  // outlines. Two passes reach as far as bilinear and one mip level look.
  for (int pass = 0; pass < 2; ++pass) {
    // Neighbours are read from a copy, so one pass spreads colour by exactly one pixel. Reading
    // the live image would smear it along the scan direction.
    std::vector<std::uint8_t> src = img.rgba;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) {
        std::uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * width_ + x) * 4];
        if (p[3] != 0 || p[0] || p[1] || p[2]) continue;
        unsigned sum[3] = {0, 0, 0}, weight = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= width_ || ny >= height_) continue;
            const std::uint8_t* q = &src[(static_cast<std::size_t>(ny) * width_ + nx) * 4];
            // Painted neighbours count by their alpha; already-bled ones a little.
            const unsigned w = q[3] ? q[3] : ((q[0] | q[1] | q[2]) ? 1u : 0u);
            for (int c = 0; c < 3; ++c) sum[c] += q[c] * w;
            weight += w;
          }
        if (weight)
          for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(sum[c] / weight);
      }
  }
  return img;
}

}  // namespace engine::render
