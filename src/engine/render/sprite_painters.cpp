// The built-in pictures. Icons meant to be tinted by the UI are painted white; pictures with
// their own colours (coins, chests, weapons, faces) carry a dark outline so they read on
// any background at phone size.
#include <cmath>

#include "engine/render/sprite_atlas.h"

namespace engine::render {
namespace {

using namespace shape;

constexpr float kPi = 3.14159265f;

Color hex(std::uint32_t rgb, float a = 1.0f) {
  return {static_cast<float>((rgb >> 16) & 0xff) / 255.0f, static_cast<float>((rgb >> 8) & 0xff) / 255.0f,
          static_cast<float>(rgb & 0xff) / 255.0f, a};
}
Color withAlpha(Color c, float a) {
  c.a = a;
  return c;
}
const Color kWhite{1, 1, 1, 1};
const Color kInk = hex(0x1a1614);

Paint vertical(float y0, const Color& top, float y1, const Color& bottom) {
  return Paint::linear({0, y0}, top, {0, y1}, bottom);
}

Shape star(Vec2 c, float outer, float inner, int points = 5, float rotation = -kPi / 2) {
  std::vector<Vec2> v;
  for (int i = 0; i < points * 2; ++i) {
    const float a = rotation + kPi * static_cast<float>(i) / static_cast<float>(points);
    const float r = (i % 2 == 0) ? outer : inner;
    v.push_back(c + Vec2(std::cos(a), std::sin(a)) * r);
  }
  return polygon(std::move(v));
}

// An arc as a chain of thick segments.
Shape arc(Vec2 c, float r, float a0, float a1, float width, int steps = 16) {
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
  const Vec2 d = glm::normalize(dir), n(-d.y, d.x);
  return polygon({tip, tip - d * size + n * size * 0.8f, tip - d * size - n * size * 0.8f});
}

// ---- UI primitives ----

void paintWhite(SpriteCanvas& c) { c.fill(rect({0, 0}, {8.0f + 1, 8.0f + 1}), kWhite); }

void paintCircle(SpriteCanvas& c) { c.fill(circle({32, 32}, 31), kWhite); }

void paintCircleSoft(SpriteCanvas& c) {
  c.fill(circle({32, 32}, 32), Paint::radial({32, 32}, 32, kWhite, withAlpha(kWhite, 0)));
}

void paintRing(SpriteCanvas& c) { c.fill(ring({32, 32}, 28, 5), kWhite); }

void paintRounded(SpriteCanvas& c) { c.fill(rect({1, 1}, {47, 47}, 14), kWhite); }

void paintPanel(SpriteCanvas& c) {
  c.fill(rect({1, 1}, {63, 63}, 18), withAlpha(kWhite, 0.9f));
  c.fill(rect({4, 4}, {60, 60}, 15), vertical(4, kWhite, 60, hex(0xdedede)));
}

void paintButton(SpriteCanvas& c) {
  c.fill(rect({1, 4}, {95, 47}, 16), hex(0x9a9a9a));  // bottom lip
  c.fill(rect({1, 1}, {95, 43}, 16), vertical(1, kWhite, 43, hex(0xd8d8d8)));
  c.fill(rect({6, 4}, {90, 14}, 8), withAlpha(kWhite, 0.55f));
}

void paintButtonRound(SpriteCanvas& c) {
  c.fill(circle({48, 48}, 47), withAlpha(kWhite, 0.95f));
  c.fill(circle({48, 48}, 42), vertical(6, hex(0xf4f4f4), 90, hex(0xc8c8c8)));
}

void paintGradientV(SpriteCanvas& c) { c.fill(rect({0, 0}, {5, 65}), vertical(0, kWhite, 64, withAlpha(kWhite, 0))); }

void paintVignette(SpriteCanvas& c) {
  c.fill(rect({0, 0}, {129, 129}), Paint::radial({64, 64}, 92, withAlpha(kWhite, 0), kWhite));
}

void paintBar(SpriteCanvas& c) { c.fill(rect({1, 1}, {31, 15}, 7), kWhite); }

void paintMissing(SpriteCanvas& c) {
  c.fill(rect({2, 2}, {62, 62}, 6), hex(0x7a7a7a));
  c.fill(segment({14, 14}, {50, 50}, 6), hex(0xd0d0d0));
  c.fill(segment({50, 14}, {14, 50}, 6), hex(0xd0d0d0));
}

// ---- currency and rewards ----

void paintCoin(SpriteCanvas& c) {
  const Vec2 m(64, 64);
  c.fill(circle(m + Vec2(0, 4), 58), hex(0x7a4a08));  // edge, seen from slightly above
  c.outlined(circle(m, 56), vertical(8, hex(0xffe27a), 120, hex(0xe09a12)), hex(0x8a5a0a), 4);
  c.fill(ring(m, 42, 5), hex(0xc07c0c, 0.85f));
  c.fill(circle(m, 38), vertical(26, hex(0xffd34a), 102, hex(0xf0a818)));
  c.fill(star(m + Vec2(0, 2), 27, 11), hex(0xb06a08));
  c.fill(star(m, 27, 11), hex(0xfff0b0));
  c.fill(intersect(circle(m, 50), subtract(circle(m + Vec2(-10, -12), 44), circle(m + Vec2(2, 0), 46))),
         withAlpha(kWhite, 0.45f));
}

void paintGold(SpriteCanvas& c) {
  auto bar = [&](Vec2 o) {
    // front face, top face
    c.outlined(polygon({o + Vec2(0, 22), o + Vec2(64, 22), o + Vec2(56, 44), o + Vec2(8, 44)}),
               vertical(o.y + 22, hex(0xf6b81e), o.y + 44, hex(0xc07808)), hex(0x6e4204), 3);
    c.fill(polygon({o + Vec2(0, 22), o + Vec2(64, 22), o + Vec2(52, 4), o + Vec2(12, 4)}),
           vertical(o.y + 4, hex(0xfff2a0), o.y + 22, hex(0xffcc40)));
    c.fill(segment(o + Vec2(14, 8), o + Vec2(40, 8), 3), withAlpha(kWhite, 0.7f));
  };
  bar({4, 62});
  bar({60, 62});
  bar({32, 30});
}

void paintCash(SpriteCanvas& c) {
  for (int i = 0; i < 3; ++i) {
    const Vec2 o(14.0f + static_cast<float>(i) * 6, 70.0f - static_cast<float>(i) * 16);
    c.outlined(rect(o, o + Vec2(96, 46), 5), vertical(o.y, hex(0x8fe08a), o.y + 46, hex(0x3e9a44)), hex(0x1d4d22), 3);
    c.fill(ring(o + Vec2(48, 23), 12, 4), hex(0x2a6e30));
    c.fill(rect(o + Vec2(6, 6), o + Vec2(90, 40), 3), withAlpha(hex(0x1d4d22), 0.0f));
  }
  c.fill(rect({30, 20}, {48, 112}, 3), hex(0xf4e6b0));  // paper band
}

void chestBody(SpriteCanvas& c, bool open) {
  const Color wood0 = hex(0xb8743a), wood1 = hex(0x7a4420), band = hex(0xf0c040), ink = hex(0x3a2010);
  // body
  c.outlined(rect({18, 62}, {142, 120}, 6), vertical(62, wood0, 120, wood1), ink, 4);
  for (float y : {78.0f, 98.0f}) c.fill(rect({22, y}, {138, y + 2}), withAlpha(ink, 0.35f));
  for (float x : {30.0f, 122.0f}) c.fill(rect({x, 62}, {x + 10, 120}), vertical(62, band, 120, hex(0xb07a10)));
  if (!open) {
    // lid: a rounded top
    c.outlined(unite(rect({18, 36}, {142, 64}, 4), ellipse({80, 40}, {62, 18})), vertical(20, hex(0xd08a48), 64, wood0),
               ink, 4);
    for (float x : {30.0f, 122.0f})
      c.fill(intersect(rect({x, 18}, {x + 10, 64}), unite(rect({18, 36}, {142, 64}), ellipse({80, 40}, {62, 18}))),
             vertical(20, band, 64, hex(0xc08a18)));
    c.outlined(rect({68, 52}, {92, 80}, 4), vertical(52, hex(0xffe070), 80, hex(0xc89010)), ink, 3);
    c.fill(unite(circle({80, 62}, 4), rect({78, 62}, {82, 72})), ink);
  } else {
    c.fill(circle({80, 56}, 60), Paint::radial({80, 56}, 60, hex(0xfff6b0, 0.9f), hex(0xfff6b0, 0)));
    // open lid leaning back
    c.outlined(polygon({{24, 40}, {136, 40}, {128, 6}, {32, 6}}), vertical(6, hex(0x8a5228), 40, hex(0x6a3a1a)), ink,
               4);
    c.fill(rect({18, 56}, {142, 66}, 3), hex(0x2a160a));  // inside rim
    for (int i = 0; i < 6; ++i) {
      const Vec2 p(44.0f + static_cast<float>(i) * 14, 56.0f - static_cast<float>(i % 2) * 6);
      c.outlined(circle(p, 9), vertical(p.y - 9, hex(0xfff0a0), p.y + 9, hex(0xe0a020)), hex(0x8a5a0a), 2);
    }
    c.outlined(rect({68, 64}, {92, 86}, 4), vertical(64, hex(0xffe070), 86, hex(0xc89010)), ink, 3);
  }
}
void paintChest(SpriteCanvas& c) { chestBody(c, false); }
void paintChestOpen(SpriteCanvas& c) { chestBody(c, true); }

void paintGift(SpriteCanvas& c) {
  const Color ink = hex(0x4a1020);
  c.outlined(rect({18, 52}, {110, 116}, 6), vertical(52, hex(0xf05a6a), 116, hex(0xb8283c)), ink, 4);
  c.outlined(rect({12, 38}, {116, 58}, 5), vertical(38, hex(0xff7a88), 58, hex(0xd03c50)), ink, 4);
  c.fill(rect({56, 38}, {72, 116}), vertical(38, hex(0xffe27a), 116, hex(0xe0a020)));
  c.outlined(ellipse({46, 28}, {18, 11}), hex(0xffd34a), ink, 3);
  c.outlined(ellipse({82, 28}, {18, 11}), hex(0xffd34a), ink, 3);
  c.outlined(circle({64, 34}, 8), hex(0xffe890), ink, 3);
}

void paintTrophy(SpriteCanvas& c) {
  const Color ink = hex(0x6a4200);
  const Paint gold = vertical(10, hex(0xffe890), 110, hex(0xd8940c));
  c.fill(ring({28, 42}, 16, 8), ink);
  c.fill(ring({100, 42}, 16, 8), ink);
  c.fill(ring({28, 42}, 16, 4), hex(0xf0b020));
  c.fill(ring({100, 42}, 16, 4), hex(0xf0b020));
  c.outlined(unite(intersect(circle({64, 28}, 46), rect({18, 14}, {110, 74})), rect({28, 14}, {100, 30})), gold, ink,
             4);
  c.outlined(rect({56, 72}, {72, 94}), gold, ink, 3);
  c.outlined(rect({36, 92}, {92, 116}, 4), vertical(92, hex(0x8a5a2a), 116, hex(0x5a3416)), ink, 3);
  c.fill(star({64, 40}, 16, 7), withAlpha(kWhite, 0.8f));
}

void paintStar(SpriteCanvas& c) {
  c.outlined(star({64, 68}, 58, 25), vertical(10, hex(0xfff0a0), 120, hex(0xf0a010)), hex(0x8a5a0a), 4);
  c.fill(star({58, 58}, 20, 9), withAlpha(kWhite, 0.35f));
}

void paintStarEmpty(SpriteCanvas& c) { c.outlined(star({64, 68}, 58, 25), hex(0x505560), hex(0x23262c), 4); }

void paintMedal(SpriteCanvas& c) {
  c.fill(polygon({{40, 4}, {60, 4}, {74, 60}, {54, 60}}), hex(0x2f6fd0));
  c.fill(polygon({{88, 4}, {68, 4}, {54, 60}, {74, 60}}), hex(0xd0342f));
  c.outlined(circle({64, 84}, 36), vertical(48, hex(0xffe890), 120, hex(0xd8940c)), hex(0x6a4200), 4);
  c.fill(star({64, 84}, 22, 10), hex(0xfff4c0));
}

void paintRank(SpriteCanvas& c) {
  const Color ink = hex(0x1f2a40);
  c.outlined(polygon({{48, 4}, {90, 20}, {90, 60}, {48, 92}, {6, 60}, {6, 20}}),
             vertical(4, hex(0x5a8ae8), 92, hex(0x2a4aa0)), ink, 4);
  for (int i = 0; i < 3; ++i) {
    const float y = 30.0f + static_cast<float>(i) * 16;
    c.fill(polygon({{22, y}, {48, y + 12}, {74, y}, {74, y + 8}, {48, y + 20}, {22, y + 8}}), hex(0xffd34a));
  }
}

// ---- white icons ----

void paintLock(SpriteCanvas& c) {
  c.fill(subtract(rect({32, 14}, {96, 70}, 30), rect({44, 26}, {84, 80}, 18)), kWhite);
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

void paintArrowLeft(SpriteCanvas& c) {
  c.fill(unite(segment({84, 20}, {40, 64}, 20), segment({40, 64}, {84, 108}, 20)), kWhite);
}
void paintArrowRight(SpriteCanvas& c) {
  c.fill(unite(segment({44, 20}, {88, 64}, 20), segment({88, 64}, {44, 108}, 20)), kWhite);
}

void paintGear(SpriteCanvas& c) {
  Shape teeth = rect({56, 6}, {72, 122}, 3);
  for (int i = 1; i < 4; ++i) {
    const float a = kPi * static_cast<float>(i) / 4.0f;
    const Vec2 d(std::sin(a), -std::cos(a));
    teeth = unite(std::move(teeth), segment(Vec2(64) - d * 52.0f, Vec2(64) + d * 52.0f, 18));
  }
  teeth = unite(rect({6, 56}, {122, 72}, 3), std::move(teeth));
  c.fill(subtract(unite(circle({64, 64}, 42), std::move(teeth)), circle({64, 64}, 17)), kWhite);
}

void paintSoundOn(SpriteCanvas& c) {
  c.fill(polygon({{14, 48}, {36, 48}, {64, 22}, {64, 106}, {36, 80}, {14, 80}}), kWhite);
  c.fill(arc({64, 64}, 22, -0.8f, 0.8f, 9), kWhite);
  c.fill(arc({64, 64}, 42, -0.85f, 0.85f, 9), kWhite);
}

void paintSoundOff(SpriteCanvas& c) {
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
  c.fill(intersect(ellipse({64, 118}, {50, 46}), rect({0, 0}, {128, 118})), kWhite);
}

void paintCalendar(SpriteCanvas& c) {
  c.fill(subtract(rect({10, 20}, {118, 118}, 12), rect({20, 44}, {108, 108}, 4)), kWhite);
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 4; ++k) {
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
  c.fill(segment({32, 86}, {112, 86}, 12), kWhite);
  c.fill(arrowHead({10, 86}, {-1, 0}, 24), kWhite);
}

void paintMelee(SpriteCanvas& c) {
  c.fill(polygon({{24, 104}, {90, 22}, {110, 12}, {102, 34}, {36, 114}}), kWhite);
  c.fill(segment({20, 84}, {46, 108}, 12), kWhite);
}

// ---- HUD pictures ----

void paintHeart(SpriteCanvas& c) {
  Shape heart = unite(unite(circle({44, 44}, 26), circle({84, 44}, 26)), polygon({{21, 56}, {107, 56}, {64, 108}}));
  c.outlined(heart, vertical(18, hex(0xff6a6a), 108, hex(0xc01c28)), hex(0x5a0a10), 4);
  c.fill(ellipse({40, 38}, {10, 7}), withAlpha(kWhite, 0.6f));
}

void paintShield(SpriteCanvas& c) {
  Shape s = polygon({{64, 8}, {112, 24}, {108, 66}, {64, 120}, {20, 66}, {16, 24}});
  c.outlined(s, vertical(8, hex(0x7ab8ff), 120, hex(0x2460c8)), hex(0x102a5a), 4);
  c.fill(polygon({{64, 20}, {100, 32}, {97, 64}, {64, 104}}), withAlpha(kWhite, 0.2f));
}

void paintMedkit(SpriteCanvas& c) {
  c.outlined(rect({10, 30}, {118, 112}, 12), vertical(30, kWhite, 112, hex(0xd8d8d8)), hex(0x3a3a3a), 4);
  c.fill(subtract(rect({44, 14}, {84, 34}, 6), rect({52, 20}, {76, 34})), hex(0x5a5a5a));
  c.fill(unite(rect({54, 46}, {74, 98}, 3), rect({38, 62}, {90, 82}, 3)), hex(0xe02a2a));
}

void paintSkull(SpriteCanvas& c) {
  Shape head = unite(circle({64, 54}, 42), rect({40, 70}, {88, 112}, 10));
  Shape holes =
      unite(unite(ellipse({46, 58}, {12, 14}), ellipse({82, 58}, {12, 14})), polygon({{64, 74}, {72, 88}, {56, 88}}));
  Shape teeth = unite(rect({52, 100}, {56, 112}), rect({72, 100}, {76, 112}));
  c.fill(subtract(subtract(std::move(head), std::move(holes)), std::move(teeth)), kWhite);
}

void paintZombie(SpriteCanvas& c) {
  const Color ink = hex(0x1a2a14);
  c.outlined(rect({22, 18}, {106, 114}, 18), vertical(18, hex(0x9ccc7a), 114, hex(0x5e8a46)), ink, 4);
  c.fill(rect({22, 18}, {106, 40}, 14), hex(0x3a2a1a));  // hair
  c.fill(ellipse({46, 60}, {13, 10}), hex(0xfff4c0));
  c.fill(ellipse({82, 62}, {11, 9}), hex(0xfff4c0));
  c.fill(circle({48, 62}, 5), hex(0xc01c1c));
  c.fill(circle({80, 63}, 4), hex(0xc01c1c));
  c.fill(rect({40, 86}, {90, 100}, 4), hex(0x2a1010));
  for (int i = 0; i < 4; ++i)
    c.fill(rect({46.0f + static_cast<float>(i) * 11, 86}, {52.0f + static_cast<float>(i) * 11, 93}), hex(0xf0e8c0));
  c.fill(segment({28, 76}, {40, 70}, 3), withAlpha(hex(0x7a1010), 0.8f));
}

void paintHeadshot(SpriteCanvas& c) {
  paintSkull(c);
  c.fill(ring({64, 60}, 54, 6), hex(0xff3030));
  c.fill(segment({64, 0}, {64, 20}, 6), hex(0xff3030));
  c.fill(segment({0, 60}, {18, 60}, 6), hex(0xff3030));
  c.fill(segment({110, 60}, {128, 60}, 6), hex(0xff3030));
}

void paintBullet(SpriteCanvas& c) {
  c.outlined(intersect(ellipse({16, 34}, {10, 30}), rect({0, 0}, {32, 34})),
             vertical(4, hex(0xffd08a), 34, hex(0xb8742a)), hex(0x4a2a0a), 2);
  c.outlined(rect({6, 34}, {26, 88}, 2), vertical(34, hex(0xffe27a), 88, hex(0xc08a18)), hex(0x4a2a0a), 2);
}

void paintGrenade(SpriteCanvas& c) {
  const Color ink = hex(0x1a2410);
  c.outlined(ellipse({60, 76}, {34, 40}), vertical(36, hex(0x7a9a4a), 116, hex(0x3a5a22)), ink, 4);
  for (float y : {62.0f, 82.0f}) c.fill(rect({28, y}, {92, y + 3}), withAlpha(ink, 0.5f));
  c.fill(rect({58, 36}, {61, 116}), withAlpha(ink, 0.4f));
  c.outlined(rect({46, 22}, {74, 40}, 3), vertical(22, hex(0xb8b8b8), 40, hex(0x6a6a6a)), ink, 3);
  c.outlined(polygon({{70, 24}, {104, 34}, {100, 80}, {92, 80}, {94, 40}, {70, 32}}), hex(0x9a9a9a), ink, 2);
  c.fill(ring({40, 20}, 11, 4), hex(0xd0d0d0));
}

// ---- touch controls ----

void paintJoystickBase(SpriteCanvas& c) {
  c.fill(circle({96, 96}, 94), withAlpha(kWhite, 0.18f));
  c.fill(ring({96, 96}, 90, 5), withAlpha(kWhite, 0.6f));
  for (int i = 0; i < 4; ++i) {
    const float a = kPi * 0.5f * static_cast<float>(i);
    const Vec2 d(std::cos(a), std::sin(a));
    c.fill(arrowHead(Vec2(96) + d * 80.0f, d, 12), withAlpha(kWhite, 0.55f));
  }
}

void paintJoystickKnob(SpriteCanvas& c) {
  c.fill(circle({48, 48}, 46), withAlpha(kWhite, 0.5f));
  c.fill(circle({48, 48}, 38), Paint::radial({40, 38}, 46, withAlpha(kWhite, 0.95f), withAlpha(hex(0xc8c8c8), 0.85f)));
}

// ---- weapons: side views, muzzle to the right ----

const Color kGunInk = hex(0x101214);
Paint steel(float y0, float y1) { return vertical(y0, hex(0x7a8088), y1, hex(0x2a2e34)); }
Paint darkSteel(float y0, float y1) { return vertical(y0, hex(0x50555c), y1, hex(0x1c1f24)); }
Paint wood(float y0, float y1) { return vertical(y0, hex(0xc0783a), y1, hex(0x6a3816)); }

void gunPart(SpriteCanvas& c, const Shape& s, const Paint& p) { c.outlined(s, p, kGunInk, 3); }

void paintPistol(SpriteCanvas& c) {
  gunPart(c, polygon({{96, 60}, {126, 60}, {118, 100}, {88, 100}}), darkSteel(60, 100));                  // grip
  gunPart(c, subtract(rect({112, 56}, {142, 80}, 8), rect({118, 60}, {136, 74}, 5)), darkSteel(56, 80));  // guard
  gunPart(c, rect({86, 46}, {176, 62}, 3), darkSteel(46, 62));                                            // frame
  gunPart(c, rect({80, 30}, {184, 50}, 4), steel(30, 50));                                                // slide
  c.fill(rect({84, 33}, {178, 37}, 2), withAlpha(kWhite, 0.35f));
  for (int i = 0; i < 4; ++i)
    c.fill(rect({90.0f + static_cast<float>(i) * 5, 36}, {92.0f + static_cast<float>(i) * 5, 48}), kGunInk);
}

void paintRevolver(SpriteCanvas& c) {
  gunPart(c, polygon({{78, 54}, {104, 56}, {100, 100}, {70, 96}}), wood(54, 100));
  gunPart(c, subtract(rect({100, 54}, {128, 78}, 8), rect({106, 58}, {122, 72}, 5)), darkSteel(54, 78));
  gunPart(c, rect({84, 34}, {126, 58}, 5), darkSteel(34, 58));  // frame
  gunPart(c, rect({100, 30}, {134, 58}, 7), steel(30, 58));     // cylinder
  for (float x : {108.0f, 118.0f, 128.0f}) c.fill(rect({x, 34}, {x + 3, 54}), withAlpha(kGunInk, 0.6f));
  gunPart(c, rect({132, 34}, {208, 46}, 3), steel(34, 46));                          // barrel
  gunPart(c, rect({198, 28}, {204, 36}, 1), darkSteel(28, 36));                      // front sight
  gunPart(c, polygon({{80, 34}, {88, 22}, {96, 24}, {92, 36}}), darkSteel(22, 36));  // hammer
}

void paintSmg(SpriteCanvas& c) {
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
  gunPart(c, rect({104, 52}, {226, 60}, 3), darkSteel(52, 60));                          // tube
  gunPart(c, rect({68, 38}, {248, 50}, 3), steel(38, 50));                               // barrel
  gunPart(c, rect({66, 36}, {118, 62}, 4), steel(36, 62));                               // receiver
  gunPart(c, rect({136, 50}, {190, 66}, 5), wood(50, 66));                               // pump
  for (int i = 0; i < 4; ++i)
    c.fill(rect({144.0f + static_cast<float>(i) * 11, 53}, {147.0f + static_cast<float>(i) * 11, 63}),
           withAlpha(kGunInk, 0.5f));
  gunPart(c, subtract(rect({84, 58}, {110, 78}, 7), rect({90, 60}, {104, 72}, 4)), darkSteel(58, 78));
  c.fill(rect({72, 40}, {244, 43}, 1.5f), withAlpha(kWhite, 0.35f));
}

void paintRifle(SpriteCanvas& c) {
  gunPart(c, polygon({{6, 42}, {62, 40}, {62, 60}, {14, 74}}), darkSteel(40, 74));          // stock
  gunPart(c, polygon({{118, 58}, {140, 58}, {152, 100}, {132, 104}}), darkSteel(58, 104));  // curved mag
  gunPart(c, polygon({{84, 58}, {102, 58}, {96, 88}, {78, 88}}), darkSteel(58, 88));        // grip
  gunPart(c, rect({60, 38}, {178, 60}, 3), steel(38, 60));                                  // receiver
  gunPart(c, rect({176, 40}, {222, 58}, 4), darkSteel(40, 58));                             // handguard
  gunPart(c, rect({220, 45}, {250, 51}, 1), steel(45, 51));                                 // barrel
  gunPart(c, polygon({{208, 40}, {212, 24}, {218, 24}, {218, 40}}), darkSteel(24, 40));     // front sight
  gunPart(c, rect({96, 28}, {146, 38}, 2), darkSteel(28, 38));                              // rail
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
  for (float x : {102.0f, 136.0f}) gunPart(c, rect({x, 30}, {x + 8, 42}), darkSteel(30, 42));      // mounts
  gunPart(c, rect({86, 18}, {156, 32}, 6), darkSteel(18, 32));                                     // scope tube
  gunPart(c, rect({80, 16}, {94, 34}, 3), steel(16, 34));
  gunPart(c, rect({150, 15}, {166, 35}, 3), steel(15, 35));
  c.fill(rect({92, 20}, {150, 23}, 1.5f), withAlpha(kWhite, 0.3f));
  c.fill(unite(segment({200, 52}, {186, 84}, 3), segment({200, 52}, {214, 84}, 3)), kGunInk);  // bipod
}

void paintLmg(SpriteCanvas& c) {
  gunPart(c, polygon({{6, 40}, {58, 38}, {58, 62}, {10, 72}}), darkSteel(38, 72));
  gunPart(c, rect({104, 60}, {150, 96}, 6), vertical(60, hex(0x6a7a4a), 96, hex(0x3a4a26)));  // ammo box
  gunPart(c, polygon({{74, 60}, {92, 60}, {86, 90}, {68, 90}}), darkSteel(60, 90));
  gunPart(c, rect({56, 32}, {170, 62}, 4), steel(32, 62));
  gunPart(c, rect({168, 40}, {210, 56}, 4), darkSteel(40, 56));
  gunPart(c, rect({206, 44}, {252, 52}, 2), steel(44, 52));
  c.fill(unite(segment({214, 52}, {200, 92}, 4), segment({214, 52}, {228, 92}, 4)), kGunInk);
  gunPart(c, rect({96, 24}, {140, 32}, 2), darkSteel(24, 32));
}

void paintRpg(SpriteCanvas& c) {
  gunPart(c, rect({20, 42}, {196, 60}, 4), vertical(42, hex(0x7a8a5a), 60, hex(0x3e4a2a)));  // tube
  gunPart(c, rect({14, 38}, {40, 64}, 3), darkSteel(38, 64));                                // rear flare
  gunPart(c, polygon({{196, 40}, {224, 36}, {252, 51}, {224, 66}, {196, 62}}),
          vertical(36, hex(0x9aa070), 66, hex(0x4a5030)));
  gunPart(c, polygon({{94, 60}, {110, 60}, {104, 90}, {88, 90}}), darkSteel(60, 90));
  gunPart(c, polygon({{140, 60}, {156, 60}, {152, 84}, {136, 84}}), darkSteel(60, 84));
  gunPart(c, rect({104, 28}, {122, 42}, 2), darkSteel(28, 42));
  c.fill(rect({24, 45}, {192, 48}, 1.5f), withAlpha(kWhite, 0.3f));
}

void paintKnife(SpriteCanvas& c) {
  gunPart(c, rect({40, 48}, {104, 66}, 7), vertical(48, hex(0x3a3a3a), 66, hex(0x141414)));
  gunPart(c, rect({102, 40}, {112, 74}, 2), steel(40, 74));
  gunPart(c, polygon({{112, 46}, {214, 46}, {240, 54}, {214, 64}, {112, 66}}),
          vertical(46, hex(0xe8ecf0), 66, hex(0x8a9098)));
  c.fill(rect({116, 56}, {206, 58}), withAlpha(kGunInk, 0.35f));
}

// ---- profile pictures ----

struct Face {
  std::uint32_t background, skin, hair, shirt;
  int hairStyle;  // 0 short, 1 long, 2 cap, 3 helmet, 4 bald with beard, 5 mohawk
  bool glasses;
};

void paintFace(SpriteCanvas& c, const Face& f) {
  const Color ink = hex(0x1a1410);
  c.fill(circle({64, 64}, 63),
         vertical(0, hex(f.background), 128,
                  Color{hex(f.background).r * 0.6f, hex(f.background).g * 0.6f, hex(f.background).b * 0.6f, 1}));
  Shape body = intersect(ellipse({64, 128}, {46, 36}), circle({64, 64}, 63));
  c.outlined(
      body,
      vertical(92, hex(f.shirt), 128, Color{hex(f.shirt).r * 0.7f, hex(f.shirt).g * 0.7f, hex(f.shirt).b * 0.7f, 1}),
      ink, 3);
  c.fill(rect({54, 80}, {74, 98}, 4), hex(f.skin));
  if (f.hairStyle == 1) c.fill(rect({32, 34}, {96, 96}, 20), hex(f.hair));
  c.outlined(
      ellipse({64, 58}, {28, 32}),
      vertical(26, hex(f.skin), 90, Color{hex(f.skin).r * 0.85f, hex(f.skin).g * 0.85f, hex(f.skin).b * 0.85f, 1}), ink,
      3);
  switch (f.hairStyle) {
    case 0:
    case 1:
      c.fill(intersect(ellipse({64, 46}, {31, 24}), rect({0, 0}, {128, 44})), hex(f.hair));
      break;
    case 2:
      c.outlined(intersect(ellipse({64, 44}, {32, 24}), rect({0, 0}, {128, 42})), hex(f.hair), ink, 2);
      c.fill(rect({60, 36}, {104, 44}, 4), hex(f.hair));
      break;
    case 3:
      c.outlined(
          intersect(ellipse({64, 48}, {35, 30}), rect({0, 0}, {128, 46})),
          vertical(18, hex(f.hair), 46, Color{hex(f.hair).r * 0.6f, hex(f.hair).g * 0.6f, hex(f.hair).b * 0.6f, 1}),
          ink, 2);
      c.fill(rect({28, 42}, {100, 48}, 3), Color{hex(f.hair).r * 0.5f, hex(f.hair).g * 0.5f, hex(f.hair).b * 0.5f, 1});
      break;
    case 4:
      c.fill(intersect(ellipse({64, 70}, {28, 22}), rect({0, 70}, {128, 128})), hex(f.hair));
      break;
    case 5:
      c.fill(rect({56, 18}, {72, 40}, 4), hex(f.hair));
      break;
    default:
      break;
  }
  c.fill(ellipse({53, 60}, {4, 5}), ink);
  c.fill(ellipse({75, 60}, {4, 5}), ink);
  c.fill(arc({64, 66}, 12, 0.5f, kPi - 0.5f, 3, 8), ink);
  if (f.glasses) {
    c.fill(ring({53, 60}, 9, 3), ink);
    c.fill(ring({75, 60}, 9, 3), ink);
    c.fill(segment({62, 60}, {66, 60}, 3), ink);
  }
}

const Face kFaces[] = {
    {0x3a7bd5, 0xf2c8a0, 0x3a2416, 0xd04a3a, 0, false}, {0xe0903a, 0xc08a60, 0x1a1a1a, 0x2f6f3a, 2, false},
    {0x8a4ad0, 0xf6d2b8, 0xe0b050, 0x2a4a8a, 1, false}, {0x2aa08a, 0x8a5a3a, 0x141414, 0xe0b040, 4, false},
    {0xd04a6a, 0xf0c0a0, 0x7a3a1a, 0x303540, 5, false}, {0x4a5a6a, 0xe8b890, 0x4a5a3a, 0x6a7a4a, 3, false},
    {0x3aa0d0, 0xf4d0b0, 0x5a3a20, 0xf0f0f0, 0, true},  {0xa0a03a, 0x6a4228, 0x2a1a10, 0xd06a2a, 1, true},
};

}  // namespace

void registerBuiltinSprites(SpriteAtlas& atlas) {
  auto add = [&](const char* name, int w, int h, void (*fn)(SpriteCanvas&), int border = 0) {
    atlas.define({name, w, h, border, fn});
  };
  add("white", 8, 8, paintWhite);
  add("circle", 64, 64, paintCircle);
  add("circle_soft", 64, 64, paintCircleSoft);
  add("ring", 64, 64, paintRing);
  add("rounded", 48, 48, paintRounded, 16);
  add("panel", 64, 64, paintPanel, 22);
  add("button", 96, 48, paintButton, 20);
  add("button_round", 96, 96, paintButtonRound);
  add("gradient_v", 4, 64, paintGradientV);
  add("vignette", 128, 128, paintVignette);
  add("bar", 32, 16, paintBar, 7);
  add("missing", 64, 64, paintMissing);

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
  add("icon_skull", 128, 128, paintSkull);

  add("crosshair", 64, 64, paintCrosshair);
  add("heart", 128, 128, paintHeart);
  add("shield", 128, 128, paintShield);
  add("medkit", 128, 128, paintMedkit);
  add("zombie", 128, 128, paintZombie);
  add("headshot", 128, 128, paintHeadshot);
  add("bullet", 32, 96, paintBullet);
  add("grenade", 128, 128, paintGrenade);
  add("joystick_base", 192, 192, paintJoystickBase);
  add("joystick_knob", 96, 96, paintJoystickKnob);

  add("weapon_pistol", 256, 112, paintPistol);
  add("weapon_revolver", 256, 112, paintRevolver);
  add("weapon_smg", 256, 112, paintSmg);
  add("weapon_shotgun", 256, 112, paintShotgun);
  add("weapon_rifle", 256, 112, paintRifle);
  add("weapon_sniper", 256, 112, paintSniper);
  add("weapon_lmg", 256, 112, paintLmg);
  add("weapon_rpg", 256, 112, paintRpg);
  add("weapon_knife", 256, 112, paintKnife);

  static const char* const kFaceNames[] = {"profile_0", "profile_1", "profile_2", "profile_3",
                                           "profile_4", "profile_5", "profile_6", "profile_7"};
  for (int i = 0; i < 8; ++i) {
    const Face face = kFaces[i];
    atlas.define({kFaceNames[i], 128, 128, 0, [face](SpriteCanvas& c) { paintFace(c, face); }});
  }
}

}  // namespace engine::render
