#pragma once
// Pictures for the UI (coins, gold, chests, weapon and profile icons, control buttons),
// drawn at start by small procedural painters instead of being shipped as image files.
// Each named sprite is painted into a CPU image here; the UI renderer packs them with the
// font glyphs into one texture, so a whole screen of icons and text is one draw call.
//
// Painters work in the sprite's pixel space: origin top left, y down.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <memory>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/math.h"
#include "engine/render/mesh.h"

namespace engine {
class GameObject;
}

namespace engine::render {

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

// One mesh of a picture drawn from 3D parts, posed relative to the picture's model.
struct IconPart {
  MeshGeneratorName generator;
  MeshParams params;
  Vec3 position{0.0f};
  Vec3 rotation{0.0f};  // Euler degrees
  Vec3 scale{1.0f};
  Color color{1, 1, 1, 1};
  static void describe(Fields<IconPart, IconPart>& f);
};

// A picture of a model (a weapon) drawn by the renderer at start: the parts seen from
// viewAngles (default: from the right side, so a model facing +Z points right), lit from the
// upper left, with a dark outline like the painted icons.
struct MeshIcon {
  std::vector<IconPart> parts;
  Vec3 viewAngles{0.0f, -90.0f, 0.0f};
  bool outline = true;
  float padding = 0.06f;  // of the picture's size, each side
};

// The parts of every MeshRenderer under root (root included), posed relative to root: a
// weapon template instantiated once becomes its own icon.
MeshIcon meshIconFromObject(const GameObject& root);

struct SpriteInfo {
  std::string name;
  int width = 0, height = 0;
  // Nine-slice border in pixels (0 = stretch the whole picture).
  int border = 0;
  std::function<void(SpriteCanvas&)> paint;
  // Set for pictures the renderer draws from meshes; paint is then unused.
  std::shared_ptr<const MeshIcon> meshIcon;
};

// The table of named sprites. Built-ins are registered at first use; the game adds its own
// (weapon icons) whenever it likes: a renderer rebuilds its atlas at the next frame.
class SpriteAtlas {
 public:
  static SpriteAtlas& instance();
  void define(SpriteInfo info);
  void defineMeshIcon(std::string name, int width, int height, MeshIcon icon);
  // Reads {"icons": {"name": {"size": [w, h], "view": [p, y, r], "parts": [...]}}}; throws
  // DataError naming the file and JSON pointer of the first bad entry (nothing is defined
  // then).
  void loadMeshIcons(const nlohmann::json& doc, const std::string& file);
  const SpriteInfo* find(std::string_view name) const;
  const std::vector<SpriteInfo>& sprites() const { return sprites_; }
  std::vector<std::string> names() const;
  // The painted picture; empty for an unknown name or a mesh icon (those need the renderer).
  Image paint(std::string_view name) const;
  // Bumped by every definition.
  int version() const { return version_; }

 private:
  SpriteAtlas();
  std::vector<SpriteInfo> sprites_;
  int version_ = 0;
};

void registerBuiltinSprites(SpriteAtlas& atlas);

}  // namespace engine::render
