// Pictures of the upgrades panel and the achievements list that the other sets lack: the
// rocket, bullets, gas mask, ammunition bag and vest upgrades, a wrench and an upward arrow for
// the two upgrade counters, and an explosive barrel. Same language as the game's own set:
// gradients, a dark outline, a touch of highlight.
#include "engine/render/sprite_atlas.h"

namespace game {
namespace {

using namespace engine::render;
using namespace engine::render::shape;
using engine::Color;
using engine::Vec2;

const Color kWhite{1, 1, 1, 1};

void paintRocket(SpriteCanvas& c) {
  const Color ink = hexColor(0x2a1a10);
  // flame behind the tail, lower left
  c.fill(polygon({{30, 98}, {8, 124}, {20, 96}, {4, 92}, {34, 86}}), hexColor(0xffb020));
  // A smaller, paler flame inside the first. Both come before the body, which covers their upper
  // ends.
  c.fill(polygon({{34, 94}, {18, 114}, {28, 94}, {40, 88}}), hexColor(0xfff0a0));
  // body along the diagonal
  c.outlined(polygon({{36, 80}, {86, 30}, {112, 16}, {98, 42}, {48, 92}}),
             Paint::linear({40, 60}, hexColor(0xe8ecf0), {70, 90}, hexColor(0x8a9098)), ink, 4);
  // Reuses the last three corners of the body at its front, so the red lands exactly on the tip;
  // move those points in both places.
  c.outlined(polygon({{86, 30}, {112, 16}, {98, 42}}), hexColor(0xd83a2a), ink, 3);           // nose
  // Each fin starts from a tail corner of the body, (36, 80) here and (48, 92) for the next, so
  // they stay attached.
  c.outlined(polygon({{36, 80}, {20, 78}, {34, 62}, {48, 66}}), hexColor(0xd83a2a), ink, 3);  // fins
  c.outlined(polygon({{48, 92}, {50, 108}, {66, 94}, {62, 80}}), hexColor(0xd83a2a), ink, 3);
  c.fill(segment({58, 54}, {84, 28}, 4), withAlpha(kWhite, 0.55f));
}

void paintBullets(SpriteCanvas& c) {
  const Color ink = hexColor(0x4a2a0a);
  // Draws one cartridge 26 wide and 86 tall from its top-left corner. The tip is the upper half of
  // an ellipse that reaches full width at y + 28, where the case starts.
  auto round = [&](float x, float y) {
    c.outlined(intersect(ellipse({x + 13, y + 28}, {13, 28}), rect({x, y}, {x + 26, y + 28})),
               Paint::vertical(y, hexColor(0xffd08a), y + 28, hexColor(0xb8742a)), ink, 3);
    c.outlined(rect({x, y + 28}, {x + 26, y + 86}, 3),
               Paint::vertical(y + 28, hexColor(0xffe27a), y + 86, hexColor(0xc08a18)), ink, 3);
    // Sticks out 2 on either side of the case to form the base rim.
    c.fill(rect({x - 2, y + 78}, {x + 28, y + 86}, 2), hexColor(0xa06a10));
    c.fill(rect({x + 5, y + 34}, {x + 9, y + 74}), withAlpha(kWhite, 0.5f));
  };
  round(18, 30);
  round(86, 30);
  // The middle round stands 16 higher than its neighbours, and its 51 to 77 span fits between
  // theirs, 18 to 44 and 86 to 112.
  round(51, 14);
}

void paintMask(SpriteCanvas& c) {
  const Color ink = hexColor(0x141a14);
  // straps
  c.fill(segment({14, 44}, {40, 54}, 8), hexColor(0x2a302a));
  // The straps' inner ends lie inside the face piece, which is painted next and hides them.
  c.fill(segment({114, 44}, {88, 54}, 8), hexColor(0x2a302a));
  // face piece
  c.outlined(unite(ellipse({64, 56}, {46, 44}), polygon({{28, 74}, {100, 74}, {80, 112}, {48, 112}})),
             Paint::vertical(12, hexColor(0x6a7a5a), 112, hexColor(0x3a4632)), ink, 4);
  // The two eyepieces mirror around x 64.
  for (float x : {42.0f, 86.0f}) {
    c.outlined(circle({x, 52}, 17), hexColor(0x20262a), ink, 3);
    // The bright centre is shifted up and left by the same amount in both lenses, so the light
    // seems to come from one side.
    c.fill(circle({x, 52}, 13), Paint::radial({x - 4, 46}, 16, hexColor(0x9ad8ff), hexColor(0x2a6a9a)));
    c.fill(ellipse({x - 5, 46}, {5, 3}), withAlpha(kWhite, 0.7f));
  }
  // filter canister
  c.outlined(rect({48, 86}, {80, 124}, 6), Paint::vertical(86, hexColor(0x9aa090), 124, hexColor(0x5a6050)), ink, 3);
  for (float y : {96.0f, 106.0f}) c.fill(rect({52, y}, {76, y + 3}), withAlpha(ink, 0.5f));
}

void paintBag(SpriteCanvas& c) {
  const Color ink = hexColor(0x2a2410);
  // The angles run from just past half a turn to just short of a full one, so with y pointing down
  // the arc goes over the top. Its ends come out near y 42, where the bag's upper edge begins.
  c.fill(arc({64, 48}, 34, 3.3f, 6.1f, 8), hexColor(0x5a4a22));  // handle
  c.outlined(rect({14, 42}, {114, 118}, 12), Paint::vertical(42, hexColor(0xb8a060), 118, hexColor(0x7a6630)), ink, 4);
  // The flap has the same sides as the bag and covers its top 30, so it must follow the bag and
  // precede the buckle, which straddles its lower edge at y 72.
  c.outlined(rect({14, 42}, {114, 72}, 10), Paint::vertical(42, hexColor(0xcab470), 72, hexColor(0x9a8444)), ink, 4);
  c.outlined(rect({54, 62}, {74, 82}, 3), hexColor(0xd8c890), ink, 3);  // buckle
  // a round on the front pocket
  c.outlined(intersect(ellipse({64, 94}, {7, 14}), rect({57, 80}, {71, 94})), hexColor(0xffd08a), ink, 2);
  // Continues the tip above: same width, x 57 to 71, and starting at y 94 where the tip was cut.
  c.outlined(rect({57, 94}, {71, 112}, 2), Paint::vertical(94, hexColor(0xffe27a), 112, hexColor(0xc08a18)), ink, 2);
}

void paintVest(SpriteCanvas& c) {
  const Color ink = hexColor(0x10161e);
  // The corners mirror around x 64, with the neckline dipping to (64, 34); the closure line starts
  // just below that, at y 36.
  const Shape body =
      polygon({{30, 14}, {50, 14}, {64, 34}, {78, 14}, {98, 14}, {110, 40}, {106, 118}, {22, 118}, {18, 40}});
  c.outlined(body, Paint::vertical(14, hexColor(0x4a5a6e), 118, hexColor(0x262f3c)), ink, 4);
  c.fill(segment({64, 36}, {64, 116}, 3), withAlpha(ink, 0.6f));  // the front closure
  // Four pockets in two rows. The columns span x 30 to 58 and 70 to 98, leaving the middle free
  // for the closure.
  for (float y : {66.0f, 90.0f})
    for (float x : {30.0f, 70.0f}) c.outlined(rect({x, y}, {x + 28, y + 18}, 3), hexColor(0x3a4656), ink, 2);
  c.fill(polygon({{30, 18}, {48, 18}, {42, 34}, {26, 40}}), withAlpha(kWhite, 0.18f));
}

void paintWrench(SpriteCanvas& c) {
  const Color ink = hexColor(0x1e2228);
  // The slot starts above the head's rim and ends at y 36, overlapping the round hole whose top is
  // at y 29, so the two cuts join into one open jaw.
  const Shape head = subtract(circle({40, 40}, 28), unite(circle({40, 40}, 11), rect({36, 4}, {62, 36})));
  // Starts about 17 from the head's centre, well within its radius of 28, so the two shapes
  // overlap without a gap.
  const Shape handle = segment({52, 52}, {108, 108}, 20);
  // Head and handle are united before outlining, otherwise an ink line would cross the joint.
  c.outlined(unite(head, handle), Paint::linear({20, 20}, hexColor(0xe8ecf0), {110, 110}, hexColor(0x7a8088)), ink, 4);
  c.fill(segment({60, 62}, {100, 102}, 4), withAlpha(kWhite, 0.45f));
}

void paintArrowUp(SpriteCanvas& c) {
  const Color ink = hexColor(0x123a14);
  const Shape arrow = polygon({{64, 8}, {116, 62}, {84, 62}, {84, 120}, {44, 120}, {44, 62}, {12, 62}});
  c.outlined(arrow, Paint::vertical(8, hexColor(0x9cf07a), 120, hexColor(0x2f9a34)), ink, 4);
  // The gleam stays right of the centre line, which gives the flat arrow a lit side.
  c.fill(polygon({{64, 20}, {96, 54}, {74, 54}, {64, 30}}), withAlpha(kWhite, 0.3f));
}

void paintBarrel(SpriteCanvas& c) {
  const Color ink = hexColor(0x3a0c08);
  // Both gradient points have y 0, so the shading runs purely from left to right and makes the
  // flat rect look round.
  c.outlined(rect({24, 14}, {104, 120}, 10), Paint::linear({24, 0}, hexColor(0xe0463a), {104, 0}, hexColor(0x8a1a14)),
             ink, 4);
  for (float y : {36.0f, 96.0f}) c.fill(rect({24, y}, {104, y + 6}), withAlpha(ink, 0.7f));
  // The lid spans y 9 to 23 across the body's straight top edge at y 14 and covers most of it, so
  // the barrel seems to be seen from slightly above.
  c.outlined(ellipse({64, 16}, {38, 7}), hexColor(0xb02a20), ink, 3);
  // the warning flame
  c.outlined(polygon({{64, 48}, {80, 70}, {76, 84}, {64, 90}, {52, 84}, {48, 70}}), hexColor(0xffd34a), ink, 3);
  c.fill(polygon({{64, 62}, {71, 74}, {64, 84}, {57, 74}}), hexColor(0xff8a20));
  // Painted late so the shine also passes over the dark hoops.
  c.fill(rect({32, 20}, {40, 112}, 3), withAlpha(kWhite, 0.22f));
}

}  // namespace

// Every picture in this set is drawn for a 128 by 128 canvas, so the helper fixes the size; a
// painter with another shape would need its own define call.
ROTLINE_SPRITES(progression_pictures) {
  auto add = [&](const char* name, void (*fn)(SpriteCanvas&)) { atlas.define({name, 128, 128, 0, fn}); };
  add("upgrade_rocket", paintRocket);
  add("upgrade_bullets", paintBullets);
  add("upgrade_mask", paintMask);
  add("upgrade_bag", paintBag);
  add("upgrade_vest", paintVest);
  add("upgrade_wrench", paintWrench);
  add("upgrade_arrow", paintArrowUp);
  add("barrel", paintBarrel);
}

}  // namespace game
