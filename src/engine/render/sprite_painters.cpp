// The engine's own pictures: the generic pieces every screen is built from (panels, buttons,
// bars, gradients), white UI glyphs meant to be tinted, the crosshair and the touch-control
// glyphs. Pictures that belong to a game are painted by the game (ROTLINE_SPRITES).
#include <cmath>

#include "engine/render/sprite_atlas.h"

namespace engine::render {
namespace {

using namespace shape;

constexpr float kPi = 3.14159265f;
const Color kWhite{1, 1, 1, 1};

// ---- UI primitives ----

void paintWhite(SpriteCanvas& c) { c.fill(rect({0, 0}, {8.0f + 1, 8.0f + 1}), kWhite); }

// Radius 31 in a 64-pixel picture leaves one pixel on each side for the anti-aliased edge.
void paintCircle(SpriteCanvas& c) { c.fill(circle({32, 32}, 31), kWhite); }

void paintCircleSoft(SpriteCanvas& c) {
  c.fill(circle({32, 32}, 32), Paint::radial({32, 32}, 32, kWhite, withAlpha(kWhite, 0)));
}

void paintRing(SpriteCanvas& c) { c.fill(ring({32, 32}, 28, 5), kWhite); }

void paintRounded(SpriteCanvas& c) { c.fill(rect({1, 1}, {47, 47}, 14), kWhite); }

// The keyboard and gamepad focus: a thick rounded outline with a soft glow outside it, sliced
// so it hugs a button of any size.
void paintFocusRing(SpriteCanvas& c) {
  // Each pass adds a wider band at alpha 0.16, and the overlaps build the glow: three layers
  // within 2 pixels of the outline give 1 - 0.84^3, about 0.41, two layers give 0.29 up to 4
  // pixels, and one gives 0.16 up to 6. The rounding grows with the rectangle, so the corners stay
  // concentric.
  for (int i = 0; i < 4; ++i) {
    const float grow = 2.0f * static_cast<float>(i);
    c.fill(subtract(rect({8 - grow, 8 - grow}, {56 + grow, 56 + grow}, 18 + grow), rect({8, 8}, {56, 56}, 18)),
           withAlpha(kWhite, 0.16f));
  }
  // Corner centres match as well: 8 + 18 and 14 + 12 both give 26, which keeps the outline 6
  // pixels thick around the bends.
  c.fill(subtract(rect({8, 8}, {56, 56}, 18), rect({14, 14}, {50, 50}, 12)), kWhite);
}

void paintPanel(SpriteCanvas& c) {
  // The translucent backing goes first; the opaque face covers it except for a 3-pixel rim.
  c.fill(rect({1, 1}, {63, 63}, 18), withAlpha(kWhite, 0.9f));
  c.fill(rect({4, 4}, {60, 60}, 15), Paint::vertical(4, kWhite, 60, hexColor(0xdedede)));
}

void paintButton(SpriteCanvas& c) {
  c.fill(rect({1, 4}, {95, 47}, 16), hexColor(0x9a9a9a));  // bottom lip
  // The face ends at row 43 and the lip at 47, so painting the face second leaves 4 rows of the
  // darker grey showing below it.
  c.fill(rect({1, 1}, {95, 43}, 16), Paint::vertical(1, kWhite, 43, hexColor(0xd8d8d8)));
  c.fill(rect({6, 4}, {90, 14}, 8), withAlpha(kWhite, 0.55f));
}

void paintButtonRound(SpriteCanvas& c) {
  c.fill(circle({48, 48}, 47), withAlpha(kWhite, 0.95f));
  // The gradient rows are the disc's own top and bottom, 48 - 42 = 6 and 48 + 42 = 90; change them
  // together with the radius.
  c.fill(circle({48, 48}, 42), Paint::vertical(6, hexColor(0xf4f4f4), 90, hexColor(0xc8c8c8)));
}

void paintGradientV(SpriteCanvas& c) {
  // Runs one pixel past the 4x64 picture on the right and bottom, so the softening of those edges
  // falls outside it.
  c.fill(rect({0, 0}, {5, 65}), Paint::vertical(0, kWhite, 64, withAlpha(kWhite, 0)));
}

void paintVignette(SpriteCanvas& c) {
  // The corners lie about 90.5 pixels from the centre, just inside the radius of 92, so they come
  // close to full white while the middle of each side, at 64, stays fainter.
  c.fill(rect({0, 0}, {129, 129}), Paint::radial({64, 64}, 92, withAlpha(kWhite, 0), kWhite));
}

// A rounding of 7 is half the 14-pixel height, which makes both ends half circles.
void paintBar(SpriteCanvas& c) { c.fill(rect({1, 1}, {31, 15}, 7), kWhite); }

void paintMissing(SpriteCanvas& c) {
  c.fill(rect({2, 2}, {62, 62}, 6), hexColor(0x7a7a7a));
  c.fill(segment({14, 14}, {50, 50}, 6), hexColor(0xd0d0d0));
  c.fill(segment({50, 14}, {14, 50}, 6), hexColor(0xd0d0d0));
}

// ---- white icons ----

void paintLock(SpriteCanvas& c) {
  // The cut-out runs down to 80, past the outer shape's end at 70, so the shackle is open below;
  // the body painted next covers the ends of its legs.
  c.fill(subtract(rect({32, 14}, {96, 70}, 30), rect({44, 26}, {84, 80}, 18)), kWhite);
  // The keyhole is cut from the body's shape, not from pixels already painted. It stays clear
  // because it spans x 54 to 74, between the shackle's legs.
  c.fill(subtract(rect({22, 52}, {106, 118}, 12),
                  unite(circle({64, 78}, 9), polygon({{58, 80}, {70, 80}, {74, 102}, {54, 102}}))),
         kWhite);
}

void paintCheck(SpriteCanvas& c) {
  c.fill(unite(segment({18, 66}, {50, 98}, 18), segment({50, 98}, {110, 30}, 18)), kWhite);
}

void paintCross(SpriteCanvas& c) {
  c.fill(unite(segment({26, 26}, {102, 102}, 18), segment({102, 26}, {26, 102}, 18)), kWhite);
}

void paintPlus(SpriteCanvas& c) { c.fill(unite(rect({54, 16}, {74, 112}, 6), rect({16, 54}, {112, 74}, 6)), kWhite); }

// Mirrors paintArrowRight about x = 64 (84 becomes 44, 40 becomes 88), so edit the two together.
void paintArrowLeft(SpriteCanvas& c) {
  c.fill(unite(segment({84, 20}, {40, 64}, 20), segment({40, 64}, {84, 108}, 20)), kWhite);
}
void paintArrowRight(SpriteCanvas& c) {
  c.fill(unite(segment({44, 20}, {88, 64}, 20), segment({88, 64}, {44, 108}, 20)), kWhite);
}

void paintGear(SpriteCanvas& c) {
  Shape teeth = rect({56, 6}, {72, 122}, 3);
  // Each bar crosses the centre and makes two opposite teeth. For i = 1 the angle is 45 degrees
  // and d is about (0.71, -0.71), so the segment runs from (27, 101) to (101, 27).
  for (int i = 1; i < 4; ++i) {
    const float a = kPi * static_cast<float>(i) / 4.0f;
    const Vec2 d(std::sin(a), -std::cos(a));
    teeth = unite(std::move(teeth), segment(Vec2(64) - d * 52.0f, Vec2(64) + d * 52.0f, 18));
  }
  teeth = unite(rect({6, 56}, {122, 72}, 3), std::move(teeth));
  // The hole is subtracted last because the bars pass through the middle and would fill it again.
  c.fill(subtract(unite(circle({64, 64}, 42), std::move(teeth)), circle({64, 64}, 17)), kWhite);
}

void paintSoundOn(SpriteCanvas& c) {
  c.fill(polygon({{14, 48}, {36, 48}, {64, 22}, {64, 106}, {36, 80}, {14, 80}}), kWhite);
  // Angle 0 points right, so a range even about 0 opens the waves away from the speaker, above and
  // below its axis alike.
  c.fill(arc({64, 64}, 22, -0.8f, 0.8f, 9), kWhite);
  c.fill(arc({64, 64}, 42, -0.85f, 0.85f, 9), kWhite);
}

void paintSoundOff(SpriteCanvas& c) {
  // Same points as in paintSoundOn, so the speaker keeps its place when one icon replaces the
  // other.
  c.fill(polygon({{14, 48}, {36, 48}, {64, 22}, {64, 106}, {36, 80}, {14, 80}}), kWhite);
  c.fill(unite(segment({80, 46}, {114, 82}, 11), segment({114, 46}, {80, 82}, 11)), kWhite);
}

void paintVideo(SpriteCanvas& c) {
  c.fill(subtract(rect({8, 22}, {120, 106}, 14), rect({18, 32}, {110, 96}, 6)), kWhite);
  c.fill(polygon({{50, 44}, {88, 64}, {50, 84}}), kWhite);
}

void paintPause(SpriteCanvas& c) { c.fill(unite(rect({30, 20}, {54, 108}, 6), rect({74, 20}, {98, 108}, 6)), kWhite); }
void paintPlay(SpriteCanvas& c) { c.fill(grow(polygon({{36, 22}, {104, 64}, {36, 106}}), 3), kWhite); }

void paintHome(SpriteCanvas& c) {
  // The walls start at 56, above the roof's base at 60, and the overlap prevents a seam. The door
  // is cut down to the walls' bottom edge, so it is open below.
  c.fill(subtract(unite(polygon({{64, 12}, {118, 60}, {10, 60}}), rect({24, 56}, {104, 114}, 4)),
                  rect({54, 78}, {74, 114}, 3)),
         kWhite);
}

void paintCart(SpriteCanvas& c) {
  c.fill(segment({8, 22}, {28, 22}, 9), kWhite);
  c.fill(polygon({{26, 32}, {118, 32}, {104, 78}, {38, 78}}), kWhite);
  c.fill(segment({28, 22}, {40, 90}, 9), kWhite);
  c.fill(segment({40, 90}, {104, 90}, 9), kWhite);
  c.fill(circle({48, 108}, 10), kWhite);
  c.fill(circle({96, 108}, 10), kWhite);
}

void paintUser(SpriteCanvas& c) {
  c.fill(circle({64, 40}, 26), kWhite);
  // The rectangle keeps just the upper half of the ellipse, giving shoulders with a flat base.
  // Their top is at 118 - 46 = 72, which leaves a 6-pixel gap under the head.
  c.fill(intersect(ellipse({64, 118}, {50, 46}), rect({0, 0}, {128, 118})), kWhite);
}

void paintCalendar(SpriteCanvas& c) {
  c.fill(subtract(rect({10, 20}, {118, 118}, 12), rect({20, 44}, {108, 108}, 4)), kWhite);
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 4; ++k) {
      // Steps of 21 and 19 leave 7 pixels between the 14x12 cells both ways. The last cell ends at
      // (103, 100), inside the window that was cut to (108, 108).
      const Vec2 o(26.0f + static_cast<float>(k) * 21, 50.0f + static_cast<float>(r) * 19);
      c.fill(rect(o, o + Vec2(14, 12), 2), kWhite);
    }
  c.fill(rect({32, 8}, {44, 32}, 5), kWhite);
  c.fill(rect({84, 8}, {96, 32}, 5), kWhite);
}

void paintClock(SpriteCanvas& c) {
  c.fill(ring({64, 64}, 50, 12), kWhite);
  c.fill(segment({64, 64}, {64, 32}, 10), kWhite);
  c.fill(segment({64, 64}, {86, 76}, 10), kWhite);
}

void paintCrosshair(SpriteCanvas& c) {
  c.fill(ring({32, 32}, 18, 3), kWhite);
  // The ticks run from 16 to 30 pixels out, so they cross the ring at 18 and leave the space
  // around the centre dot clear.
  for (const auto& [a, b] :
       {std::pair<Vec2, Vec2>{{32, 2}, {32, 16}}, {{32, 48}, {32, 62}}, {{2, 32}, {16, 32}}, {{48, 32}, {62, 32}}})
    c.fill(segment(a, b, 3), kWhite);
  c.fill(circle({32, 32}, 2.5f), kWhite);
}

void paintFire(SpriteCanvas& c) {
  // a bullet
  c.fill(unite(rect({48, 48}, {80, 110}, 3), intersect(ellipse({64, 48}, {16, 34}), rect({40, 10}, {88, 48}))), kWhite);
  c.fill(rect({44, 102}, {84, 116}, 3), kWhite);
}

void paintAim(SpriteCanvas& c) {
  c.fill(ring({64, 64}, 40, 10), kWhite);
  c.fill(unite(unite(segment({64, 8}, {64, 40}, 8), segment({64, 88}, {64, 120}, 8)),
               unite(segment({8, 64}, {40, 64}, 8), segment({88, 64}, {120, 64}, 8))),
         kWhite);
  c.fill(circle({64, 64}, 7), kWhite);
}

void paintReload(SpriteCanvas& c) {
  // With y down, negative angles are the upper half and a rising angle turns clockwise. This arc
  // ends near (102, 50), where the first head points down; the other arc and head are the same
  // pair turned half way round.
  c.fill(arc({64, 64}, 40, -2.7f, -0.35f, 13), kWhite);
  c.fill(arrowHead({108, 58}, {0.3f, 1}, 22), kWhite);
  c.fill(arc({64, 64}, 40, 0.45f, 2.8f, 13), kWhite);
  c.fill(arrowHead({20, 70}, {-0.3f, -1}, 22), kWhite);
}

void paintJump(SpriteCanvas& c) {
  c.fill(polygon({{64, 12}, {110, 62}, {80, 62}, {80, 112}, {48, 112}, {48, 62}, {18, 62}}), kWhite);
}

void paintCrouch(SpriteCanvas& c) {
  c.fill(unite(segment({22, 36}, {64, 70}, 16), segment({64, 70}, {106, 36}, 16)), kWhite);
  c.fill(unite(segment({22, 72}, {64, 106}, 16), segment({64, 106}, {106, 72}, 16)), kWhite);
}

void paintSwap(SpriteCanvas& c) {
  c.fill(segment({16, 44}, {96, 44}, 12), kWhite);
  c.fill(arrowHead({118, 44}, {1, 0}, 24), kWhite);
  // The lower arrow is the upper one mirrored about x = 64, with its tip at 128 - 118 = 10.
  c.fill(segment({32, 86}, {112, 86}, 12), kWhite);
  c.fill(arrowHead({10, 86}, {-1, 0}, 24), kWhite);
}

void paintMelee(SpriteCanvas& c) {
  c.fill(polygon({{24, 104}, {90, 22}, {110, 12}, {102, 34}, {36, 114}}), kWhite);
  c.fill(segment({20, 84}, {46, 108}, 12), kWhite);
}

// ---- touch controls ----

void paintJoystickBase(SpriteCanvas& c) {
  c.fill(circle({96, 96}, 94), withAlpha(kWhite, 0.18f));
  c.fill(ring({96, 96}, 90, 5), withAlpha(kWhite, 0.6f));
  // Heads point right, down, left and up in turn: i = 0 puts the tip at (176, 96), i = 1 at (96,
  // 176). At 80 pixels out they stay inside the ring, whose inner edge is at 87.5.
  for (int i = 0; i < 4; ++i) {
    const float a = kPi * 0.5f * static_cast<float>(i);
    const Vec2 d(std::cos(a), std::sin(a));
    c.fill(arrowHead(Vec2(96) + d * 80.0f, d, 12), withAlpha(kWhite, 0.55f));
  }
}

void paintJoystickKnob(SpriteCanvas& c) {
  c.fill(circle({48, 48}, 46), withAlpha(kWhite, 0.5f));
  // The gradient's centre sits up and left of the knob's, so the brightest spot is off centre and
  // the knob looks domed.
  c.fill(circle({48, 48}, 38),
         Paint::radial({40, 38}, 46, withAlpha(kWhite, 0.95f), withAlpha(hexColor(0xc8c8c8), 0.85f)));
}

}  // namespace

void registerBuiltinSprites(SpriteAtlas& atlas) {
  // Painters use fixed coordinates and never ask the canvas for its size, so a width or height
  // given here must change together with the numbers in its painter.
  auto add = [&](const char* name, int w, int h, void (*fn)(SpriteCanvas&), int border = 0) {
    atlas.define({name, w, h, border, fn});
  };
  add("white", 8, 8, paintWhite);
  add("circle", 64, 64, paintCircle);
  add("circle_soft", 64, 64, paintCircleSoft);
  add("ring", 64, 64, paintRing);
  add("rounded", 48, 48, paintRounded, 16);
  add("panel", 64, 64, paintPanel, 22);
  // The border has to hold the whole corner: the curves end 26 pixels in, so 28 keeps them out of
  // the stretched middle. In the same way "panel" curves for 19 pixels within its border of 22.
  add("focus_ring", 64, 64, paintFocusRing, 28);
  add("button", 96, 48, paintButton, 20);
  add("button_round", 96, 96, paintButtonRound);
  add("gradient_v", 4, 64, paintGradientV);
  add("vignette", 128, 128, paintVignette);
  add("bar", 32, 16, paintBar, 7);
  add("missing", 64, 64, paintMissing);

  add("icon_lock", 128, 128, paintLock);
  add("icon_check", 128, 128, paintCheck);
  add("icon_cross", 128, 128, paintCross);
  add("icon_plus", 128, 128, paintPlus);
  add("icon_arrow_left", 128, 128, paintArrowLeft);
  add("icon_arrow_right", 128, 128, paintArrowRight);
  add("icon_gear", 128, 128, paintGear);
  add("icon_sound_on", 128, 128, paintSoundOn);
  add("icon_sound_off", 128, 128, paintSoundOff);
  add("icon_video", 128, 128, paintVideo);
  add("icon_pause", 128, 128, paintPause);
  add("icon_play", 128, 128, paintPlay);
  add("icon_home", 128, 128, paintHome);
  add("icon_cart", 128, 128, paintCart);
  add("icon_user", 128, 128, paintUser);
  add("icon_calendar", 128, 128, paintCalendar);
  add("icon_clock", 128, 128, paintClock);
  add("icon_fire", 128, 128, paintFire);
  add("icon_aim", 128, 128, paintAim);
  add("icon_reload", 128, 128, paintReload);
  add("icon_jump", 128, 128, paintJump);
  add("icon_crouch", 128, 128, paintCrouch);
  add("icon_swap", 128, 128, paintSwap);
  add("icon_melee", 128, 128, paintMelee);

  add("crosshair", 64, 64, paintCrosshair);
  add("joystick_base", 192, 192, paintJoystickBase);
  add("joystick_knob", 96, 96, paintJoystickKnob);
}

}  // namespace engine::render
