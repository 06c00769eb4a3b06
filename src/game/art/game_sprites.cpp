// The game's own pictures for menus, rewards and the HUD: money, chests, stars and medals,
// health, armour, zombies and ammunition. Pictures with their own colours carry a dark
// outline so they read on any background at phone size; the skull is white, to be tinted.
#include "engine/render/sprite_atlas.h"

namespace game {
namespace {

using namespace engine::render;
using namespace engine::render::shape;
using engine::Color;
using engine::Vec2;

const Color kWhite{1, 1, 1, 1};

// ---- currency and rewards ----

void paintCoin(SpriteCanvas& c) {
  const Vec2 m(64, 64);
  // Drawn first and 4 lower, so only a rim shows under the face: its bottom is at y 126, the
  // face's at 120.
  c.fill(circle(m + Vec2(0, 4), 58), hexColor(0x7a4a08));  // edge, seen from slightly above
  c.outlined(circle(m, 56), Paint::vertical(8, hexColor(0xffe27a), 120, hexColor(0xe09a12)), hexColor(0x8a5a0a), 4);
  c.fill(ring(m, 42, 5), hexColor(0xc07c0c, 0.85f));
  c.fill(circle(m, 38), Paint::vertical(26, hexColor(0xffd34a), 102, hexColor(0xf0a818)));
  // The dark star sits 2 lower than the light one painted over it and is left showing as a shadow.
  c.fill(star(m + Vec2(0, 2), 27, 11), hexColor(0xb06a08));
  c.fill(star(m, 27, 11), hexColor(0xfff0b0));
  // A crescent on the upper left: one disc minus another shifted down and right. The first disc
  // reaches about 59.6 from the coin's centre, past the face's radius of 56, so the intersection
  // with radius 50 keeps the shine on the coin.
  c.fill(intersect(circle(m, 50), subtract(circle(m + Vec2(-10, -12), 44), circle(m + Vec2(2, 0), 46))),
         withAlpha(kWhite, 0.45f));
}

void paintGold(SpriteCanvas& c) {
  // Draws one bar 64 wide with its corner offset by o. Gradient ends are canvas positions, not
  // positions within the shape, so o.y has to be added to them or the bars would be shaded
  // differently.
  auto bar = [&](Vec2 o) {
    // front face, top face
    c.outlined(polygon({o + Vec2(0, 22), o + Vec2(64, 22), o + Vec2(56, 44), o + Vec2(8, 44)}),
               Paint::vertical(o.y + 22, hexColor(0xf6b81e), o.y + 44, hexColor(0xc07808)), hexColor(0x6e4204), 3);
    // Shares the front face's top edge at y 22 and narrows from 64 to 40 towards the back, which
    // gives the depth.
    c.fill(polygon({o + Vec2(0, 22), o + Vec2(64, 22), o + Vec2(52, 4), o + Vec2(12, 4)}),
           Paint::vertical(o.y + 4, hexColor(0xfff2a0), o.y + 22, hexColor(0xffcc40)));
    c.fill(segment(o + Vec2(14, 8), o + Vec2(40, 8), 3), withAlpha(kWhite, 0.7f));
  };
  bar({4, 62});
  bar({60, 62});
  // Has to come last: its front face ends at y 74 while the lower bars' top faces begin at y 66,
  // so it overlaps them and appears to rest on top.
  bar({32, 30});
}

void paintCash(SpriteCanvas& c) {
  for (int i = 0; i < 3; ++i) {
    // Each note sits 6 right of and 16 above the one before and is painted over it: (14, 70), (20,
    // 54), (26, 38). The last one ends at x 122, still inside the canvas.
    const Vec2 o(14.0f + static_cast<float>(i) * 6, 70.0f - static_cast<float>(i) * 16);
    c.outlined(rect(o, o + Vec2(96, 46), 5), Paint::vertical(o.y, hexColor(0x8fe08a), o.y + 46, hexColor(0x3e9a44)),
               hexColor(0x1d4d22), 3);
    c.fill(ring(o + Vec2(48, 23), 12, 4), hexColor(0x2a6e30));
    c.fill(rect(o + Vec2(6, 6), o + Vec2(90, 40), 3), withAlpha(hexColor(0x1d4d22), 0.0f));
  }
  // Painted after the loop so that a single band crosses the whole stack.
  c.fill(rect({30, 20}, {48, 112}, 3), hexColor(0xf4e6b0));  // paper band
}

// Shared by both chest pictures so the body matches when one replaces the other. It is laid out
// for a canvas 160 wide, centred on x 80, and the parts are painted from back to front.
void chestBody(SpriteCanvas& c, bool open) {
  const Color wood0 = hexColor(0xb8743a), wood1 = hexColor(0x7a4420), band = hexColor(0xf0c040),
              ink = hexColor(0x3a2010);
  // body
  c.outlined(rect({18, 62}, {142, 120}, 6), Paint::vertical(62, wood0, 120, wood1), ink, 4);
  for (float y : {78.0f, 98.0f}) c.fill(rect({22, y}, {138, y + 2}), withAlpha(ink, 0.35f));
  // The same x positions are used for the bands on the closed lid, so body and lid bands line up.
  // They mirror around x 80: 30 to 40 and 122 to 132.
  for (float x : {30.0f, 122.0f})
    c.fill(rect({x, 62}, {x + 10, 120}), Paint::vertical(62, band, 120, hexColor(0xb07a10)));
  if (!open) {
    // lid: a rounded top
    c.outlined(unite(rect({18, 36}, {142, 64}, 4), ellipse({80, 40}, {62, 18})),
               Paint::vertical(20, hexColor(0xd08a48), 64, wood0), ink, 4);
    // Cutting the strip with the lid's own silhouette makes the band follow the curve. The rect
    // and ellipse here must change together with those of the lid above, or the bands will stick
    // out or fall short.
    for (float x : {30.0f, 122.0f})
      c.fill(intersect(rect({x, 18}, {x + 10, 64}), unite(rect({18, 36}, {142, 64}), ellipse({80, 40}, {62, 18}))),
             Paint::vertical(20, band, 64, hexColor(0xc08a18)));
    // Spans y 52 to 80, across the seam where the lid meets the body, so it goes on after both.
    c.outlined(rect({68, 52}, {92, 80}, 4), Paint::vertical(52, hexColor(0xffe070), 80, hexColor(0xc89010)), ink, 3);
    c.fill(unite(circle({80, 62}, 4), rect({78, 62}, {82, 72})), ink);
  } else {
    // The gradient fades to zero alpha at the same radius as the circle, so the glow has no hard
    // edge. It is painted before the lid and coins, which stay crisp in front of it.
    c.fill(circle({80, 56}, 60), Paint::radial({80, 56}, 60, hexColor(0xfff6b0, 0.9f), hexColor(0xfff6b0, 0)));
    // open lid leaning back
    c.outlined(polygon({{24, 40}, {136, 40}, {128, 6}, {32, 6}}),
               Paint::vertical(6, hexColor(0x8a5228), 40, hexColor(0x6a3a1a)), ink, 4);
    c.fill(rect({18, 56}, {142, 66}, 3), hexColor(0x2a160a));  // inside rim
    for (int i = 0; i < 6; ++i) {
      // Odd coins are raised by 6 to make an uneven heap: (44, 56), (58, 50), (72, 56) and so on
      // to (114, 50). A step of 14 is less than the 18 diameter, so neighbours overlap.
      const Vec2 p(44.0f + static_cast<float>(i) * 14, 56.0f - static_cast<float>(i % 2) * 6);
      c.outlined(circle(p, 9), Paint::vertical(p.y - 9, hexColor(0xfff0a0), p.y + 9, hexColor(0xe0a020)),
                 hexColor(0x8a5a0a), 2);
    }
    c.outlined(rect({68, 64}, {92, 86}, 4), Paint::vertical(64, hexColor(0xffe070), 86, hexColor(0xc89010)), ink, 3);
  }
}
// The table at the end takes plain functions with only a canvas parameter, so each chest state
// needs its own wrapper to fix the flag.
void paintChest(SpriteCanvas& c) { chestBody(c, false); }
void paintChestOpen(SpriteCanvas& c) { chestBody(c, true); }

void paintGift(SpriteCanvas& c) {
  const Color ink = hexColor(0x4a1020);
  c.outlined(rect({18, 52}, {110, 116}, 6), Paint::vertical(52, hexColor(0xf05a6a), 116, hexColor(0xb8283c)), ink, 4);
  // The lid is wider than the box and overlaps its top from y 52 to 58, so it must follow the box.
  c.outlined(rect({12, 38}, {116, 58}, 5), Paint::vertical(38, hexColor(0xff7a88), 58, hexColor(0xd03c50)), ink, 4);
  // One strip runs from the lid's top to the box's bottom, so it is painted once both are in
  // place.
  c.fill(rect({56, 38}, {72, 116}), Paint::vertical(38, hexColor(0xffe27a), 116, hexColor(0xe0a020)));
  c.outlined(ellipse({46, 28}, {18, 11}), hexColor(0xffd34a), ink, 3);
  c.outlined(ellipse({82, 28}, {18, 11}), hexColor(0xffd34a), ink, 3);
  // The two loops meet at x 64, and the knot is painted last to cover the join.
  c.outlined(circle({64, 34}, 8), hexColor(0xffe890), ink, 3);
}

void paintTrophy(SpriteCanvas& c) {
  const Color ink = hexColor(0x6a4200);
  // The cup and stem share this one gradient, so the shading carries on from one to the other.
  const Paint gold = Paint::vertical(10, hexColor(0xffe890), 110, hexColor(0xd8940c));
  // The handles are plain fills with no outline of their own: a thick ink ring under a thinner
  // gold one leaves the dark border. The cup is painted afterwards and hides their inner sides.
  c.fill(ring({28, 42}, 16, 8), ink);
  c.fill(ring({100, 42}, 16, 8), ink);
  c.fill(ring({28, 42}, 16, 4), hexColor(0xf0b020));
  c.fill(ring({100, 42}, 16, 4), hexColor(0xf0b020));
  c.outlined(unite(intersect(circle({64, 28}, 46), rect({18, 14}, {110, 74})), rect({28, 14}, {100, 30})), gold, ink,
             4);
  c.outlined(rect({56, 72}, {72, 94}), gold, ink, 3);
  c.outlined(rect({36, 92}, {92, 116}, 4), Paint::vertical(92, hexColor(0x8a5a2a), 116, hexColor(0x5a3416)), ink, 3);
  c.fill(star({64, 40}, 16, 7), withAlpha(kWhite, 0.8f));
}

void paintStar(SpriteCanvas& c) {
  c.outlined(star({64, 68}, 58, 25), Paint::vertical(10, hexColor(0xfff0a0), 120, hexColor(0xf0a010)),
             hexColor(0x8a5a0a), 4);
  c.fill(star({58, 58}, 20, 9), withAlpha(kWhite, 0.35f));
}

// Uses the same centre and radii as paintStar, so a star can switch between earned and empty
// without shifting; change both together.
void paintStarEmpty(SpriteCanvas& c) { c.outlined(star({64, 68}, 58, 25), hexColor(0x505560), hexColor(0x23262c), 4); }

void paintMedal(SpriteCanvas& c) {
  // Both ribbons cross down to the same lower edge, x 54 to 74 at y 60. The disc starts at y 48
  // and is painted later, so it hides those ends.
  c.fill(polygon({{40, 4}, {60, 4}, {74, 60}, {54, 60}}), hexColor(0x2f6fd0));
  c.fill(polygon({{88, 4}, {68, 4}, {54, 60}, {74, 60}}), hexColor(0xd0342f));
  c.outlined(circle({64, 84}, 36), Paint::vertical(48, hexColor(0xffe890), 120, hexColor(0xd8940c)), hexColor(0x6a4200),
             4);
  c.fill(star({64, 84}, 22, 10), hexColor(0xfff4c0));
}

void paintRank(SpriteCanvas& c) {
  const Color ink = hexColor(0x1f2a40);
  c.outlined(polygon({{48, 4}, {90, 20}, {90, 60}, {48, 92}, {6, 60}, {6, 20}}),
             Paint::vertical(4, hexColor(0x5a8ae8), 92, hexColor(0x2a4aa0)), ink, 4);
  for (int i = 0; i < 3; ++i) {
    // Chevrons start at y 30, 46 and 62. Each is 8 thick, so a step of 16 leaves a gap of 8, and
    // the lowest tip, at 62 + 20 = 82, stays above the badge's point at 92.
    const float y = 30.0f + static_cast<float>(i) * 16;
    c.fill(polygon({{22, y}, {48, y + 12}, {74, y}, {74, y + 8}, {48, y + 20}, {22, y + 8}}), hexColor(0xffd34a));
  }
}

// ---- HUD pictures ----

void paintHeart(SpriteCanvas& c) {
  // The triangle starts where the circles are cut by y 56: 12 below a centre with radius 26 the
  // half width is about 23, so the left edge is at 44 - 23 = 21. Moving one without the other
  // leaves a notch in the side.
  Shape heart = unite(unite(circle({44, 44}, 26), circle({84, 44}, 26)), polygon({{21, 56}, {107, 56}, {64, 108}}));
  c.outlined(heart, Paint::vertical(18, hexColor(0xff6a6a), 108, hexColor(0xc01c28)), hexColor(0x5a0a10), 4);
  c.fill(ellipse({40, 38}, {10, 7}), withAlpha(kWhite, 0.6f));
}

void paintShield(SpriteCanvas& c) {
  Shape s = polygon({{64, 8}, {112, 24}, {108, 66}, {64, 120}, {20, 66}, {16, 24}});
  c.outlined(s, Paint::vertical(8, hexColor(0x7ab8ff), 120, hexColor(0x2460c8)), hexColor(0x102a5a), 4);
  // Only the right half is lightened, from the centre line outwards, so the shield looks folded
  // along its middle.
  c.fill(polygon({{64, 20}, {100, 32}, {97, 64}, {64, 104}}), withAlpha(kWhite, 0.2f));
}

void paintMedkit(SpriteCanvas& c) {
  c.outlined(rect({10, 30}, {118, 112}, 12), Paint::vertical(30, kWhite, 112, hexColor(0xd8d8d8)), hexColor(0x3a3a3a),
             4);
  // The cut-out reaches the handle's lower edge at y 34, which leaves an arch open at the bottom,
  // standing on the case.
  c.fill(subtract(rect({44, 14}, {84, 34}, 6), rect({52, 20}, {76, 34})), hexColor(0x5a5a5a));
  c.fill(unite(rect({54, 46}, {74, 98}, 3), rect({38, 62}, {90, 82}, 3)), hexColor(0xe02a2a));
}

void paintSkull(SpriteCanvas& c) {
  // Eyes, nose and tooth gaps are cut out of the head instead of being painted dark, so the
  // picture stays pure white and a tint colours it evenly while the background shows through the
  // holes.
  Shape head = unite(circle({64, 54}, 42), rect({40, 70}, {88, 112}, 10));
  Shape holes =
      unite(unite(ellipse({46, 58}, {12, 14}), ellipse({82, 58}, {12, 14})), polygon({{64, 74}, {72, 88}, {56, 88}}));
  Shape teeth = unite(rect({52, 100}, {56, 112}), rect({72, 100}, {76, 112}));
  // The three shapes are moved from here, so they must not be used after this line.
  c.fill(subtract(subtract(std::move(head), std::move(holes)), std::move(teeth)), kWhite);
}

void paintZombie(SpriteCanvas& c) {
  const Color ink = hexColor(0x1a2a14);
  c.outlined(rect({22, 18}, {106, 114}, 18), Paint::vertical(18, hexColor(0x9ccc7a), 114, hexColor(0x5e8a46)), ink, 4);
  c.fill(rect({22, 18}, {106, 40}, 14), hexColor(0x3a2a1a));  // hair
  c.fill(ellipse({46, 60}, {13, 10}), hexColor(0xfff4c0));
  c.fill(ellipse({82, 62}, {11, 9}), hexColor(0xfff4c0));
  c.fill(circle({48, 62}, 5), hexColor(0xc01c1c));
  c.fill(circle({80, 63}, 4), hexColor(0xc01c1c));
  c.fill(rect({40, 86}, {90, 100}, 4), hexColor(0x2a1010));
  // Teeth hang from the mouth's upper edge, 6 wide every 11: the first spans x 46 to 52 and the
  // last 79 to 85, inside the mouth's 40 to 90.
  for (int i = 0; i < 4; ++i)
    c.fill(rect({46.0f + static_cast<float>(i) * 11, 86}, {52.0f + static_cast<float>(i) * 11, 93}),
           hexColor(0xf0e8c0));
  c.fill(segment({28, 76}, {40, 70}, 3), withAlpha(hexColor(0x7a1010), 0.8f));
}

void paintHeadshot(SpriteCanvas& c) {
  // The skull goes first so the red sight lies over it. Each of the three marks crosses the ring:
  // the ring passes x 10 on the left, where the mark runs from 0 to 18.
  paintSkull(c);
  c.fill(ring({64, 60}, 54, 6), hexColor(0xff3030));
  c.fill(segment({64, 0}, {64, 20}, 6), hexColor(0xff3030));
  c.fill(segment({0, 60}, {18, 60}, 6), hexColor(0xff3030));
  c.fill(segment({110, 60}, {128, 60}, 6), hexColor(0xff3030));
}

void paintBullet(SpriteCanvas& c) {
  // The rect keeps the upper half of the ellipse, a tip from y 4 to 34. Its full width of 20 falls
  // at y 34, exactly where the case of the same width begins.
  c.outlined(intersect(ellipse({16, 34}, {10, 30}), rect({0, 0}, {32, 34})),
             Paint::vertical(4, hexColor(0xffd08a), 34, hexColor(0xb8742a)), hexColor(0x4a2a0a), 2);
  c.outlined(rect({6, 34}, {26, 88}, 2), Paint::vertical(34, hexColor(0xffe27a), 88, hexColor(0xc08a18)),
             hexColor(0x4a2a0a), 2);
}

void paintGrenade(SpriteCanvas& c) {
  const Color ink = hexColor(0x1a2410);
  c.outlined(ellipse({60, 76}, {34, 40}), Paint::vertical(36, hexColor(0x7a9a4a), 116, hexColor(0x3a5a22)), ink, 4);
  // The grooves are not clipped to the body, so their ends are chosen to fit: at y 62 the ellipse
  // spans about x 28.1 to 91.9.
  for (float y : {62.0f, 82.0f}) c.fill(rect({28, y}, {92, y + 3}), withAlpha(ink, 0.5f));
  c.fill(rect({58, 36}, {61, 116}), withAlpha(ink, 0.4f));
  c.outlined(rect({46, 22}, {74, 40}, 3), Paint::vertical(22, hexColor(0xb8b8b8), 40, hexColor(0x6a6a6a)), ink, 3);
  c.outlined(polygon({{70, 24}, {104, 34}, {100, 80}, {92, 80}, {94, 40}, {70, 32}}), hexColor(0x9a9a9a), ink, 2);
  c.fill(ring({40, 20}, 11, 4), hexColor(0xd0d0d0));
}

}  // namespace

// Ties each sprite name to its size and painter. Painters use fixed coordinates, so the size has
// to suit the drawing: chests need 160 across, the rank badge is laid out in 96 by 96 and the
// bullet in 32 by 96.
ROTLINE_SPRITES(game_pictures) {
  auto add = [&](const char* name, int w, int h, void (*fn)(SpriteCanvas&)) { atlas.define({name, w, h, 0, fn}); };
  add("coin", 128, 128, paintCoin);
  add("gold", 128, 128, paintGold);
  add("cash", 128, 128, paintCash);
  add("chest", 160, 128, paintChest);
  add("chest_open", 160, 128, paintChestOpen);
  add("gift", 128, 128, paintGift);
  add("trophy", 128, 128, paintTrophy);
  add("star", 128, 128, paintStar);
  add("star_empty", 128, 128, paintStarEmpty);
  add("medal", 128, 128, paintMedal);
  add("rank", 96, 96, paintRank);

  add("icon_skull", 128, 128, paintSkull);
  add("heart", 128, 128, paintHeart);
  add("shield", 128, 128, paintShield);
  add("medkit", 128, 128, paintMedkit);
  add("zombie", 128, 128, paintZombie);
  add("headshot", 128, 128, paintHeadshot);
  add("bullet", 32, 96, paintBullet);
  add("grenade", 128, 128, paintGrenade);
}

}  // namespace game
