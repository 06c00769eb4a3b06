// The eight profile pictures a player picks from (profile_0..profile_7): a face on a
// coloured disc, each with its own skin, hair style and shirt.
#include <cstdint>

#include "engine/render/sprite_atlas.h"

namespace game {
namespace {

using namespace engine::render;
using namespace engine::render::shape;
using engine::Color;
using engine::Vec2;

constexpr float kPi = 3.14159265f;

// The colours are packed numbers that paintFace unpacks with hexColor. The hair colour also serves
// for the cap, helmet and beard.
struct Face {
  std::uint32_t background, skin, hair, shirt;
  int hairStyle;  // 0 short, 1 long, 2 cap, 3 helmet, 4 bald with beard, 5 mohawk
  bool glasses;
};

// Paints from back to front, so the order of the steps decides what covers what: disc, shirt,
// neck, long hair, head, then hair or headgear, and the features last.
void paintFace(SpriteCanvas& c, const Face& f) {
  const Color ink = hexColor(0x1a1410);
  // Darker ends are built channel by channel so that alpha stays 1; the shading changes the colour
  // only.
  c.fill(circle({64, 64}, 63), Paint::vertical(0, hexColor(f.background), 128,
                                               Color{hexColor(f.background).r * 0.6f, hexColor(f.background).g * 0.6f,
                                                     hexColor(f.background).b * 0.6f, 1}));
  // The ellipse runs down to y 164, so it is cut to the background disc to keep the shoulders
  // inside the round picture.
  Shape body = intersect(ellipse({64, 128}, {46, 36}), circle({64, 64}, 63));
  c.outlined(
      body,
      Paint::vertical(92, hexColor(f.shirt), 128,
                      Color{hexColor(f.shirt).r * 0.7f, hexColor(f.shirt).g * 0.7f, hexColor(f.shirt).b * 0.7f, 1}),
      ink, 3);
  // Bridges the gap between the chin at y 90 and the shoulders at y 92; the head painted later
  // hides its top.
  c.fill(rect({54, 80}, {74, 98}, 4), hexColor(f.skin));
  // Long hair has to go on before the head so it falls behind the face; its front part comes from
  // the case shared with short hair.
  if (f.hairStyle == 1) c.fill(rect({32, 34}, {96, 96}, 20), hexColor(f.hair));
  c.outlined(
      ellipse({64, 58}, {28, 32}),
      Paint::vertical(26, hexColor(f.skin), 90,
                      Color{hexColor(f.skin).r * 0.85f, hexColor(f.skin).g * 0.85f, hexColor(f.skin).b * 0.85f, 1}),
      ink, 3);
  switch (f.hairStyle) {
    case 0:
    case 1:
      c.fill(intersect(ellipse({64, 46}, {31, 24}), rect({0, 0}, {128, 44})), hexColor(f.hair));
      break;
    case 2:
      c.outlined(intersect(ellipse({64, 44}, {32, 24}), rect({0, 0}, {128, 42})), hexColor(f.hair), ink, 2);
      // The peak reaches x 104, past the cap on one side only, so the cap looks turned.
      c.fill(rect({60, 36}, {104, 44}, 4), hexColor(f.hair));
      break;
    case 3:
      c.outlined(
          intersect(ellipse({64, 48}, {35, 30}), rect({0, 0}, {128, 46})),
          Paint::vertical(18, hexColor(f.hair), 46,
                          Color{hexColor(f.hair).r * 0.6f, hexColor(f.hair).g * 0.6f, hexColor(f.hair).b * 0.6f, 1}),
          ink, 2);
      c.fill(rect({28, 42}, {100, 48}, 3),
             Color{hexColor(f.hair).r * 0.5f, hexColor(f.hair).g * 0.5f, hexColor(f.hair).b * 0.5f, 1});
      break;
    case 4:
      // Just the part below y 70 is kept. The mouth is painted later and so stays visible on the
      // beard.
      c.fill(intersect(ellipse({64, 70}, {28, 22}), rect({0, 70}, {128, 128})), hexColor(f.hair));
      break;
    case 5:
      c.fill(rect({56, 18}, {72, 40}, 4), hexColor(f.hair));
      break;
    default:
      break;
  }
  c.fill(ellipse({53, 60}, {4, 5}), ink);
  c.fill(ellipse({75, 60}, {4, 5}), ink);
  // Half a radian is trimmed from each end of a half turn, which keeps the smile short.
  c.fill(arc({64, 66}, 12, 0.5f, kPi - 0.5f, 3, 8), ink);
  if (f.glasses) {
    c.fill(ring({53, 60}, 9, 3), ink);
    c.fill(ring({75, 60}, 9, 3), ink);
    // The lenses' inner edges are at 53 + 9 = 62 and 75 - 9 = 66, which the bridge joins.
    c.fill(segment({62, 60}, {66, 60}, 3), ink);
  }
}

// The position in this table is the number in the sprite's name, so reordering rows changes which
// face a profile name shows.
const Face kFaces[] = {
    {0x3a7bd5, 0xf2c8a0, 0x3a2416, 0xd04a3a, 0, false}, {0xe0903a, 0xc08a60, 0x1a1a1a, 0x2f6f3a, 2, false},
    {0x8a4ad0, 0xf6d2b8, 0xe0b050, 0x2a4a8a, 1, false}, {0x2aa08a, 0x8a5a3a, 0x141414, 0xe0b040, 4, false},
    {0xd04a6a, 0xf0c0a0, 0x7a3a1a, 0x303540, 5, false}, {0x4a5a6a, 0xe8b890, 0x4a5a3a, 0x6a7a4a, 3, false},
    {0x3aa0d0, 0xf4d0b0, 0x5a3a20, 0xf0f0f0, 0, true},  {0xa0a03a, 0x6a4228, 0x2a1a10, 0xd06a2a, 1, true},
};

}  // namespace

ROTLINE_SPRITES(game_profiles) {
  static const char* const kNames[] = {"profile_0", "profile_1", "profile_2", "profile_3",
                                       "profile_4", "profile_5", "profile_6", "profile_7"};
  // The count must agree with both kNames and kFaces.
  for (int i = 0; i < 8; ++i) {
    // The painter captures its own copy of the row, so it does not depend on this loop variable
    // outliving the pass.
    const Face face = kFaces[i];
    atlas.define({kNames[i], 128, 128, 0, [face](SpriteCanvas& c) { paintFace(c, face); }});
  }
}

}  // namespace game
