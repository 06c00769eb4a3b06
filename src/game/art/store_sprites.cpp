// Side views of the Arsenal's weapons that the HUD set has no picture of (paired pistols, the
// riot shield, blades, bows, the chainsaw, the flamethrower, the pulser and the bottle), in
// the same steel-and-wood style, muzzle to the right.
#include "engine/render/sprite_atlas.h"
#include "game/art/gun_paints.h"

namespace game {
namespace {

using namespace engine::render;
using namespace engine::render::shape;
using engine::Color;
using engine::Vec2;

const Color kWhite{1, 1, 1, 1};
using namespace game::gun_paints;
const Color kInk = kGunInk;  // the outline of the weapon set
// Takes the colours as plain ints and casts them for hexColor. y0 and y1 are canvas heights and
// should span the shape being filled, or the gradient will not run its full length across it.
Paint paint(float y0, float y1, int top, int bottom) {
  return Paint::vertical(y0, hexColor(static_cast<unsigned>(top)), y1, hexColor(static_cast<unsigned>(bottom)));
}
void part(SpriteCanvas& c, const Shape& s, const Paint& p) { c.outlined(s, p, kInk, 3); }

// Draws one pistol moved by o. The translation moves only the shapes, while the gradients are
// given in canvas heights, so o.y is added to those by hand: with o.y at -18 the slide covers 12
// to 32 and its gradient has to as well.
void pistolAt(SpriteCanvas& c, Vec2 o) {
  part(c, translate(polygon({{96, 60}, {126, 60}, {118, 100}, {88, 100}}), o), darkSteel(o.y + 60, o.y + 100));
  part(c, translate(rect({86, 46}, {176, 62}, 3), o), darkSteel(o.y + 46, o.y + 62));
  part(c, translate(rect({80, 30}, {184, 50}, 4), o), steel(o.y + 30, o.y + 50));
  c.fill(translate(rect({84, 33}, {178, 37}, 2), o), withAlpha(kWhite, 0.35f));
}

void paintAkimbo(SpriteCanvas& c) {
  // The left pistol's slide lands on x 24 to 128 and the right one's on 120 to 224; the second is
  // painted over the first where they meet.
  pistolAt(c, {-56, -18});
  pistolAt(c, {40, 6});
}

void paintShield(SpriteCanvas& c) {
  // The plate is the base; the visor, edge light and ribs are plain fills laid over it and add no
  // outlines.
  part(c, rect({70, 8}, {186, 104}, 14), paint(8, 104, 0x3a4250, 0x171b22));
  c.fill(rect({90, 22}, {166, 44}, 4), withAlpha(hexColor(0x9fd3ff), 0.55f));  // visor
  c.fill(rect({78, 14}, {84, 98}, 3), withAlpha(kWhite, 0.18f));
  for (float y : {60.0f, 74.0f, 88.0f}) c.fill(rect({92, y}, {164, y + 4}, 2), withAlpha(kInk, 0.5f));
}

void paintBat(SpriteCanvas& c) {
  // The gradient runs from 42 to 70, the highest and lowest points of the outline. The knob
  // follows and covers the thin end.
  part(c, polygon({{20, 60}, {28, 52}, {110, 50}, {236, 42}, {244, 56}, {236, 70}, {110, 62}, {28, 62}}), wood(42, 70));
  part(c, rect({12, 48}, {24, 66}, 4), darkSteel(48, 66));  // knob
  // Four strips 4 wide at steps of 9, so the first two cover 36 to 40 and 45 to 49.
  for (int i = 0; i < 4; ++i)
    c.fill(rect({36.0f + static_cast<float>(i) * 9, 52}, {40.0f + static_cast<float>(i) * 9, 62}),
           withAlpha(kInk, 0.6f));
}

void paintBow(SpriteCanvas& c) {
  // The string goes first so that the limbs cover its ends. Its x of 96 comes from the arc: 70 +
  // 60 * cos(1.12) is about 96, where the limbs end.
  c.fill(segment({96, 8}, {96, 104}, 2), hexColor(0xd8d8d0));  // string
  part(c, arc({70, 56}, 60, -1.12f, 1.12f, 10, 24), wood(0, 112));
  part(c, rect({122, 46}, {136, 66}, 4), darkSteel(46, 66));    // grip
  c.fill(segment({90, 56}, {236, 56}, 3), hexColor(0x8a6a3a));  // arrow
  // Painted over the shaft, whose end at 236 disappears under the head.
  part(c, arrowHead({246, 56}, {1, 0}, 14), steel(46, 66));
}

void paintCrossbow(SpriteCanvas& c) {
  part(c, polygon({{14, 52}, {90, 48}, {96, 64}, {24, 76}}), wood(48, 76));  // stock
  part(c, rect({84, 48}, {206, 62}, 3), darkSteel(48, 62));                  // rail
  part(c, arc({160, 56}, 44, -1.2f, 1.2f, 8, 20), steel(10, 102));           // limbs
  // Both halves of the string start at the tips of the limbs: 160 + 44 * cos(1.2) is about 176,
  // and 56 plus or minus 44 * sin(1.2) gives about 15 and 97. They meet at x 140, behind the
  // limbs, so the bow looks drawn. Changing the arc means working these points out again.
  c.fill(segment({176, 15}, {140, 56}, 2), hexColor(0xd8d8d0));
  c.fill(segment({176, 97}, {140, 56}, 2), hexColor(0xd8d8d0));
  part(c, polygon({{110, 62}, {128, 62}, {122, 92}, {104, 92}}), darkSteel(62, 92));  // grip
}

void paintChainsaw(SpriteCanvas& c) {
  // The bar begins at x 112 and the body, painted later, reaches 124, which hides the joint.
  part(c, rect({112, 40}, {244, 72}, 16), darkSteel(40, 72));                  // bar
  c.fill(rect({120, 50}, {236, 62}, 6), withAlpha(hexColor(0xc8ccd0), 0.5f));  // chain
  part(c, rect({24, 26}, {124, 86}, 10), paint(26, 86, 0xe8862a, 0x9a4a10));   // body
  part(c, ring({44, 36}, 18, 7), darkSteel(18, 54));                           // handle
  c.fill(rect({40, 50}, {106, 56}, 2), withAlpha(kInk, 0.5f));
}

void paintFlamethrower(SpriteCanvas& c) {
  part(c, rect({18, 30}, {66, 92}, 20), paint(30, 92, 0xc23a2a, 0x6a140c));  // tank
  // The pipe runs 6 units into both the tank and the nozzle, so no gap opens between the outlined
  // parts.
  part(c, rect({60, 44}, {206, 58}, 3), steel(44, 58));                      // pipe
  part(c, rect({200, 40}, {224, 62}, 4), darkSteel(40, 62));                 // nozzle
  part(c, polygon({{120, 58}, {138, 58}, {132, 94}, {114, 94}}), darkSteel(58, 94));
  // The flame has no outline, unlike the metal. It begins at 238 - 14 = 224, the nozzle's right
  // edge, and the smaller bright core goes on top.
  c.fill(ellipse({238, 51}, {14, 9}), hexColor(0xffa030));
  c.fill(ellipse({240, 51}, {8, 5}), hexColor(0xfff0a0));
}

void paintPulser(SpriteCanvas& c) {
  part(c, polygon({{20, 44}, {70, 40}, {70, 62}, {30, 72}}), darkSteel(40, 72));
  part(c, rect({64, 30}, {196, 66}, 12), paint(30, 66, 0x48606c, 0x1a2630));
  // Coils 12 wide at steps of 26, from x 90 to 180, which keeps them inside the body's 64 to 196.
  for (float x : {90.0f, 116.0f, 142.0f, 168.0f})
    c.fill(rect({x, 38}, {x + 12, 58}, 4), withAlpha(hexColor(0x7df9ff), 0.8f));  // coils
  part(c, rect({194, 40}, {232, 56}, 4), steel(40, 56));
  // Reaches back to x 231, just inside the barrel's end at 232, so the glow touches the muzzle.
  c.fill(circle({240, 48}, 9), withAlpha(hexColor(0x7df9ff), 0.85f));
  part(c, polygon({{104, 66}, {122, 66}, {116, 98}, {98, 98}}), darkSteel(66, 98));
}

void paintMolotov(SpriteCanvas& c) {
  // The bottle is symmetric about x 128, so a point moved on one side needs its partner moved too:
  // 92 pairs with 164 and 120 with 136.
  part(c, polygon({{96, 48}, {120, 40}, {120, 24}, {136, 24}, {136, 40}, {160, 48}, {164, 104}, {92, 104}}),
       paint(24, 104, 0x5a8a3a, 0x1e3a12));
  c.fill(rect({100, 64}, {156, 86}, 3), hexColor(0xe8dcc0));                                        // label
  part(c, polygon({{122, 24}, {126, 6}, {134, 12}, {134, 24}}), paint(6, 24, 0xf0e0c0, 0xb09870));  // rag
  // The flame comes last, over the tip of the rag.
  c.fill(ellipse({132, 8}, {9, 8}), hexColor(0xffa030));
  c.fill(ellipse({132, 9}, {4, 4}), hexColor(0xfff0a0));
}

}  // namespace

// Every entry shares one frame of 256 by 112, the same as the set in weapon_sprites.cpp, so
// pictures of both sets can stand in the same slot.
ROTLINE_SPRITES(store_weapons) {
  auto add = [&](const char* name, void (*fn)(SpriteCanvas&)) { atlas.define({name, 256, 112, 0, fn}); };
  add("weapon_akimbo", paintAkimbo);
  add("weapon_shield", paintShield);
  add("weapon_bat", paintBat);
  add("weapon_bow", paintBow);
  add("weapon_crossbow", paintCrossbow);
  add("weapon_chainsaw", paintChainsaw);
  add("weapon_flamethrower", paintFlamethrower);
  add("weapon_pulser", paintPulser);
  add("weapon_molotov", paintMolotov);
}

}  // namespace game
