// The renderer on a real GLES 3 context (Mesa llvmpipe, offscreen): pixels of small scenes.
#include <cmath>

#include <stb_image.h>

#include "arena_scene.h"
#include "engine/core/log.h"
#include "engine/render/decals.h"
#include "engine/render/particles.h"
#include "engine/render/ui_bridge.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "gl_fixture.h"
#include "support/temp_dir.h"

using namespace engine;
using namespace engine::render;
using render_test::distance;

namespace {

const Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlack{0, 0, 0, 1}, kWhite{1, 1, 1, 1};

// Angles are in degrees, and positive x pitch looks down. The black background gives pixel tests a
// known colour wherever nothing is drawn.
Camera* addCamera(World& w, Vec3 pos, Vec3 euler, CameraClear clear = CameraClear::SolidColor) {
  GameObject* o = w.createObject("Camera");
  o->setPosition(pos);
  o->setRotation(eulerDegrees(euler));
  auto* c = o->addComponent<Camera>();
  c->fieldOfView = 60;
  c->clearFlags = clear;
  c->backgroundColor = kBlack;
  return c;
}

// Unlit by default, so a pixel of the box can be compared with its colour directly. Tests about
// shadows pass false to let the sun shade it.
MeshRenderer* addBox(World& w, Vec3 pos, Vec3 size, Color color, bool unlit = true, int layer = 0,
                     GameObject* parent = nullptr) {
  GameObject* o = w.createObject("Box", parent);
  o->setPosition(pos);
  o->setLayer(layer);
  auto* mr = o->addComponent<MeshRenderer>();
  MeshParams p;
  p.size = size;
  mr->setGenerator("box", p);
  mr->color = color;
  mr->unlit = unlit;
  return mr;
}

// No fog unless a test asks for it.
Atmosphere* clearAir(World& w) {
  // Fog starts at 1000 units, far beyond anything these tests place, so distance leaves colours
  // unchanged.
  auto* a = w.createObject("Air")->addComponent<Atmosphere>();
  a->fogStart = 1000;
  a->fogEnd = 2000;
  return a;
}

}  // namespace

class Screenshot : public render_test::GlTest {
 protected:
  Vec2 windowSize() const override { return {1560, 720}; }
};

// The windowed game's smoke test in small: a frame of ground, boxes, a box figure, sun, fog,
// a particle burst and some interface, written as a PNG that must show a picture.
TEST_F(Screenshot, ASmallSceneWritesAPictureThatIsNotBlank) {
  World world;
  render_demo::ArenaOptions o;
  o.zombies = 1;
  o.props = false;
  o.weapon = false;
  render_demo::buildArena(world, o);
  // 40 steps, about two thirds of a second, get the effects going; the particle and decal counters
  // below must be above zero.
  world.run(40);
  testing_support::TempDir dir;
  const auto path = dir / "shot.png";
  // The order matters: the world is drawn first and the interface on top, and endFrame has to
  // finish the picture before screenshot reads it.
  renderer->beginFrame(window->drawableSize());
  renderer->renderWorld(world);
  renderer->ui().fillRect({40, 600}, {400, 680}, {0.1f, 0.2f, 0.8f, 1}, 12);
  renderer->ui().text("ZOMBIES LEFT 12", {60, 620}, 40, kWhite, FontStyle::Bold);
  renderer->endFrame();
  ASSERT_TRUE(renderer->screenshot(path));
  EXPECT_GT(renderer->stats().particles, 0);
  EXPECT_GT(renderer->stats().decals, 0);
  EXPECT_GT(renderer->stats().shadowCasters, 0);

  int w = 0, h = 0, n = 0;
  // Asks for three channels whatever the file holds, which is why a pixel is found at (y * w + x)
  // * 3. Row 0 is the top of the picture.
  unsigned char* px = stbi_load(path.string().c_str(), &w, &h, &n, 3);
  ASSERT_NE(px, nullptr) << "the file is a PNG";
  ASSERT_EQ(w, 1560);
  ASSERT_EQ(h, 720);
  auto at = [&](int x, int y) {
    const unsigned char* p = px + (static_cast<std::size_t>(y) * w + x) * 3;
    return Color{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1};
  };
  // Averages rows y0 up to but not including y1, taking every seventh column, so that a single
  // cloud, box or edge does not decide the colour.
  auto rowMean = [&](int y0, int y1) {
    Color m{0, 0, 0, 1};
    int count = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < w; x += 7, ++count) {
        const Color c = at(x, y);
        m.r += c.r, m.g += c.g, m.b += c.b;
      }
    return Color{m.r / count, m.g / count, m.b / count, 1};
  };
  // Gathers the brightness and its square over a grid of every fifth pixel. The spread is the
  // square root of the mean of squares minus the squared mean, which is 0 for a picture of one
  // colour.
  double sum = 0, sum2 = 0;
  int samples = 0;
  for (int y = 0; y < h; y += 5)
    for (int x = 0; x < w; x += 5, ++samples) {
      const Color c = at(x, y);
      const double l = 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
      sum += l;
      sum2 += l * l;
    }
  const double mean = sum / samples;
  EXPECT_GT(std::sqrt(sum2 / samples - mean * mean), 0.05) << "a flat image";
  // The ground rows end at 580, above the panel that starts at 600, so the interface cannot leak
  // into the ground's mean.
  const Color sky = rowMean(0, 40), ground = rowMean(540, 580);
  EXPECT_GT(sky.b, sky.r) << "the sky is blue at the top";
  EXPECT_GT(distance(sky, ground), 0.2f) << "sky and ground differ";
  // The interface is on top: the panel's colour and the text's white inside it.
  const Color panel = at(390, 670);
  EXPECT_LT(distance(panel, {0.1f, 0.2f, 0.8f, 1}), 0.05f);
  // Counts pixels with both red and blue above 0.9. The panel has red 0.1 and blue 0.8 and fails
  // both, so what passes inside it is the white text.
  int bright = 0;
  for (int y = 620; y < 660; ++y)
    for (int x = 60; x < 380; ++x)
      if (at(x, y).r > 0.9f && at(x, y).b > 0.9f) ++bright;
  EXPECT_GT(bright, 300) << "the text is drawn";
  stbi_image_free(px);
}

class Renderer3d : public render_test::GlTest {};

TEST_F(Renderer3d, RepeatedMeshesDrawAsOneInstancedCall) {
  renderer->setStaticBatching(false);  // the instancing itself, as moving meshes get it
  // Builds a new world on each call, with boxes in rows of twenty: 200 of them span x from -10 to
  // 9 and y from -5 to 4. The stats are returned by value, so they outlive the next frame.
  auto frame = [&](int count, bool varied) {
    World world;
    clearAir(world);
    addCamera(world, {0, 0, -20}, {0, 0, 0});
    for (int i = 0; i < count; ++i) {
      const float x = static_cast<float>(i % 20) - 10.0f, y = static_cast<float>(i / 20) - 5.0f;
      // The varied sizes are 0.5, 0.6 and 0.7, and five colours repeat along the row. Neither may
      // split the batch.
      addBox(world, {x, y, 0}, varied ? Vec3(0.5f + 0.1f * static_cast<float>(i % 3)) : Vec3(0.5f),
             {0.2f * static_cast<float>(i % 5), 0.5f, 1, 1});
    }
    draw(world);
    return renderer->stats();
  };
  // A single box is the baseline. The larger frames are compared with its batch and draw counts,
  // so fixed per-frame costs cancel out.
  const RenderStats one = frame(1, false);
  const RenderStats many = frame(200, false);
  EXPECT_EQ(one.instances, 1);
  EXPECT_EQ(many.instances, 200);
  EXPECT_EQ(many.batches, one.batches) << "colour is per instance: one mesh, one draw";
  EXPECT_EQ(many.drawCalls, one.drawCalls);
  const RenderStats three = frame(200, true);
  EXPECT_EQ(three.batches, one.batches) << "a box of any size is the unit box, scaled per instance";
  EXPECT_EQ(three.triangles, many.triangles);
}

// The frame's counters: each distinct mesh is one draw call with all its triangles, the
// interface's lists add theirs, and the next frame starts again from nothing.
TEST_F(Renderer3d, FrameStatsCountEveryDrawCallAndTriangle) {
  // Merging still meshes would join the five boxes into fewer draws and hide the per-mesh counts.
  renderer->setStaticBatching(false);
  World world;
  clearAir(world);
  addCamera(world, {0, 0, -20}, {0, 0, 0});
  constexpr int kMeshes = 5;
  for (int i = 0; i < kMeshes; ++i) {  // faces jittered by a seed of its own: a mesh of its own
    MeshRenderer* box = addBox(world, {static_cast<float>(i) * 2.0f - 4.0f, 0, 0}, Vec3(0.5f), kRed);
    // Starts from the box's own parameters so the size is kept, then changes the variation and
    // seed. Different seeds give different shapes, so the boxes cannot share one mesh.
    MeshParams p = box->params;
    p.variation = 0.2f;
    p.seed = i + 1;
    box->setGenerator("box", p);
  }
  draw(world);
  const RenderStats meshes = renderer->stats();
  EXPECT_EQ(meshes.batches, kMeshes);
  EXPECT_EQ(meshes.drawCalls, kMeshes) << "a solid clear draws nothing";
  EXPECT_EQ(meshes.triangles, kMeshes * 12) << "a box is twelve triangles";
  EXPECT_EQ(meshes.uiDrawCalls, 0);

  draw(world, [](UiPainter& ui) { ui.fillRect({10, 10}, {100, 50}, kWhite); });
  const RenderStats withUi = renderer->stats();
  // The total includes the interface's calls, so taking those away must leave the five mesh draws.
  // Five boxes of twelve triangles are 60, and the rectangle adds at least 2.
  EXPECT_EQ(withUi.drawCalls, kMeshes + withUi.uiDrawCalls);
  EXPECT_GE(withUi.uiDrawCalls, 1);
  EXPECT_GE(withUi.triangles, kMeshes * 12 + 2) << "the rectangle's two triangles";

  // A third frame without interface must fall back to 5; counters that kept adding up would show
  // more.
  draw(world);
  EXPECT_EQ(renderer->stats().drawCalls, kMeshes) << "reset at the start of each frame";
}

TEST_F(Renderer3d, AGameplayFrameStaysWithinTheDrawCallBudget) {
  World world;
  render_demo::ArenaOptions o;
  o.zombies = 25;
  render_demo::buildArena(world, o);
  world.run(30);
  draw(world, [&](UiPainter& ui) { render_demo::paintHud(ui, window->drawableSize()); });
  const RenderStats& s = renderer->stats();
  // At least twelve instances per zombie, 300 in total. This guards the budget check below: a
  // frame that drew little would meet the limit for the wrong reason.
  EXPECT_GE(s.instances, 25 * 12);
  EXPECT_LE(s.drawCalls, 150) << "batches " << s.batches << ", shadow " << s.shadowDrawCalls << ", ui "
                              << s.uiDrawCalls;
  EXPECT_EQ(s.cameras, 2);
}

// Still props merged per material draw the same picture in far fewer calls; one that is
// destroyed (a barrel blown up) or moved is drawn where it now is, or not at all.
TEST_F(Renderer3d, StillPropsMergeIntoFewDrawsThatLookTheSame) {
  World world;
  render_demo::ArenaOptions o;
  o.zombies = 25;
  o.effects = false;  // particles move between the two frames
  const render_demo::Arena arena = render_demo::buildArena(world, o);
  // Stepped once, before both pictures. The world then stands still, so a difference between them
  // comes from merging and not from movement.
  world.run(30);
  renderer->setStaticBatching(false);
  const Image apart = draw(world);
  const RenderStats one = renderer->stats();
  renderer->setStaticBatching(true);
  const Image merged = draw(world);
  const RenderStats two = renderer->stats();
  // Whole-number form of "fewer than two thirds": with 90 calls apart, merged must be below 60.
  EXPECT_LT(two.drawCalls * 3, one.drawCalls * 2) << "apart " << one.drawCalls << ", merged " << two.drawCalls;
  EXPECT_GE(two.instances, one.instances) << "every prop is still drawn";
  ASSERT_EQ(apart.width, merged.width);
  // Merging may shift a colour by rounding, so up to 2.5 steps of 255 are ignored, and at most one
  // pixel in a thousand may differ by more. For a 320 by 180 image that is 57 pixels.
  int differ = 0;
  for (int y = 0; y < apart.height; ++y)
    for (int x = 0; x < apart.width; ++x)
      if (distance(apart.at(x, y), merged.at(x, y)) > 2.5f / 255.0f) ++differ;
  EXPECT_LE(differ, apart.width * apart.height / 1000) << "pixels that differ";

  // The props in front of the camera go: the frame shows what stood behind them.
  Camera* cam = arena.camera->getComponent<Camera>();
  std::vector<Handle<GameObject>> gone;
  // Collects first and destroys afterwards, because destroying objects inside this loop would
  // change the list being walked. Batched props count when they lie in front of the camera (z
  // above 0) with their position inside the 0 to 1 viewport.
  for (MeshRenderer* mr : world.system<RenderScene>().meshRenderers.items()) {
    const Vec3 v = cam->worldToViewportPoint(mr->gameObject().position());
    if (StaticBatches::batched(*mr) && v.z > 0 && v.x > 0 && v.x < 1 && v.y > 0 && v.y < 1)
      gone.emplace_back(&mr->gameObject());
  }
  ASSERT_FALSE(gone.empty());
  // An object may already be gone when its turn comes, for instance as the child of one destroyed
  // earlier, so the handle is tested first.
  for (const Handle<GameObject>& g : gone)
    if (g) world.destroyImmediate(g.get());
  // Two references are needed. Comparing with the earlier merged picture proves that something
  // vanished; comparing with an unmerged picture of the same world proves that nothing else
  // changed.
  const Image after = draw(world);
  renderer->setStaticBatching(false);
  const Image afterApart = draw(world);
  int changed = 0, differAfter = 0;
  for (int y = 0; y < apart.height; ++y)
    for (int x = 0; x < apart.width; ++x) {
      if (distance(after.at(x, y), merged.at(x, y)) > 0.05f) ++changed;
      if (distance(after.at(x, y), afterApart.at(x, y)) > 2.5f / 255.0f) ++differAfter;
    }
  EXPECT_GT(changed, 100) << "the destroyed props are no longer drawn";
  EXPECT_LE(differAfter, apart.width * apart.height / 1000);
}

// The shadow map draws only casters whose shadows can fall where the camera looks: a crate
// behind the camera is left out, a tower there whose shadow reaches into view is drawn.
TEST_F(Renderer3d, ShadowCastersOutOfViewAreLeftOutUnlessTheirShadowReachesIn) {
  World world;
  clearAir(world);
  // Stands at eye height looking along +Z and 10 degrees down, so anything at negative z is behind
  // it.
  addCamera(world, {0, 1.6f, 0}, {10, 0, 0});
  world.createObject("Sun")->addComponent<Light>()->gameObject().setRotation(eulerDegrees({55, 0, 0}));
  GameObject* g = world.createObject("Ground");
  auto* ground = g->addComponent<MeshRenderer>();
  MeshParams p;
  p.size = {60, 1, 60};
  ground->setGenerator("plane", p);
  ground->castsShadow = false;
  // The sun falls at 55 degrees toward +Z, so a shadow is about 0.7 times the height long. This
  // crate is 1 high with its front at z = -7.5, so its shadow ends near -6.8, still behind the
  // camera.
  MeshRenderer* crate = addBox(world, {0, 0.5f, -8}, Vec3(1.0f), kWhite, false);
  draw(world);
  EXPECT_EQ(renderer->stats().shadowCasters, 0) << "the crate's shadow falls behind the camera";
  EXPECT_EQ(renderer->stats().shadowDrawCalls, 0);
  // Stretched to 30 high and raised to 15, so it still stands on the ground. Its shadow is about
  // 21 long and ends near z = 13.5, in front of the camera, though the tower itself is out of
  // view.
  crate->gameObject().setLocalScale({1, 30, 1});
  crate->gameObject().setPosition({0, 15, -8});
  draw(world);
  EXPECT_EQ(renderer->stats().shadowCasters, 1) << "a tower's shadow reaches past the camera";
  // Back to crate size and moved in front of the camera: a caster that is itself visible has to be
  // counted too.
  crate->gameObject().setPosition({0, 0.5f, 10});
  crate->gameObject().setLocalScale({1, 1, 1});
  draw(world);
  EXPECT_EQ(renderer->stats().shadowCasters, 1) << "in view";
}

// The interface is one buffer: clip rectangles that cut nothing do not split the draws, and
// one that does still clips.
TEST_F(Renderer3d, InterfaceClipsThatCutNothingCostNoDraw) {
  World world;
  addCamera(world, {0, 0, 0}, {0, 0, 0});
  const Image img = draw(world, [](UiPainter& ui) {
    for (int i = 0; i < 6; ++i) {
      const float x = 10.0f + 40.0f * static_cast<float>(i);
      // The clip spans 30 pixels and the rectangle lies 2 pixels inside it, so nothing is cut. Six
      // clips with text in between must still leave a single draw.
      ui.pushClip({x, 10}, {x + 30, 40});
      ui.fillRect({x + 2, 12}, {x + 28, 38}, i % 2 ? kRed : kGreen);
      ui.popClip();
      ui.text("A", {x, 60}, 24, kWhite);
    }
  });
  EXPECT_EQ(renderer->stats().uiDrawCalls, 1);
  EXPECT_LT(distance(img.at(25, 25), kGreen), 0.02f);
  EXPECT_LT(distance(img.at(65, 25), kRed), 0.02f);
  // Column 45 is the gap between the first square, which ends at 38, and the second, which starts
  // at 52.
  EXPECT_LT(distance(img.at(45, 25), kBlack), 0.02f);
  const Image cut = draw(world, [](UiPainter& ui) {
    ui.fillRect({10, 10}, {40, 40}, kGreen);
    ui.pushClip({100, 10}, {120, 40});
    // The rectangle runs from 80 to 160 but the clip keeps 100 to 120. This clip does cut, so the
    // draws are the part before, the clipped part and the part after.
    ui.fillRect({80, 10}, {160, 40}, kRed);
    ui.popClip();
    ui.fillRect({200, 10}, {240, 40}, kGreen);
  });
  EXPECT_EQ(renderer->stats().uiDrawCalls, 3) << "the clipped rectangle is a draw of its own";
  EXPECT_LT(distance(cut.at(110, 25), kRed), 0.02f);
  EXPECT_LT(distance(cut.at(90, 25), kBlack), 0.02f);
  EXPECT_LT(distance(cut.at(220, 25), kGreen), 0.02f);
}

// The weapon has its own layer and camera: drawn over the world whatever stands in front,
// and never by the world camera.
TEST_F(Renderer3d, TheWeaponCameraDrawsItsLayerOnTopWithItsDepthCleared) {
  World world;
  clearAir(world);
  Camera* main = addCamera(world, {0, 0, 0}, {0, 0, 0});
  main->cullingMask = ~layerBit(kWeaponLayer);
  // A child of the main camera at the same place, so both look the same way and the screen centre
  // means the same point for both.
  GameObject* wcObj = world.createObject("Weapon Camera", &main->gameObject());
  auto* weapon = wcObj->addComponent<Camera>();
  // Depth orders the cameras: 1 is drawn after the main camera. Clearing only depth keeps the
  // world's colours and forgets how near the wall was.
  weapon->depth = 1;
  weapon->clearFlags = CameraClear::Depth;
  weapon->fieldOfView = 32;
  weapon->cullingMask = layerBit(kWeaponLayer);
  addBox(world, {0, 0, 5}, {30, 30, 0.5f}, kGreen);                                   // a wall
  // At z = 8 the gun is behind the wall at z = 5. With a shared depth buffer the wall would hide
  // it and the centre would be green.
  MeshRenderer* gun = addBox(world, {0, 0, 8}, {1, 1, 1}, kRed, true, kWeaponLayer);  // behind it

  const Vec2 mid = window->drawableSize() * 0.5f;
  auto centre = [&](const Image& img) { return img.at(static_cast<int>(mid.x), static_cast<int>(mid.y)); };
  EXPECT_LT(distance(centre(draw(world)), kRed), 0.05f) << "the weapon shows through the wall";
  // An empty mask draws nothing, so the wall shows. The gun still exists and is still visible,
  // which ties the red seen before to the weapon camera.
  weapon->cullingMask = 0;
  EXPECT_LT(distance(centre(draw(world)), kGreen), 0.05f) << "only the weapon camera draws the weapon layer";
  weapon->cullingMask = layerBit(kWeaponLayer);
  // Now nearer than the wall, the gun would be seen if the main camera drew it. With the weapon
  // camera off, green proves that the main mask leaves the layer out.
  gun->gameObject().setPosition({0, 0, 2});  // in front of the wall
  weapon->setEnabled(false);
  EXPECT_LT(distance(centre(draw(world)), kGreen), 0.05f) << "the world camera leaves the weapon out";
  weapon->setEnabled(true);
  gun->gameObject().setVisible(false);
  EXPECT_LT(distance(centre(draw(world)), kGreen), 0.05f) << "hidden objects are not drawn";
}

TEST_F(Renderer3d, FogTurnsDistantSurfacesIntoTheFogColour) {
  World world;
  auto* air = clearAir(world);
  air->fogStart = 5;
  air->fogEnd = 40;
  air->fogColor = {0.2f, 0.4f, 0.8f, 1};
  Camera* cam = addCamera(world, {0, 0, 0}, {0, 0, 0});
  addBox(world, {-1, 0, 3}, Vec3(0.6f), kWhite);
  addBox(world, {30, 0, 80}, Vec3(12.0f), kWhite);
  addBox(world, {0, 8, 22.5f}, Vec3(3.0f), kWhite);  // halfway through the fog
  const Image img = draw(world);
  // The probes aim at the front faces, so half the box size is taken from z. The near face at 2.7
  // is before the fog starts at 5, and the far one at 74 is beyond its end at 40.
  EXPECT_LT(distance(probe(img, *cam, {-1, 0, 3 - 0.3f}), kWhite), 0.05f);
  EXPECT_LT(distance(probe(img, *cam, {30, 0, 80 - 6}), air->fogColor), 0.05f);
  // This face lies between the fog's start and end, so it must match neither the box's white nor
  // the fog colour. The exact mix is left open.
  const Color half = probe(img, *cam, {0, 8, 21});
  EXPECT_GT(distance(half, kWhite), 0.2f);
  EXPECT_GT(distance(half, air->fogColor), 0.2f);
}

TEST_F(Renderer3d, TheSunCastsShadowsOnTheGround) {
  World world;
  clearAir(world);
  Camera* cam = addCamera(world, {0, 12, 0}, {90, 0, 0});  // looking straight down, +Z up the screen
  GameObject* sunObj = world.createObject("Sun");
  // At 60 degrees a shadow reaches about 0.58 times the height. The box's upper far edge, at
  // height 1.5 and z = 0.5, throws it to about z = 1.37.
  sunObj->setRotation(eulerDegrees({60, 0, 0}));  // down and toward +Z
  auto* sun = sunObj->addComponent<Light>();
  sun->shadowStrength = 1.0f;
  GameObject* g = world.createObject("Ground");
  auto* ground = g->addComponent<MeshRenderer>();
  MeshParams p;
  p.size = {40, 1, 40};
  ground->setGenerator("plane", p);
  ground->castsShadow = false;
  MeshRenderer* box = addBox(world, {0, 1, 0}, Vec3(1.0f), kWhite, false);
  Image img = draw(world);
  // The point at z = 1.1 is inside the shadow, yet far enough from the box that the camera above
  // sees it past the box. The point at z = -2 is on the sunny side.
  const Color shaded = probe(img, *cam, {0, 0, 1.1f}), lit = probe(img, *cam, {0, 0, -2.0f});
  EXPECT_LT(shaded.r + 0.15f, lit.r) << "ground behind the box (from the sun) is darker";
  sun->shadows = false;
  img = draw(world);
  // Without shadows the two ground points must look alike. This also rules out that the darker
  // point came from the angle of the light.
  EXPECT_NEAR(probe(img, *cam, {0, 0, 1.1f}).r, probe(img, *cam, {0, 0, -2.0f}).r, 0.02f);
  // A renderer that does not cast is ignored by the shadow pass.
  sun->shadows = true;
  // The sun's shadows are on again, so equal brightness now comes from the box's own flag.
  box->castsShadow = false;
  img = draw(world);
  EXPECT_NEAR(probe(img, *cam, {0, 0, 1.1f}).r, probe(img, *cam, {0, 0, -2.0f}).r, 0.02f);
}

TEST_F(Renderer3d, ParticlesAndImpactMarksAreDrawn) {
  World world;
  clearAir(world);
  Camera* cam = addCamera(world, {0, 6, 0}, {90, 0, 0});
  GameObject* g = world.createObject("Ground");
  auto* ground = g->addComponent<MeshRenderer>();
  MeshParams p;
  p.size = {30, 1, 30};
  ground->setGenerator("plane", p);
  // Unlit, the plain ground reads as nearly white, which makes both the black mark and the red
  // particles easy to tell apart.
  ground->unlit = true;
  DecalStyle mark;
  mark.shape = DecalShape::Round;
  mark.size = {1.5f, 1.5f};
  mark.color = {0, 0, 0, 1};
  spawnDecal(world, {-1.5f, 0, 0}, {0, 1, 0}, mark);

  GameObject* fx = world.createInactiveObject("Sparks");
  fx->setPosition({1.5f, 1, 0});
  auto* e = fx->addComponent<ParticleEmitter>();
  e->burst = 30;
  // At zero speed the particles stay near the emitter, where the probe looks, instead of flying
  // off.
  e->speed = {0, 0};
  e->size = {0.5f, 0.5f};
  e->lifetime = {5, 5};
  // Alpha blending lets red cover the white ground. Adding red light to white would leave it white
  // and the probe would fail.
  e->blend = ParticleBlend::Alpha;
  // A single colour key holds for the whole life, so the particle's age does not affect the
  // expected colour.
  e->colorOverLife = {kRed};
  e->softness = 0;
  // Activation plays the burst at once, so the frame below can draw 30 particles without a step of
  // the world.
  fx->setActive(true);

  const Image img = draw(world);
  EXPECT_EQ(renderer->stats().decals, 1);
  EXPECT_EQ(renderer->stats().particles, 30);
  EXPECT_LT(probe(img, *cam, {-1.5f, 0, 0}).r, 0.1f) << "the mark darkens the ground";
  EXPECT_GT(probe(img, *cam, {0, 0, 2.5f}).r, 0.9f) << "the ground elsewhere";
  const Color spark = probe(img, *cam, {1.5f, 1, 0});
  EXPECT_LT(distance(spark, kRed), 0.1f);
}

TEST_F(Renderer3d, TheSkyIsAGradientAndAnEmptyWorldShowsTheHorizon) {
  World world;
  auto* air = clearAir(world);
  air->skyTop = {0, 0, 1, 1};
  air->skyHorizon = {1, 1, 1, 1};
  // Without the sun's disc, no bright spot can upset the two sampled pixels.
  air->sunDisc = false;
  // Pitched 30 degrees up with a 60 degree field of view, the picture runs from the horizon at its
  // bottom edge to 60 degrees up at the top.
  addCamera(world, {0, 0, 0}, {-30, 0, 0}, CameraClear::Skybox);  // looking up a little
  const Image img = draw(world);
  // Blue minus red is near 0 for the white horizon and grows toward the blue zenith, so comparing
  // the two differences does not depend on the gradient's exact curve.
  const Color top = img.at(img.width / 2, 2), low = img.at(img.width / 2, img.height - 3);
  EXPECT_GT(top.b - top.r, low.b - low.r) << "bluer toward the zenith";
  // With neither a camera nor an Atmosphere the frame is still cleared, to the default horizon
  // colour.
  World empty;
  const Image none = draw(empty);
  EXPECT_LT(distance(none.at(10, 10), AtmosphereValues{}.skyHorizon), 0.02f);
}

TEST_F(Renderer3d, ThePainterDrawsRectsTextFillsAndClips) {
  World world;
  addCamera(world, {0, 0, 0}, {0, 0, 0});
  const Image img = draw(world, [](UiPainter& ui) {
    ui.fillRect({10, 10}, {60, 40}, kRed);
    ui.pushClip({100, 10}, {120, 40});
    ui.fillRect({80, 10}, {160, 40}, kGreen);  // only 100..120 shows
    ui.popClip();
    // The square is centred on (230, 50), and a quarter turn from the top fills x above 230 and y
    // below 50. So (245, 35) is white and (215, 65), in the opposite quarter, stays black.
    ui.spriteFilled("white", {200, 20}, {260, 80}, kWhite, FillMethod::Radial, 0.25f);  // the top-right quarter
    // The pushed alpha multiplies what is drawn until the pop: white at 0.5 over black gives 0.5.
    // The text after popAlpha has to be fully bright again.
    ui.pushAlpha(0.5f);
    ui.fillRect({10, 100}, {60, 140}, kWhite);
    ui.popAlpha();
    ui.text("HELLO", {80, 100}, 40, kWhite, FontStyle::Bold);
  });
  EXPECT_LT(distance(img.at(35, 25), kRed), 0.02f);
  EXPECT_LT(distance(img.at(110, 25), kGreen), 0.02f);
  EXPECT_LT(distance(img.at(90, 25), kBlack), 0.02f);
  EXPECT_LT(distance(img.at(140, 25), kBlack), 0.02f);
  EXPECT_LT(distance(img.at(245, 35), kWhite), 0.05f);
  EXPECT_LT(distance(img.at(215, 65), kBlack), 0.05f);
  EXPECT_NEAR(img.at(35, 120).r, 0.5f, 0.03f) << "group alpha";
  // Sorts the 120 by 40 text area into bright and dark pixels. Needing many of both rejects an
  // empty area as well as a solid block in place of letters.
  int bright = 0, dark = 0;
  for (int y = 100; y < 140; ++y)
    for (int x = 80; x < 200; ++x) (img.at(x, y).r > 0.8f ? bright : dark)++;
  EXPECT_GT(bright, 200);
  EXPECT_GT(dark, 200);
}

// The widget layer's draw list, as the bridge paints it.
TEST_F(Renderer3d, WidgetDrawItemsBecomeSpritesTextAndFills) {
  World world;
  addCamera(world, {0, 0, 0}, {0, 0, 0});
  std::vector<ui::DrawItem> items(4);
  items[0].rect = {{10, 10}, {70, 50}};
  items[0].color = kRed;  // no sprite: a plain rectangle
  items[1].rect = {{100, 10}, {200, 50}};
  items[1].color = kGreen;
  // The clip applies only because the flag is set. It cuts the green item from 100..200 to
  // 100..150, so 125 is green and 175 is black.
  items[1].clipped = true;
  items[1].clip = {{100, 10}, {150, 50}};
  items[2].rect = {{10, 80}, {110, 120}};
  items[2].color = kWhite;
  items[2].sprite = "white";
  items[2].imageType = ui::ImageType::Filled;
  items[2].fillMethod = ui::FillMethod::Horizontal;
  // Half of the width from 10 to 110 fills up to 60, so column 30 is white and column 90 stays
  // black.
  items[2].fillAmount = 0.5f;
  items[3].kind = ui::DrawItem::Kind::Text;
  items[3].rect = {{150, 80}, {310, 130}};
  items[3].color = kWhite;
  items[3].text = "WAVE";
  items[3].fontSize = 40;
  // Right alignment pushes the word to the edge at 310. The columns from 150 to 189 must then hold
  // no bright pixel, while centred or left-aligned text could reach into them.
  items[3].alignment = ui::TextAnchor::MiddleRight;
  const Image img = draw(world, [&](UiPainter& ui) { drawUiItems(ui, items); });
  EXPECT_LT(distance(img.at(40, 30), kRed), 0.02f);
  EXPECT_LT(distance(img.at(125, 30), kGreen), 0.02f);
  EXPECT_LT(distance(img.at(175, 30), kBlack), 0.02f) << "clipped";
  EXPECT_LT(distance(img.at(30, 100), kWhite), 0.02f);
  EXPECT_LT(distance(img.at(90, 100), kBlack), 0.02f) << "half filled";
  int leftHalf = 0, rightHalf = 0;
  for (int y = 80; y < 130; ++y)
    for (int x = 150; x < 310; ++x)
      if (img.at(x, y).r > 0.8f) (x < 190 ? leftHalf : rightHalf)++;
  EXPECT_GT(rightHalf, 100);
  EXPECT_EQ(leftHalf, 0) << "right aligned";
}

// The whole road from widgets to pixels: a canvas with a coin picture and a label, drawn by
// the renderer's default interface source (layout, sprites and the real font measure).
TEST_F(Renderer3d, WidgetTreesAreDrawnByDefault) {
  World world;
  addCamera(world, {0, 0, 0}, {0, 0, 0});
  GameObject* canvasObj = world.createObject("Canvas");
  canvasObj->addComponent<ui::RectTransform>();
  canvasObj->addComponent<ui::Canvas>()->referenceResolution = {320, 180};
  GameObject* pic = world.createObject("Coin", canvasObj);
  auto* picRect = pic->addComponent<ui::RectTransform>();
  // Both anchors at (0, 1) fix the picture to the top-left corner, with y pointing up. With the
  // pivot in the same corner, (10, -10) means 10 right and 10 down.
  picRect->setAnchors({0, 1}, {0, 1});
  picRect->pivot = {0, 1};
  picRect->anchoredPosition = {10, -10};
  picRect->sizeDelta = {60, 60};
  pic->addComponent<ui::Image>()->sprite = "coin";
  GameObject* label = world.createObject("Label", canvasObj);
  auto* labelRect = label->addComponent<ui::RectTransform>();
  // The anchors stretch the label along the bottom edge. A width delta of 0 then means the full
  // width, and the height delta of 50 gives rows 130 to 180.
  labelRect->setAnchors({0, 0}, {1, 0});
  labelRect->pivot = {0.5f, 0};
  labelRect->sizeDelta = {0, 50};
  auto* text = label->addComponent<ui::Text>();
  text->text = "WAVE 3";
  text->fontSize = 36;
  text->alignment = ui::TextAnchor::MiddleCenter;
  text->bold = true;

  // No paint callback is passed, so the interface seen here can only come from the widgets in the
  // world.
  renderer->render(world, window->drawableSize());
  const Image img = renderer->readPixels();
  const auto coinRect = picRect->screenRect();
  ASSERT_TRUE(coinRect.has_value());
  const Vec2 c = coinRect->center();
  // Samples 20 pixels below the centre of the 60 pixel picture, still on the coin but away from
  // its middle.
  const Color coin = img.at(static_cast<int>(c.x), static_cast<int>(c.y + 20));
  EXPECT_GT(coin.r, 0.8f);
  EXPECT_GT(coin.g, 0.5f);
  EXPECT_LT(coin.b, 0.4f) << "gold";
  int white = 0;
  for (int y = 130; y < 180; ++y)
    for (int x = 0; x < 320; ++x)
      if (img.at(x, y).r > 0.9f && img.at(x, y).b > 0.9f) ++white;
  EXPECT_GT(white, 300) << "the label";
  // Layout measured with the real font, not the headless estimate.
  const Vec2 measured = world.system<ui::UiSystem>().measureText("WAVE 3", 36, 0);
  // Layout and painter must agree on the text's width; otherwise centred or wrapped labels would
  // be placed for a different size than the one drawn.
  EXPECT_NEAR(measured.x, renderer->ui().measureText("WAVE 3", 36).x, 0.5f);
}

// A picture drawn from meshes, defined after the renderer started: the atlas is rebuilt at
// the next frame and the icon shows the model's colours on a clear background.
TEST_F(Renderer3d, MeshIconsAreDrawnIntoTheAtlasWhenDefined) {
  engine::LogCapture log;
  MeshIcon icon;
  IconPart body;
  body.generator.name = "box";
  body.params.size = {0.1f, 0.12f, 0.6f};
  body.color = kRed;
  // Copies the body to inherit its generator, then changes place, size and colour. The body spans
  // z from -0.3 to 0.3 and the stock from -0.6 to -0.3, so they touch without overlapping.
  IconPart stock = body;
  stock.position = {0, -0.02f, -0.45f};
  stock.params.size = {0.08f, 0.16f, 0.3f};
  stock.color = {0.1f, 0.2f, 1.0f, 1};
  icon.parts = {body, stock};
  // Leaves out the outline, so the pixels counted below come from the two parts.
  icon.outline = false;
  SpriteAtlas::instance().defineMeshIcon("test_gun_icon", 128, 64, icon);
  World world;
  addCamera(world, {0, 0, 0}, {0, 0, 0});
  // Drawn at twice its 128 by 64 size to fill the area scanned below.
  const Image img = draw(world, [](UiPainter& ui) { ui.sprite("test_gun_icon", {0, 0}, {256, 128}); });
  int red = 0, blue = 0;
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 256; ++x) {
      const Color c = img.at(x, y);
      // The parts are shaded, so loose bounds on the channels are used instead of comparing with
      // the exact colours.
      if (c.r > 0.4f && c.g < 0.2f && c.b < 0.2f) ++red;
      if (c.b > 0.4f && c.r < 0.3f) ++blue;
    }
  EXPECT_GT(red, 1500) << "the body, lit";
  EXPECT_GT(blue, 300) << "the stock";
  // Seen from the right side the model's front (+Z) points right: the stock is on the left.
  int blueLeft = 0;
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x)
      if (img.at(x, y).b > 0.4f && img.at(x, y).r < 0.3f) ++blueLeft;
  // At least nine tenths of the blue must be left of column 128. The model runs from -0.6 to 0.3,
  // with its middle at -0.15, so the stock ends before the centre. A mirrored icon would put it on
  // the right.
  EXPECT_GT(blueLeft, blue * 9 / 10);
  EXPECT_LT(distance(img.at(2, 2), kBlack), 0.02f) << "clear around the model";
  EXPECT_EQ(log.count(engine::LogLevel::Error), 0) << "the rebuilt atlas uploads cleanly";
}

// The window is single-sampled; frames that draw the world are smoothed in the renderer's
// own multisampled target and resolved into the window, where readPixels finds them. A
// slanted edge of a white box on black shows in-between greys only when smoothed, and a frame
// of only interface (no target) reads back too.
TEST(RendererFrameTarget, WorldEdgesAreSmoothedOnlyWhenSamplesAreAsked) {
  for (int samples : {0, 4}) {
    SCOPED_TRACE(samples);
    engine::platform::WindowOptions wo;
    wo.width = 160;
    wo.height = 120;
    wo.vsync = false;
    wo.resizable = false;
    std::string error;
    auto window = engine::platform::Window::create(wo, &error);
    if (!window) GTEST_SKIP() << "no OpenGL ES 3 context here: " << error;
    // The renderer's sample count is a separate option. With a multisampled window the edges would
    // be smooth even at 0 and the test would prove nothing.
    ASSERT_EQ(window->msaaSamples(), 0) << "the window itself asks for no samples";
    RendererOptions ro;
    ro.msaaSamples = samples;
    auto renderer = Renderer::create(ro, &error);
    ASSERT_TRUE(renderer) << error;

    World world;
    clearAir(world);
    addCamera(world, {0, 0, -5}, {0, 0, 0});
    // Turned by 17 degrees so that its edges cross pixels at a slant. Edges along the pixel grid
    // could give no grey even with smoothing on.
    addBox(world, {0, 0, 0}, {1.5f, 1.5f, 0.1f}, kWhite)->gameObject().setRotation(eulerDegrees({0, 0, 17}));
    renderer->render(world, window->drawableSize());
    const Image img = renderer->readPixels();
    ASSERT_EQ(img.width, 160);
    int grey = 0, white = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        // Red alone is enough, as the scene is white on black. Without smoothing a pixel is one or
        // the other, so not a single grey one is allowed.
        const float v = img.at(x, y).r;
        if (v > 0.98f) ++white;
        if (v > 0.1f && v < 0.9f) ++grey;
      }
    EXPECT_GT(white, 600) << "the box is drawn";
    if (samples > 0)
      EXPECT_GT(grey, 40) << "the edges are smoothed";
    else
      EXPECT_EQ(grey, 0) << "no smoothing asked for";

    World empty;
    renderer->beginFrame(window->drawableSize());
    // An empty world is drawn on purpose: the same renderer has just used its own target, and
    // readPixels must now return this frame instead of the box.
    renderer->renderWorld(empty);
    renderer->ui().fillRect({10, 10}, {50, 50}, kRed);
    renderer->endFrame();
    const Image ui = renderer->readPixels();
    EXPECT_LT(distance(ui.at(30, 30), kRed), 0.02f) << "an interface-only frame draws into the window";
  }
}

TEST(RendererWithoutContext, CreationFailsWithAReason) {
  std::string error;
  // No window is opened here, so there is no current OpenGL ES context. Creation must return null
  // and fill in the error instead of calling into a missing context.
  auto r = Renderer::create({}, &error);
  EXPECT_EQ(r, nullptr);
  EXPECT_NE(error.find("OpenGL ES"), std::string::npos) << error;
}
