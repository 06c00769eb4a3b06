// Pictures of the daily bonus and the reward chest: silver and golden chests, shut and open,
// their title banners, the burst behind an opening chest, the amount plates, a stack of
// coins and a pile of gold bars for the day tiles, and the tiles themselves.
#include <cmath>

#include "engine/render/sprite_atlas.h"

namespace game {
namespace {

using namespace engine::render;
using namespace engine::render::shape;
using engine::Color;
using engine::Vec2;

// Full white at alpha 1, so the highlights below differ only in the alpha they pass to withAlpha.
const Color kWhite{1, 1, 1, 1};
constexpr float kPi = 3.14159265f;

// Scales red, green and blue and keeps alpha. Nothing clamps the result here, so a factor above 1,
// like the 1.25 on the shut lid, needs a colour dark enough to stay within 1.
Color shade(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

// Body colours the box and lid, band the straps and lock, ink the outlines. Only an open chest
// reads glow.
struct ChestPalette {
  std::uint32_t body, band, ink, glow;
};
constexpr ChestPalette kSilver{0x6a7a8c, 0xdfe6ee, 0x1c242e, 0xe8f4ff};
constexpr ChestPalette kGolden{0x9a2a22, 0xffd040, 0x3a1008, 0xfff2a0};

// Paints back to front in a 160 by 128 frame, so each later shape covers the earlier ones. The
// box, its planks and the straps are common to both states; the branches add only what sits above
// or on them.
void chest(SpriteCanvas& c, const ChestPalette& p, bool open) {
  const Color body = hexColor(p.body), band = hexColor(p.band), ink = hexColor(p.ink);
  c.outlined(rect({18, 62}, {142, 120}, 6), Paint::vertical(62, body, 120, shade(body, 0.55f)), ink, 4);
  for (float y : {80.0f, 100.0f}) c.fill(rect({22, y}, {138, y + 2}), withAlpha(ink, 0.35f));
  // The straps cover x 28 to 40 and 120 to 132, both 52 units at their outer edge from the middle
  // line at 80. The lid straps below use the same two positions and must move with these.
  for (float x : {28.0f, 120.0f})
    c.outlined(rect({x, 62}, {x + 12, 120}), Paint::vertical(62, band, 120, shade(band, 0.7f)), ink, 2);
  if (!open) {
    // The ellipse is as wide as the rectangle, 80 plus or minus 62 giving 18 to 142, so the union
    // is a dome without steps at its sides. Its top lies at 40 - 18 = 22.
    const Shape lid = unite(rect({18, 36}, {142, 64}, 4), ellipse({80, 40}, {62, 18}));
    c.outlined(lid, Paint::vertical(20, shade(body, 1.25f), 64, body), ink, 4);
    // These strips start at y 18, above the dome, and the intersection cuts them to its curve.
    for (float x : {28.0f, 120.0f})
      c.fill(intersect(rect({x, 18}, {x + 12, 64}), lid), Paint::vertical(20, band, 64, shade(band, 0.75f)));
    c.outlined(rect({66, 50}, {94, 82}, 4), Paint::vertical(50, band, 82, shade(band, 0.65f)), ink, 3);
    c.fill(unite(circle({80, 62}, 4), rect({78, 62}, {82, 74})), ink);
    // The highlight is cut by the lid as well, because its upper left part would otherwise stick
    // out past the falling curve of the dome.
    c.fill(intersect(lid, ellipse({60, 30}, {30, 8})), withAlpha(kWhite, 0.3f));
  } else {
    // The glow goes over the box but under the lid, rim and coins painted next. Its alpha reaches
    // 0 exactly at radius 62, so the circle shows no edge.
    c.fill(circle({80, 50}, 62), Paint::radial({80, 50}, 62, hexColor(p.glow, 0.95f), hexColor(p.glow, 0)));
    c.outlined(polygon({{24, 40}, {136, 40}, {128, 6}, {32, 6}}),
               Paint::vertical(6, shade(body, 0.8f), 40, shade(body, 0.6f)), ink, 4);
    c.fill(rect({18, 56}, {142, 66}, 3), shade(ink, 0.8f));
    // Six coins from x 44 to 114, the odd ones 6 higher: the first is at (44, 56), the second at
    // (58, 50). The step of 14 is less than the width of 18, so each coin overlaps the one before
    // it.
    for (int i = 0; i < 6; ++i) {
      const Vec2 q(44.0f + static_cast<float>(i) * 14, 56.0f - static_cast<float>(i % 2) * 6);
      c.outlined(circle(q, 9), Paint::vertical(q.y - 9, hexColor(0xfff0a0), q.y + 9, hexColor(0xe0a020)),
                 hexColor(0x8a5a0a), 2);
    }
    // Painted after the coins so that the lock stays in front of them.
    c.outlined(rect({66, 64}, {94, 88}, 4), Paint::vertical(64, band, 88, shade(band, 0.65f)), ink, 3);
  }
}
// The atlas entries below take a plain function with only a canvas, so each mix of palette and
// state needs its own small function.
void paintSilver(SpriteCanvas& c) { chest(c, kSilver, false); }
void paintSilverOpen(SpriteCanvas& c) { chest(c, kSilver, true); }
void paintGolden(SpriteCanvas& c) { chest(c, kGolden, false); }
void paintGoldenOpen(SpriteCanvas& c) { chest(c, kGolden, true); }

// A ribbon banner with folded ends; the title text sits on it.
void banner(SpriteCanvas& c, std::uint32_t top, std::uint32_t bottom, std::uint32_t ink) {
  const Color k = hexColor(ink);
  // The tails come first: they reach in to x 44 while the ribbon starts at 34, so the ribbon hides
  // their inner ends. The right tail mirrors the left across a width of 512, for example 512 - 18
  // = 494 for the notch.
  c.outlined(polygon({{4, 24}, {44, 24}, {44, 76}, {4, 76}, {18, 50}}), shade(hexColor(bottom), 0.7f), k, 3);
  c.outlined(polygon({{508, 24}, {468, 24}, {468, 76}, {508, 76}, {494, 50}}), shade(hexColor(bottom), 0.7f), k, 3);
  c.outlined(rect({34, 12}, {478, 70}, 6), Paint::vertical(12, hexColor(top), 70, hexColor(bottom)), k, 4);
  c.fill(rect({44, 18}, {468, 28}, 4), withAlpha(kWhite, 0.25f));
}
void paintTitleSilver(SpriteCanvas& c) { banner(c, 0x9aa8b8, 0x4a5868, 0x141a22); }
void paintTitleGolden(SpriteCanvas& c) { banner(c, 0xf0b030, 0xb05a10, 0x3a1a04); }

void paintStarBurst(SpriteCanvas& c) {
  const Vec2 m(128, 128);
  c.fill(circle(m, 126), Paint::radial(m, 126, hexColor(0xfff6c0, 0.85f), hexColor(0xffd040, 0)));
  // Sixteen rays, one every 22.5 degrees, each about 10 degrees wide (0.09 radians to either
  // side), with longer and shorter ones in turn.
  for (int i = 0; i < 16; ++i) {
    const float a = static_cast<float>(i) * kPi / 8, w = 0.09f;
    const float r = i % 2 ? 100.0f : 124.0f;
    // Each ray is a triangle from the centre, and its paint fades to nothing at its own length r,
    // so long and short rays both end softly.
    c.fill(polygon({m, m + Vec2(std::cos(a - w), std::sin(a - w)) * r, m + Vec2(std::cos(a + w), std::sin(a + w)) * r}),
           Paint::radial(m, r, hexColor(0xffffff, 0.9f), hexColor(0xffe070, 0.0f)));
  }
  c.fill(star(m, 46, 18, 8), withAlpha(kWhite, 0.9f));
}

void plate(SpriteCanvas& c, std::uint32_t top, std::uint32_t bottom, std::uint32_t ink) {
  // The corner radius of 36 is half the height of 72, which makes both ends full half circles.
  c.outlined(rect({4, 4}, {252, 76}, 36), Paint::vertical(4, hexColor(top), 76, hexColor(bottom)), hexColor(ink), 4);
  c.fill(rect({20, 10}, {236, 26}, 8), withAlpha(kWhite, 0.2f));
}
void paintPlateCash(SpriteCanvas& c) { plate(c, 0x3e9a44, 0x1d4d22, 0x0c2410); }
void paintPlateGold(SpriteCanvas& c) { plate(c, 0xd8940c, 0x7a4a08, 0x3a2204); }

void coin(SpriteCanvas& c, Vec2 m, float r) {
  // The darker ellipse 5 units lower is the coin's edge; it goes first so that the face leaves
  // only its lower rim in view.
  c.fill(ellipse(m + Vec2(0, 5), {r, r * 0.45f}), hexColor(0x7a4a08));
  c.outlined(ellipse(m, {r, r * 0.45f}),
             Paint::vertical(m.y - r * 0.45f, hexColor(0xffe27a), m.y + r * 0.45f, hexColor(0xe09a12)),
             hexColor(0x6a4008), 3);
  c.fill(ellipse(m, {r * 0.6f, r * 0.25f}), hexColor(0xf0b020));
}
void paintCoinStack(SpriteCanvas& c) {
  // Coins are laid from the bottom up, each 11 units higher and over the last: this column runs
  // from y 110 to 66. The single coin at the end sits at x 66, midway between the columns at 44
  // and 88.
  for (int i = 0; i < 5; ++i) coin(c, {44, 110.0f - static_cast<float>(i) * 11}, 30);
  for (int i = 0; i < 3; ++i) coin(c, {88, 112.0f - static_cast<float>(i) * 11}, 30);
  coin(c, {66, 74 - 8}, 30);
}

void bar(SpriteCanvas& c, Vec2 o) {
  // The bar is a trapezoid in a box of 60 by 26 whose top left corner is o.
  c.outlined(polygon({o + Vec2(8, 0), o + Vec2(52, 0), o + Vec2(60, 26), o + Vec2(0, 26)}),
             Paint::vertical(o.y, hexColor(0xfff0a0), o.y + 26, hexColor(0xd08a10)), hexColor(0x5a3404), 3);
  c.fill(rect(o + Vec2(12, 4), o + Vec2(48, 9), 2), withAlpha(kWhite, 0.45f));
}
void paintGoldPile(SpriteCanvas& c) {
  bar(c, {6, 92});
  bar(c, {62, 92});
  // Centred over the lower pair, as 34 is halfway between 6 and 62, and painted after them to rest
  // on top.
  bar(c, {34, 64});
  bar(c, {34, 36 - 2});
}

// Day tiles: the one due today glows gold; claimed ones are dark.
void tile(SpriteCanvas& c, std::uint32_t top, std::uint32_t bottom, std::uint32_t edge) {
  c.fill(rect({2, 2}, {158, 238}, 16), hexColor(edge));
  // Inset by 4 on each side, so the edge colour beneath is left as a border of that width.
  c.fill(rect({6, 6}, {154, 234}, 13), Paint::vertical(6, hexColor(top), 234, hexColor(bottom)));
  c.fill(rect({10, 10}, {150, 60}, 10), withAlpha(kWhite, 0.08f));
}
void paintTileToday(SpriteCanvas& c) { tile(c, 0x3a5a2a, 0x16260f, 0xffc83a); }
void paintTileClaimed(SpriteCanvas& c) { tile(c, 0x1a1e1c, 0x0c0f0d, 0x3a403c); }
void paintTileWaiting(SpriteCanvas& c) { tile(c, 0x1e2a1e, 0x0e150e, 0x4a6a3a); }

}  // namespace

// The painters use fixed coordinates laid out for the sizes given here, so a changed size needs
// its painter changed too.
ROTLINE_SPRITES(reward_pictures) {
  auto add = [&](const char* name, int w, int h, void (*fn)(SpriteCanvas&)) { atlas.define({name, w, h, 0, fn}); };
  add("chest_silver", 160, 128, paintSilver);
  add("chest_silver_open", 160, 128, paintSilverOpen);
  add("chest_golden", 160, 128, paintGolden);
  add("chest_golden_open", 160, 128, paintGoldenOpen);
  add("chest_title_silver", 512, 88, paintTitleSilver);
  add("chest_title_golden", 512, 88, paintTitleGolden);
  add("starburst", 256, 256, paintStarBurst);
  add("amount_bg_cash", 256, 80, paintPlateCash);
  add("amount_bg_gold", 256, 80, paintPlateGold);
  add("coin_stack", 128, 128, paintCoinStack);
  add("gold_pile", 128, 128, paintGoldPile);
  add("day_tile_today", 160, 240, paintTileToday);
  add("day_tile_claimed", 160, 240, paintTileClaimed);
  add("day_tile", 160, 240, paintTileWaiting);
}

}  // namespace game
