// Procedural pictures and the UI atlas, on the CPU (no GL).
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/render/render_scene.h"
#include "engine/render/sprite_atlas.h"
#include "engine/render/ui_bridge.h"
#include "engine/render/ui_painter.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "engine/ui/sprite_registry.h"

using namespace engine;
using namespace engine::render;

namespace {
// Sums the alpha bytes, every fourth one from index 3, as fractions of 255 and divides by the
// pixel count. Multiplying the result by width times height gives the painted area in pixels. An
// image with no pixels would divide zero by zero, so callers pass only pictures that have been
// painted.
double coverage(const Image& img) {
  double a = 0;
  for (std::size_t i = 3; i < img.rgba.size(); i += 4) a += img.rgba[i] / 255.0;
  return a / (static_cast<double>(img.width) * img.height);
}
}  // namespace

TEST(SpriteCanvas, EdgesAreAntialiasedAndAreasAreRight) {
  SpriteCanvas c(64, 64);
  // The fractional radius keeps the edge off the pixel grid. The area should be 3.14159 * 20.3 *
  // 20.3, about 1295 pixels, and the check allows one per cent, about 13 pixels, for the
  // antialiased rim.
  c.fill(shape::circle({32, 32}, 20.3f), Color{1, 1, 1, 1});
  const Image img = c.image();
  EXPECT_NEAR(coverage(img) * 64 * 64, 3.14159 * 20.3 * 20.3, 3.14159 * 20.3 * 20.3 * 0.01);
  EXPECT_EQ(img.at(32, 32).a, 1.0f);
  EXPECT_EQ(img.at(2, 2).a, 0.0f);
  // A pixel straddling the edge is partly covered.
  const float edge = img.at(32 + 20, 32).a;
  // The circle reaches x = 32 + 20.3 = 52.3, so the pixel spanning 52 to 53 is cut by the edge and
  // can be neither empty nor full.
  EXPECT_GT(edge, 0.0f);
  EXPECT_LT(edge, 1.0f);

  // Polygons: inside negative, outside positive, whichever way the points go round.
  for (bool reversed : {false, true}) {
    std::vector<Vec2> tri = {{10, 10}, {50, 10}, {30, 50}};
    if (reversed) std::reverse(tri.begin(), tri.end());
    const Shape s = shape::polygon(tri);
    EXPECT_LT(s.distance({30, 20}), 0.0f);
    EXPECT_GT(s.distance({5, 5}), 0.0f);
    // The nearest edge is the flat one at y = 10, which spans x from 10 to 50, so the point at y =
    // 5 is 5 away. The value is a true distance in pixels, not just a sign.
    EXPECT_NEAR(s.distance({30, 5}), 5.0f, 1e-4f);
  }
  // Subtracting cuts a hole; translucent paint blends over what is there.
  SpriteCanvas d(32, 32);
  d.fill(shape::subtract(shape::rect({0, 0}, {32, 32}), shape::circle({16, 16}, 8)), Color{1, 0, 0, 1});
  d.fill(shape::rect({0, 0}, {32, 32}), Color{0, 0, 1, 0.5f});
  const Image di = d.image();
  // Over the hole there is nothing to mix with, so the blue stays at full strength and only alpha
  // is halved: colours are read back without alpha multiplied in.
  EXPECT_NEAR(di.at(16, 16).b, 1.0f, 0.01f);
  EXPECT_NEAR(di.at(16, 16).a, 0.5f, 0.01f);
  // Outside the hole, half-transparent blue over opaque red leaves red at 1 * 0.5 = 0.5, while
  // alpha is 0.5 + 1 * 0.5 = 1.
  EXPECT_NEAR(di.at(2, 2).r, 0.5f, 0.01f);
  EXPECT_NEAR(di.at(2, 2).a, 1.0f, 0.01f);
}

// Every picture, the engine's and the game's (linked into every test program), paints
// something visible and of its own: a painter that throws its shapes outside the canvas, or
// two names drawing the same thing, shows up here.
TEST(SpriteAtlas, EveryBuiltInSpritePaintsADistinctPicture) {
  const SpriteAtlas& atlas = SpriteAtlas::instance();
  const auto names = atlas.names();
  // Only a lower bound, because the atlas is one instance shared by the whole program and other
  // tests add sprites to it that stay there.
  ASSERT_GE(names.size(), 60u);
  for (const char* required : {"coin", "gold", "chest", "chest_open", "button", "panel", "weapon_pistol",
                               "weapon_rifle", "weapon_shotgun", "weapon_sniper", "profile_0", "profile_7",
                               "joystick_base", "crosshair", "heart", "icon_lock", "missing", "white"})
    EXPECT_NE(atlas.find(required), nullptr) << required;
  // One hash of the pixel bytes for each painted picture. Two names with identical pixels collapse
  // into one entry, which the count after the loop notices.
  std::set<std::size_t> hashes;
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    const SpriteInfo* info = atlas.find(name);
    if (info->meshIcon) continue;  // drawn by a renderer, tested there
    const Image img = atlas.paint(name);
    ASSERT_EQ(img.width, info->width);
    ASSERT_EQ(img.height, info->height);
    const double cov = coverage(img);
    EXPECT_GT(cov, 0.02) << "almost nothing painted";
    // The border is taken from both sides, so twice its width must leave at least one pixel of
    // middle to stretch. On a 16 pixel sprite a border of 7 passes and 8 fails.
    EXPECT_LT(info->border * 2, std::min(info->width, info->height)) << "nine-slice border too wide";
    hashes.insert(std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(img.rgba.data()), img.rgba.size())));
  }
  // Mesh icons were skipped in the loop, so they are left out of the expected count too. Each pair
  // of equal pictures makes the set one entry short.
  EXPECT_EQ(hashes.size(),
            static_cast<std::size_t>(std::count_if(names.begin(), names.end(),
                                                   [&](const std::string& n) { return !atlas.find(n)->meshIcon; })));
  // An unknown name gives an empty image, not an exception.
  EXPECT_TRUE(atlas.paint("no_such_sprite").rgba.empty());
}

TEST(SpriteAtlas, ASetRegisteredOnceTheAtlasExistsIsDefinedAtOnce) {
  SpriteAtlas& atlas = SpriteAtlas::instance();
  // Fetching the instance first matters: the set is then registered with an atlas that already
  // exists, and its function has to run at once instead of waiting for the atlas to be created.
  const int before = atlas.version();
  SpriteAtlas::registerSet("test_late", [](SpriteAtlas& a) {
    a.define({"test_late_dot", 16, 16, 0, [](SpriteCanvas& c) {
                c.fill(shape::circle({8, 8}, 6), Color{1, 0, 0, 1});
              }});
  });
  ASSERT_NE(atlas.find("test_late_dot"), nullptr);
  EXPECT_GT(atlas.version(), before) << "a renderer rebuilds its atlas";
  EXPECT_NEAR(atlas.paint("test_late_dot").at(8, 8).r, 1.0f, 1e-3f);
}

// Painted early on worker threads, the pictures are the ones painted one by one; a picture
// defined (or redefined) after the painting began is not missed.
TEST(SpriteAtlas, PaintingStartedEarlyGivesTheSamePicturesAndSeesLaterDefinitions) {
  SpriteAtlas& atlas = SpriteAtlas::instance();
  // The colour is captured by value because the returned painter runs after this lambda has ended,
  // possibly on a worker thread.
  auto dot = [](Color c) { return [c](SpriteCanvas& canvas) { canvas.fill(shape::circle({8, 8}, 6), c); }; };
  // Defined before the painting starts, so the second pass replaces a picture that the early
  // painting has already taken on in red.
  atlas.define({"test_early_dot", 16, 16, 0, dot({1, 0, 0, 1})});
  for (bool redefine : {false, true}) {
    SCOPED_TRACE(redefine);
    atlas.startPainting();
    // This falls between starting the work and collecting it. The red picture painted early is now
    // out of date and must not be handed back.
    if (redefine) atlas.define({"test_early_dot", 16, 16, 0, dot({0, 0, 1, 1})});
    const std::vector<Image> images = atlas.paintAll();
    const auto& table = atlas.sprites();
    // Images and table entries pair up by index, so the sizes have to match before the loop reads
    // both.
    ASSERT_EQ(images.size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
      SCOPED_TRACE(table[i].name);
      const Image one = atlas.paint(table[i].name);
      EXPECT_EQ(images[i].width, one.width);
      EXPECT_EQ(images[i].height, one.height);
      EXPECT_TRUE(images[i].rgba == one.rgba);
    }
    const Image mine = atlas.paint("test_early_dot");
    // The dot is red in the first pass, with no blue, and blue in the second. The loop above has
    // already shown that the collected picture equals this one.
    EXPECT_NEAR(mine.at(8, 8).b, redefine ? 1.0f : 0.0f, 1e-3f);
  }
}

TEST(UiPainter, TheAtlasPacksFontsAndEverySpriteWithoutOverlap) {
  UiPainter painter;
  std::string error;
  ASSERT_TRUE(painter.buildAtlas({}, error)) << error;
  int w = 0, h = 0;
  // The call also writes the atlas size into w and h, which the checks below depend on.
  ASSERT_NE(painter.atlasPixels(w, h), nullptr);
  EXPECT_GT(w, 0);
  EXPECT_LE(w, 4096);
  EXPECT_LE(h, 4096);
  struct Box {
    Vec2 a, b;
  };
  // Corners of the sprites placed so far, in texture coordinates. Each new sprite is compared with
  // all of them.
  std::vector<Box> boxes;
  for (const auto& name : SpriteAtlas::instance().names()) {
    Vec2 uv0, uv1;
    ASSERT_TRUE(painter.spriteUv(name, uv0, uv1)) << name;
    EXPECT_GE(uv0.x, 0.0f);
    EXPECT_LE(uv1.y, 1.0f);
    const SpriteInfo* info = SpriteAtlas::instance().find(name);
    // Scaling the coordinate span by the atlas width must give the sprite's own width back:
    // pictures are packed one texel per pixel, without resizing.
    EXPECT_NEAR((uv1.x - uv0.x) * static_cast<float>(w), static_cast<float>(info->width), 0.01f) << name;
    // Two boxes overlap only if their ranges cross on both axes. The comparisons are strict, so
    // sprites that merely share an edge pass.
    for (const Box& o : boxes)
      EXPECT_FALSE(uv0.x < o.b.x && o.a.x < uv1.x && uv0.y < o.b.y && o.a.y < uv1.y) << name << " overlaps";
    boxes.push_back({uv0, uv1});
  }
  EXPECT_FALSE(painter.hasSprite("no_such_sprite"));
}

TEST(UiPainter, TextMeasuresScaleWithSizeAndWrap) {
  UiPainter painter;
  std::string error;
  ASSERT_TRUE(painter.buildAtlas({}, error)) << error;
  const Vec2 small = painter.measureText("ZOMBIES LEFT", 20);
  const Vec2 big = painter.measureText("ZOMBIES LEFT", 40);
  EXPECT_GT(small.x, 60.0f);
  // Twice the size should give twice the width. The tolerance of 0.02 leaves room for small
  // differences between the glyphs used for each size.
  EXPECT_NEAR(big.x / small.x, 2.0f, 0.02f);
  EXPECT_NEAR(small.y, 20.0f, 1.0f);
  EXPECT_GT(painter.measureText("ZOMBIES LEFT", 20, FontStyle::Bold).x, small.x) << "bold is wider";
  // Seven letters against two is a ratio of 3.5, so three times the short width must still be less
  // than the long one.
  EXPECT_LT(painter.measureText("WW", 20).x * 3, painter.measureText("WWWWWWW", 20).x);
  // The last argument is the wrap width. The result may exceed it by at most one pixel, and at
  // size 20 a height of 60 means three lines.
  const Vec2 wrapped = painter.measureText("the quick brown fox jumps over the lazy dog", 20, FontStyle::Regular, 120);
  EXPECT_LE(wrapped.x, 121.0f);
  EXPECT_GE(wrapped.y, 60.0f) << "three lines or more";
  // A newline breaks the line even without a wrap width, giving two lines of 20.
  EXPECT_NEAR(painter.measureText("a\nb", 20).y, 40.0f, 1.0f);
}

TEST(UiPainter, AMissingFontFallsBackToTheBuiltInOne) {
  UiPainter painter;
  UiFontOptions options;
  options.regularPath = "/nonexistent/font.ttf";
  options.boldPath = "";
  // The capture has to exist before the atlas is built, since that is when the missing font is
  // reported.
  LogCapture log;
  std::string error;
  ASSERT_TRUE(painter.buildAtlas(options, error)) << error;
  // The missing path is named in exactly one warning, although building the atlas still succeeds
  // and text can still be measured.
  EXPECT_EQ(log.count(LogLevel::Warning, "/nonexistent/font.ttf"), 1);
  EXPECT_GT(painter.measureText("HELLO", 24).x, 20.0f);
}

namespace {
// Copies the RGBA bytes out so that the atlases of two painters can be compared as vectors. The
// first call fills w and h, which the copy then uses for its length, four bytes per texel. Without
// pixels the result is empty, which is why the reference is checked for being non-empty.
std::vector<unsigned char> atlasCopy(const UiPainter& painter, int& w, int& h) {
  const unsigned char* px = painter.atlasPixels(w, h);
  return px ? std::vector<unsigned char>(px, px + static_cast<std::size_t>(w) * h * 4) : std::vector<unsigned char>{};
}
}  // namespace

// Packing started early must give the atlas packing at build time gives, and be dropped when
// the fonts asked for or the sprite table changed in between.
TEST(UiPainter, AnEarlyPackingIsUsedOnlyWhileItStillFits) {
  const UiFontOptions options;
  std::string error;
  // Built with no early packing started in this test, this painter supplies the atlas the others
  // are compared with.
  UiPainter plain;
  ASSERT_TRUE(plain.buildAtlas(options, error)) << error;
  int w0 = 0, h0 = 0;
  const auto reference = atlasCopy(plain, w0, h0);
  ASSERT_FALSE(reference.empty());

  UiPainter::startPacking(options);
  UiPainter early;
  ASSERT_TRUE(early.buildAtlas(options, error)) << error;
  int w = 0, h = 0;
  EXPECT_EQ(atlasCopy(early, w, h), reference) << "the same atlas, packed early";
  EXPECT_EQ(w, w0);
  EXPECT_EQ(h, h0);

  // Started beside the painting, the packing copies the pictures in and makes the mip levels
  // itself: the same atlas, and the levels made from it at build time, handed over once.
  SpriteAtlas::instance().startPainting();
  // The second argument is the number of mip levels to prepare, and it matches the count asked for
  // below.
  UiPainter::startPacking(options, 2);
  UiPainter filled;
  ASSERT_TRUE(filled.buildAtlas(options, error)) << error;
  EXPECT_EQ(atlasCopy(filled, w, h), reference) << "the same atlas, filled early";
  // Rounds the height up to a multiple of four so that it can be halved twice without a remainder:
  // 1021 becomes 1024, and 1024 stays as it is.
  const int padded = (h0 + 3) & ~3;
  const auto levels = filled.takeMipLevels(2, padded);
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_TRUE(levels == engine::render::atlasMipLevels(reference.data(), w0, padded, h0, 2));
  // The first call gave the levels away, so a second one with the same arguments finds none.
  EXPECT_TRUE(filled.takeMipLevels(2, padded).empty());

  UiFontOptions other = options;
  // Packing is started for these sizes, but the painter is then built with the original options,
  // so the early result does not fit and has to be ignored.
  other.sizes = {22, 46};
  UiPainter::startPacking(other);
  UiPainter asked;
  ASSERT_TRUE(asked.buildAtlas(options, error)) << error;
  EXPECT_EQ(atlasCopy(asked, w, h), reference) << "packed for other fonts: packed again";

  // The order is the point here: the packing starts first and the sprite is defined afterwards,
  // which makes the packed table out of date.
  UiPainter::startPacking(options);
  SpriteInfo late;
  late.name = "test_defined_after_packing";
  late.width = 40;
  late.height = 24;
  late.paint = [](SpriteCanvas& c) { c.fill(shape::rect({0, 0}, {40, 24}), Color{1, 0, 0, 1}); };
  SpriteAtlas::instance().define(late);
  UiPainter stale;
  ASSERT_TRUE(stale.buildAtlas(options, error)) << error;
  Vec2 uv0, uv1;
  ASSERT_TRUE(stale.spriteUv(late.name, uv0, uv1)) << "a sprite defined after the packing started";
  const unsigned char* px = stale.atlasPixels(w, h);
  // The sprite's corner in texels plus half its 40 by 24 size, which lands in the middle of the
  // picture, well away from any rounding at its edges.
  const int x = static_cast<int>(uv0.x * static_cast<float>(w)) + 20,
            y = static_cast<int>(uv0.y * static_cast<float>(h)) + 12;
  // Rows follow one another with four bytes per texel, so channel 0 is red and channel 3 is alpha.
  // Both are full for the opaque red painter.
  EXPECT_EQ(px[(static_cast<std::size_t>(y) * w + x) * 4 + 0], 255) << "its picture is in the atlas";
  EXPECT_EQ(px[(static_cast<std::size_t>(y) * w + x) * 4 + 3], 255);
}

TEST(UiBridge, SpritesAreRegisteredWithTheWidgetLayerHeadless) {
  World world;
  registerSprites(world);
  const auto& registry = world.system<ui::SpriteRegistry>();
  EXPECT_EQ(registry.count(), SpriteAtlas::instance().sprites().size());
  const ui::SpriteInfo* coin = registry.find("coin");
  ASSERT_NE(coin, nullptr);
  EXPECT_EQ(coin->size, Vec2(128, 128));
  const ui::SpriteInfo* button = registry.find("button");
  ASSERT_NE(button, nullptr);
  // A Vec4 built from one number repeats it, so the single border width of the atlas entry applies
  // to all four sides.
  EXPECT_EQ(button->border, Vec4(static_cast<float>(SpriteAtlas::instance().find("button")->border)));
}

TEST(MeshIcons, DefinitionsReadFromDataAndBadOnesNameTheirPlace) {
  SpriteAtlas& atlas = SpriteAtlas::instance();
  // The second argument is the name that errors report as their file; the JSON itself is already
  // parsed here.
  atlas.loadMeshIcons(nlohmann::json::parse(R"({"icons": {"test_icon_smg": {"size": [200, 90], "view": [0, -90, 0],
      "parts": [{"generator": "bevelbox", "params": {"size": [0.08, 0.1, 0.4]}, "color": "#666a70"},
                {"generator": "cylinder", "position": [0, 0, 0.3], "rotation": [90, 0, 0], "scale": [1, 0.5, 1]}]}}})"),
                      "data/icons.json");
  const SpriteInfo* icon = atlas.find("test_icon_smg");
  ASSERT_NE(icon, nullptr);
  ASSERT_NE(icon->meshIcon, nullptr);
  EXPECT_EQ(icon->width, 200);
  ASSERT_EQ(icon->meshIcon->parts.size(), 2u);
  EXPECT_EQ(icon->meshIcon->parts[1].position, Vec3(0, 0, 0.3f));
  EXPECT_TRUE(atlas.paint("test_icon_smg").rgba.empty()) << "only the renderer can draw it";

  // Each row holds a broken document, the pointer the error should start with and a piece of its
  // message.
  const struct {
    const char* doc;
    const char* pointer;
    const char* what;
  } bad[] = {
      {R"({"icons": {"x": {"parts": [{"generator": "bocks"}]}}})", "/icons/x/parts/0/generator",
       "unknown mesh generator"},
      {R"({"icons": {"x": {"parts": [{"params": {}}]}}})", "/icons/x/parts/0", "needs a \"generator\""},
      {R"({"icons": {"x": {"parts": []}}})", "/icons/x", "at least one part"},
      {R"({"icons": {"x": {"size": [4000, 10], "parts": [{"generator": "box"}]}}})", "/icons/x/size", "8..1024"},
      {R"({"icons": {"x": {"zoom": 2, "parts": [{"generator": "box"}]}}})", "/icons/x/zoom", "zoom"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.doc);
    // The version rises when something is defined, so comparing it afterwards shows whether a
    // rejected document left anything behind.
    const int before = atlas.version();
    try {
      atlas.loadMeshIcons(nlohmann::json::parse(c.doc), "data/icons.json");
      ADD_FAILURE() << "accepted";
    } catch (const DataError& e) {
      // Searching backwards from position 0 is a starts-with test, so an error pointing deeper
      // inside the expected place passes as well.
      EXPECT_EQ(e.pointer().rfind(c.pointer, 0), 0u) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
    }
    EXPECT_EQ(atlas.version(), before) << "nothing defined from a bad file";
  }
}

TEST(MeshIcons, AModelsPartsArePosedRelativeToItsRoot) {
  World world;
  GameObject* gun = world.createObject("Gun");
  gun->setPosition({10, 2, -3});  // where the model stands does not matter
  gun->setRotation(eulerDegrees({0, 70, 0}));
  GameObject* barrel = world.createObject("Barrel", gun);
  barrel->setLocalPosition({0, 0.05f, 0.4f});
  barrel->setLocalRotation(eulerDegrees({90, 0, 0}));
  barrel->setLocalScale({1, 2, 1});
  auto* mr = barrel->addComponent<MeshRenderer>();
  mr->setGenerator("cylinder", MeshParams{});
  mr->color = {0.2f, 0.2f, 0.2f, 1};
  // This child has no mesh renderer and must add no part, so the icon is expected to have exactly
  // one.
  world.createObject("Empty", gun);
  const MeshIcon icon = meshIconFromObject(*gun);
  ASSERT_EQ(icon.parts.size(), 1u);
  const IconPart& p = icon.parts[0];
  EXPECT_EQ(p.generator.name, "cylinder");
  // The expected pose is the barrel's local one. The gun's own position and its 70 degree turn
  // must have cancelled out.
  EXPECT_NEAR(glm::distance(p.position, Vec3(0, 0.05f, 0.4f)), 0.0f, 1e-4f);
  EXPECT_NEAR(glm::distance(p.scale, Vec3(1, 2, 1)), 0.0f, 1e-4f);
  const Quat back = eulerDegrees(p.rotation);
  // One rotation can be written as different Euler angles, so the quaternions are compared
  // instead. The absolute value is needed because a quaternion and its negative are the same
  // rotation.
  EXPECT_NEAR(std::abs(glm::dot(back, eulerDegrees({90, 0, 0}))), 1.0f, 1e-4f);
  EXPECT_EQ(p.color, mr->color);
}

// Bilinear filtering reads a texel beyond a picture's edge, and a mip level two: a glyph or
// another picture packed against it would show as a faint line along that edge when drawn
// large. Every picture keeps a clear margin of two texels.
TEST(UiPainter, EveryPictureKeepsAClearMarginInTheAtlas) {
  UiPainter painter;
  std::string error;
  ASSERT_TRUE(painter.buildAtlas({}, error)) << error;
  int w = 0, h = 0;
  const unsigned char* px = painter.atlasPixels(w, h);
  ASSERT_NE(px, nullptr);
  for (const auto& name : SpriteAtlas::instance().names()) {
    Vec2 uv0, uv1;
    ASSERT_TRUE(painter.spriteUv(name, uv0, uv1)) << name;
    // Rounding rather than truncating, because a coordinate scaled back to texels may come out as
    // 99.9999 where 100 is meant, and that would shift the box by one.
    const int x0 = static_cast<int>(std::lround(uv0.x * w)), y0 = static_cast<int>(std::lround(uv0.y * h));
    const int x1 = static_cast<int>(std::lround(uv1.x * w)), y1 = static_cast<int>(std::lround(uv1.y * h));
    int touching = 0;
    // Walks the sprite's box grown by two texels on each side. The sprite's own texels and
    // positions outside the atlas are skipped, which leaves only the margin to be counted.
    for (int y = y0 - 2; y < y1 + 2; ++y)
      for (int x = x0 - 2; x < x1 + 2; ++x) {
        const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
        if (inside || x < 0 || y < 0 || x >= w || y >= h) continue;
        // Any alpha above zero counts, however faint, because filtering would blend it into the
        // sprite's edge.
        if (px[(static_cast<std::size_t>(y) * w + x) * 4 + 3] != 0) ++touching;
      }
    EXPECT_EQ(touching, 0) << name << ": painted texels in its margin";
  }
}
