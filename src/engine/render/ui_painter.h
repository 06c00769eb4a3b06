#pragma once
// Drawing of the 2D interface: rectangles, sprites from the atlas, text in DejaVu Sans at any
// size, clip rectangles and group alpha, all in screen pixels (origin top left, y down).
// Backed by Dear ImGui's draw lists; everything a frame paints goes out in as few draw calls
// as there are clip rectangles, because glyphs and sprites share one texture.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/sprite_atlas.h"

struct ImDrawList;
struct ImFont;

namespace engine::render {

enum class FontStyle { Regular, Bold };
enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };
// How much of a sprite a fill amount shows: a bar from one side, or a clockwise sweep from
// the top (cooldowns).
enum class FillMethod { Horizontal, Vertical, Radial };

struct UiFontOptions {
  // DejaVu Sans, shipped in assets/fonts/ (its licence beside it) and read through the asset
  // reader: a path relative to the asset root, or absolute. A missing file falls back to
  // ImGui's built-in font with a log line naming it.
  std::string regularPath = "fonts/DejaVuSans.ttf";
  std::string boldPath = "fonts/DejaVuSans-Bold.ttf";
  // Pixel sizes baked into the atlas; text at other sizes scales the nearest larger one.
  std::vector<float> sizes{15, 22, 32, 46, 66, 96};
};

// Up to `count` mip levels below an RGBA atlas (width w, height h, of which the first `rows`
// rows are in px and the rest clear), each half the one above, colour weighted by alpha so
// that edges do not darken. Made on the CPU (glGenerateMipmap costs a software driver a
// tenth of a second) in bands of rows side by side; each pixel depends only on the level
// above, so the result does not depend on the split.
std::vector<std::vector<std::uint8_t>> atlasMipLevels(const std::uint8_t* px, int w, int h, int rows, int count);

class UiPainter {
 public:
  UiPainter();
  ~UiPainter();
  UiPainter(const UiPainter&) = delete;
  UiPainter& operator=(const UiPainter&) = delete;

  // Builds fonts and sprites into the CPU atlas (no GL needed; measuring text works after).
  // Mesh icons take their pictures from rendered (by sprite name); without one they are
  // left clear.
  bool buildAtlas(const UiFontOptions& options, std::string& error,
                  const std::unordered_map<std::string, Image>* rendered = nullptr);
  // Starts rasterising the fonts and packing them with the sprite table as it stands, on a
  // worker thread, so a program can overlap it with opening its window. When the sprite
  // painting was started on the same table (SpriteAtlas::startPainting), the worker then
  // waits for it, copies the pictures in and makes `mipLevels` mip levels below the atlas
  // (atlasMipLevels, the atlas padded to a multiple of 2^mipLevels rows), so that none of
  // that is left for the first frame. The next buildAtlas (of any painter) takes it when the
  // options and the sprite table still match and packs afresh otherwise; the atlas is the
  // same either way.
  static void startPacking(const UiFontOptions& options, int mipLevels = 0);
  // The mip levels made with the packing this painter took, when it made `count` levels of
  // the atlas padded to `paddedHeight` rows and nothing was copied in after (a mesh icon's
  // picture); empty otherwise, and after the first call.
  std::vector<std::vector<std::uint8_t>> takeMipLevels(int count, int paddedHeight);
  // The packed atlas (RGBA8); the renderer uploads it.
  const unsigned char* atlasPixels(int& width, int& height) const;
  // Lets the CPU copy of the atlas go once it is uploaded (it would double the atlas's memory
  // for the whole run); atlasPixels() is null after, until the next buildAtlas.
  void releaseAtlasPixels();

  // Frame bracket (the renderer calls these).
  void beginFrame(Vec2 screenSize, float deltaTime);
  void endFrame();         // closes the draw lists; drawData() is valid until the next beginFrame
  void* drawData() const;  // ImDrawData*
  bool inFrame() const { return inFrame_; }
  Vec2 screenSize() const { return screen_; }

  // ---- drawing ----
  void fillRect(Vec2 min, Vec2 max, const Color& c, float rounding = 0.0f);
  void fillRectGradient(Vec2 min, Vec2 max, const Color& top, const Color& bottom);
  void strokeRect(Vec2 min, Vec2 max, const Color& c, float thickness = 1.0f, float rounding = 0.0f);
  void fillCircle(Vec2 centre, float radius, const Color& c);
  void strokeCircle(Vec2 centre, float radius, const Color& c, float thickness = 1.0f);
  void line(Vec2 a, Vec2 b, const Color& c, float thickness = 1.0f);
  // A named sprite over the rectangle, tinted; nine-sliced when the sprite has a border
  // (borderScale sizes the corners on screen). Unknown names draw the "missing" picture.
  void sprite(std::string_view name, Vec2 min, Vec2 max, const Color& tint = {1, 1, 1, 1}, float borderScale = 1.0f);
  // Part of a sprite: uv0/uv1 in 0..1 of the sprite.
  void spriteRegion(std::string_view name, Vec2 min, Vec2 max, Vec2 uv0, Vec2 uv1, const Color& tint = {1, 1, 1, 1});
  // Nine slices with explicit insets on screen (left, bottom, right, top, pixels); the
  // sprite's own border gives the insets in the picture.
  void spriteSliced(std::string_view name, Vec2 min, Vec2 max, const Color& tint, const Vec4& screenInsets);
  // The part of a sprite inside a convex polygon given in the unit square of the rect
  // (0..1, y down), drawn as a fan from the first point.
  void spritePolygon(std::string_view name, Vec2 min, Vec2 max, const Vec2* unitPoints, int count, const Color& tint);
  // Shows fillAmount (0..1) of a sprite: from the left / bottom, or a clockwise sweep from the top.
  void spriteFilled(std::string_view name, Vec2 min, Vec2 max, const Color& tint, FillMethod method, float amount);
  void text(std::string_view s, Vec2 topLeft, float size, const Color& c, FontStyle style = FontStyle::Regular,
            float wrapWidth = 0.0f);
  // Text placed in a box; wraps to the box width when wrap is on.
  void textBox(std::string_view s, Vec2 min, Vec2 max, float size, const Color& c, HAlign h = HAlign::Left,
               VAlign v = VAlign::Top, FontStyle style = FontStyle::Regular, bool wrap = false);
  // Width and height of a text at a size (wrapWidth 0 = one line per line break).
  Vec2 measureText(std::string_view s, float size, FontStyle style = FontStyle::Regular, float wrapWidth = 0.0f) const;

  // Nested clip rectangles (intersected with the enclosing one) and group alpha (multiplied).
  void pushClip(Vec2 min, Vec2 max);
  void popClip();
  void pushAlpha(float alpha);
  void popAlpha();
  float alpha() const { return alphaStack_.empty() ? 1.0f : alphaStack_.back(); }

  bool hasSprite(std::string_view name) const;
  // Packed sprite location in atlas uv, for callers that draw with ImGui directly.
  bool spriteUv(std::string_view name, Vec2& uv0, Vec2& uv1) const;

  struct Impl;  // (named here so the packing, which runs without a painter, can fill one)

 private:
  ImFont* font(float size, FontStyle style, float& scale) const;
  unsigned int color(const Color& c) const;
  std::unique_ptr<Impl> impl_;
  ImDrawList* list_ = nullptr;
  std::vector<float> alphaStack_;
  std::vector<Vec4> clipStack_;
  bool inFrame_ = false;
  Vec2 screen_{1.0f};
};

}  // namespace engine::render
