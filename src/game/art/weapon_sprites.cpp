// Side views of the game's weapons for the shop and the HUD, muzzle to the right, in steel
// and wood with a dark outline.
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

void paintPistol(SpriteCanvas& c) {
  // The parts go from back to front: grip and guard first, then the frame over their upper ends,
  // then the slide over the frame's top edge.
  gunPart(c, polygon({{96, 60}, {126, 60}, {118, 100}, {88, 100}}), darkSteel(60, 100));                  // grip
  // Cutting the smaller rectangle out leaves a loop with a real hole, through which the background
  // shows. Its top edge is hidden by the frame, which reaches down to 62.
  gunPart(c, subtract(rect({112, 56}, {142, 80}, 8), rect({118, 60}, {136, 74}, 5)), darkSteel(56, 80));  // guard
  gunPart(c, rect({86, 46}, {176, 62}, 3), darkSteel(46, 62));                                            // frame
  gunPart(c, rect({80, 30}, {184, 50}, 4), steel(30, 50));                                                // slide
  c.fill(rect({84, 33}, {178, 37}, 2), withAlpha(kWhite, 0.35f));
  // Four grooves 2 wide at steps of 5, the first at 90 to 92 and the last at 105 to 107, all
  // within the slide.
  for (int i = 0; i < 4; ++i)
    c.fill(rect({90.0f + static_cast<float>(i) * 5, 36}, {92.0f + static_cast<float>(i) * 5, 48}), kGunInk);
}

void paintRevolver(SpriteCanvas& c) {
  gunPart(c, polygon({{78, 54}, {104, 56}, {100, 100}, {70, 96}}), wood(54, 100));
  gunPart(c, subtract(rect({100, 54}, {128, 78}, 8), rect({106, 58}, {122, 72}, 5)), darkSteel(54, 78));
  gunPart(c, rect({84, 34}, {126, 58}, 5), darkSteel(34, 58));  // frame
  // Painted over the frame and 8 units longer to the right, so the cylinder bulges out in front.
  gunPart(c, rect({100, 30}, {134, 58}, 7), steel(30, 58));     // cylinder
  // Flutes 3 wide; the last ends at 131, inside the cylinder's right edge at 134.
  for (float x : {108.0f, 118.0f, 128.0f}) c.fill(rect({x, 34}, {x + 3, 54}), withAlpha(kGunInk, 0.6f));
  // Starts 2 units inside the cylinder so that the two outlines join.
  gunPart(c, rect({132, 34}, {208, 46}, 3), steel(34, 46));                          // barrel
  // The sight's foot goes 2 units into the barrel, whose top is at 34, so it does not float.
  gunPart(c, rect({198, 28}, {204, 36}, 1), darkSteel(28, 36));                      // front sight
  gunPart(c, polygon({{80, 34}, {88, 22}, {96, 24}, {92, 36}}), darkSteel(22, 36));  // hammer
}

void paintSmg(SpriteCanvas& c) {
  // Stock, magazine and grip are painted before the receiver, which covers their ends: the
  // magazine and grip start at 58, and the receiver reaches 60.
  gunPart(c, polygon({{18, 40}, {60, 42}, {60, 50}, {26, 50}, {22, 70}, {14, 70}}), darkSteel(40, 70));  // stock
  gunPart(c, polygon({{120, 58}, {138, 58}, {142, 104}, {124, 104}}), darkSteel(58, 104));               // magazine
  gunPart(c, polygon({{80, 58}, {98, 58}, {92, 90}, {74, 90}}), darkSteel(58, 90));                      // grip
  gunPart(c, rect({56, 34}, {196, 60}, 4), steel(34, 60));                                               // receiver
  gunPart(c, rect({194, 42}, {236, 52}, 2), darkSteel(42, 52));                                          // barrel
  gunPart(c, rect({150, 60}, {186, 68}, 2), darkSteel(60, 68));
  c.fill(rect({62, 38}, {190, 42}, 2), withAlpha(kWhite, 0.3f));
}

void paintShotgun(SpriteCanvas& c) {
  gunPart(c, polygon({{6, 48}, {70, 42}, {76, 60}, {62, 62}, {14, 78}}), wood(42, 78));  // stock
  // Tube and barrel come before the receiver and pump, which must lie over them. The pump spans 50
  // to 66, around the whole tube at 52 to 60.
  gunPart(c, rect({104, 52}, {226, 60}, 3), darkSteel(52, 60));                          // tube
  gunPart(c, rect({68, 38}, {248, 50}, 3), steel(38, 50));                               // barrel
  gunPart(c, rect({66, 36}, {118, 62}, 4), steel(36, 62));                               // receiver
  gunPart(c, rect({136, 50}, {190, 66}, 5), wood(50, 66));                               // pump
  // Grooves 3 wide at steps of 11, from 144 to 180, which stay on the pump's 136 to 190.
  for (int i = 0; i < 4; ++i)
    c.fill(rect({144.0f + static_cast<float>(i) * 11, 53}, {147.0f + static_cast<float>(i) * 11, 63}),
           withAlpha(kGunInk, 0.5f));
  // Here the guard is painted after the receiver, so its upper edge shows on top of it, unlike on
  // the pistol.
  gunPart(c, subtract(rect({84, 58}, {110, 78}, 7), rect({90, 60}, {104, 72}, 4)), darkSteel(58, 78));
  // Painted last as a single strip, so that the light runs unbroken over receiver and barrel.
  c.fill(rect({72, 40}, {244, 43}, 1.5f), withAlpha(kWhite, 0.35f));
}

void paintRifle(SpriteCanvas& c) {
  gunPart(c, polygon({{6, 42}, {62, 40}, {62, 60}, {14, 74}}), darkSteel(40, 74));          // stock
  // The lower edge slants and both sides lean forward, which with four points is enough to suggest
  // a curve. The receiver covers the top 2 units.
  gunPart(c, polygon({{118, 58}, {140, 58}, {152, 100}, {132, 104}}), darkSteel(58, 104));  // curved mag
  gunPart(c, polygon({{84, 58}, {102, 58}, {96, 88}, {78, 88}}), darkSteel(58, 88));        // grip
  // Receiver, handguard and barrel each overlap the next by 2 units (178 over 176, 222 over 220).
  // Move one and its neighbour has to follow, or a gap shows.
  gunPart(c, rect({60, 38}, {178, 60}, 3), steel(38, 60));                                  // receiver
  gunPart(c, rect({176, 40}, {222, 58}, 4), darkSteel(40, 58));                             // handguard
  gunPart(c, rect({220, 45}, {250, 51}, 1), steel(45, 51));                                 // barrel
  gunPart(c, polygon({{208, 40}, {212, 24}, {218, 24}, {218, 40}}), darkSteel(24, 40));     // front sight
  gunPart(c, rect({96, 28}, {146, 38}, 2), darkSteel(28, 38));                              // rail
  // Slots 4 wide at steps of 10, from 182 to 216, inside the handguard.
  for (int i = 0; i < 4; ++i)
    c.fill(rect({182.0f + static_cast<float>(i) * 10, 44}, {186.0f + static_cast<float>(i) * 10, 54}),
           withAlpha(kGunInk, 0.6f));
}

void paintSniper(SpriteCanvas& c) {
  gunPart(c, polygon({{4, 44}, {74, 42}, {82, 56}, {58, 62}, {40, 60}, {12, 76}}), wood(42, 76));  // stock
  gunPart(c, rect({70, 42}, {150, 58}, 3), steel(42, 58));                                         // receiver
  gunPart(c, rect({148, 45}, {252, 51}, 1), steel(45, 51));                                        // barrel
  gunPart(c, rect({238, 42}, {252, 54}, 2), darkSteel(42, 54));                                    // muzzle brake
  gunPart(c, polygon({{96, 58}, {112, 58}, {116, 70}, {100, 72}}), darkSteel(58, 72));             // mag
  gunPart(c, segment({112, 42}, {122, 32}, 3), darkSteel(32, 42));                                 // bolt
  // The mounts span 30 to 42, from inside the scope tube down to the receiver's top edge. They
  // come before the tube so that it covers their upper ends.
  for (float x : {102.0f, 136.0f}) gunPart(c, rect({x, 30}, {x + 8, 42}), darkSteel(30, 42));      // mounts
  gunPart(c, rect({86, 18}, {156, 32}, 6), darkSteel(18, 32));                                     // scope tube
  // The two end pieces are taller than the tube, which spans 18 to 32, and go over it to hide its
  // ends.
  gunPart(c, rect({80, 16}, {94, 34}, 3), steel(16, 34));
  gunPart(c, rect({150, 15}, {166, 35}, 3), steel(15, 35));
  c.fill(rect({92, 20}, {150, 23}, 1.5f), withAlpha(kWhite, 0.3f));
  // Both legs start at (200, 52), just under the barrel, and spread 14 units to each side. The
  // union makes them one shape, filled once, with no outline.
  c.fill(unite(segment({200, 52}, {186, 84}, 3), segment({200, 52}, {214, 84}, 3)), kGunInk);  // bipod
}

void paintLmg(SpriteCanvas& c) {
  gunPart(c, polygon({{6, 40}, {58, 38}, {58, 62}, {10, 72}}), darkSteel(38, 72));
  // The box has its own green paint, set to its own height of 60 to 96. The receiver is painted
  // later and covers its top 2 units.
  gunPart(c, rect({104, 60}, {150, 96}, 6),
          Paint::vertical(60, hexColor(0x6a7a4a), 96, hexColor(0x3a4a26)));  // ammo box
  gunPart(c, polygon({{74, 60}, {92, 60}, {86, 90}, {68, 90}}), darkSteel(60, 90));
  gunPart(c, rect({56, 32}, {170, 62}, 4), steel(32, 62));
  gunPart(c, rect({168, 40}, {210, 56}, 4), darkSteel(40, 56));
  gunPart(c, rect({206, 44}, {252, 52}, 2), steel(44, 52));
  // The legs leave the barrel's lower edge at 52 and spread 14 units each way, to x 200 and 228.
  c.fill(unite(segment({214, 52}, {200, 92}, 4), segment({214, 52}, {228, 92}, 4)), kGunInk);
  gunPart(c, rect({96, 24}, {140, 32}, 2), darkSteel(24, 32));
}

void paintRpg(SpriteCanvas& c) {
  gunPart(c, rect({20, 42}, {196, 60}, 4), Paint::vertical(42, hexColor(0x7a8a5a), 60, hexColor(0x3e4a2a)));  // tube
  gunPart(c, rect({14, 38}, {40, 64}, 3), darkSteel(38, 64));  // rear flare
  // The warhead swells from the tube's mouth to its widest at x 224 and ends in a point at y 51,
  // the middle of the tube's 42 to 60. A tube moved up or down must take this point along.
  gunPart(c, polygon({{196, 40}, {224, 36}, {252, 51}, {224, 66}, {196, 62}}),
          Paint::vertical(36, hexColor(0x9aa070), 66, hexColor(0x4a5030)));
  gunPart(c, polygon({{94, 60}, {110, 60}, {104, 90}, {88, 90}}), darkSteel(60, 90));
  gunPart(c, polygon({{140, 60}, {156, 60}, {152, 84}, {136, 84}}), darkSteel(60, 84));
  gunPart(c, rect({104, 28}, {122, 42}, 2), darkSteel(28, 42));
  // Stops at x 192, short of the warhead at 196.
  c.fill(rect({24, 45}, {192, 48}, 1.5f), withAlpha(kWhite, 0.3f));
}

void paintKnife(SpriteCanvas& c) {
  gunPart(c, rect({40, 48}, {104, 66}, 7), Paint::vertical(48, hexColor(0x3a3a3a), 66, hexColor(0x141414)));
  gunPart(c, rect({102, 40}, {112, 74}, 2), steel(40, 74));
  // The back of the blade runs level at 46 up to x 214 and then falls to the point at (240, 54).
  // The blade starts where the cross guard ends, at x 112.
  gunPart(c, polygon({{112, 46}, {214, 46}, {240, 54}, {214, 64}, {112, 66}}),
          Paint::vertical(46, hexColor(0xe8ecf0), 66, hexColor(0x8a9098)));
  // The groove ends at 206, before the blade begins to narrow at 214.
  c.fill(rect({116, 56}, {206, 58}), withAlpha(kGunInk, 0.35f));
}

}  // namespace

// One frame of 256 by 112 serves all the entries. The painters' coordinates go as far as x 252 and
// y 104, so a smaller frame would not hold them.
ROTLINE_SPRITES(game_weapons) {
  auto add = [&](const char* name, void (*fn)(SpriteCanvas&)) { atlas.define({name, 256, 112, 0, fn}); };
  add("weapon_pistol", paintPistol);
  add("weapon_revolver", paintRevolver);
  add("weapon_smg", paintSmg);
  add("weapon_shotgun", paintShotgun);
  add("weapon_rifle", paintRifle);
  add("weapon_sniper", paintSniper);
  add("weapon_lmg", paintLmg);
  add("weapon_rpg", paintRpg);
  add("weapon_knife", paintKnife);
}

}  // namespace game
