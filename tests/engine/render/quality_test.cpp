// The graphics quality a player can change while playing, on a real GLES 3 context: the world
// drawn at a render scale into a smaller target and scaled up under a full-resolution
// interface, the presets' shadow map, smoothing and particles, each applied from the next
// frame without a new renderer.
#include <gtest/gtest.h>

#include "engine/render/particles.h"
#include "gl_fixture.h"

using namespace engine;
using namespace engine::render;
using render_test::distance;

namespace {

const Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kWhite{1, 1, 1, 1};

// Looking straight down at the ground, a sun low toward +Z, a white box on the ground and a
// red unlit tile at the centre.
struct Yard {
  World world;
  Camera* camera = nullptr;
  Light* sun = nullptr;
  Yard() {
    auto* air = world.createObject("Air")->addComponent<Atmosphere>();
    air->fogStart = 1000;
    air->fogEnd = 2000;
    GameObject* c = world.createObject("Camera");
    c->setPosition({0, 12, 0});
    c->setRotation(eulerDegrees({90, 0, 0}));
    camera = c->addComponent<Camera>();
    camera->fieldOfView = 60;
    camera->clearFlags = CameraClear::SolidColor;
    camera->backgroundColor = {0, 0, 0, 1};
    GameObject* s = world.createObject("Sun");
    s->setRotation(eulerDegrees({60, 0, 0}));
    sun = s->addComponent<Light>();
    sun->shadowStrength = 1.0f;
    auto* ground = world.createObject("Ground")->addComponent<MeshRenderer>();
    MeshParams p;
    p.size = {40, 1, 40};
    ground->setGenerator("plane", p);
    ground->castsShadow = false;
    box({3, 1, 0}, Vec3(1.0f), kWhite, false);
    box({0, 0.05f, 0}, {1.6f, 0.1f, 1.6f}, kRed, true)->castsShadow = false;
  }
  MeshRenderer* box(Vec3 at, Vec3 size, Color color, bool unlit) {
    GameObject* o = world.createObject("Box");
    o->setPosition(at);
    auto* mr = o->addComponent<MeshRenderer>();
    MeshParams p;
    p.size = size;
    mr->setGenerator("box", p);
    mr->color = color;
    mr->unlit = unlit;
    return mr;
  }
};

class Quality : public render_test::GlTest {
 protected:
  Vec2 windowSize() const override { return {320, 180}; }
};

// The world follows the render scale (its target's size is the window's times the scale), the
// picture still fills the window, and the interface keeps every one of its pixels: a line one
// pixel wide stays one pixel wide. The window has no depth buffer (the interface needs none), so
// the world is drawn into a target even unsmoothed at full size.
TEST_F(Quality, TheWorldFollowsTheRenderScaleAndTheInterfaceStaysSharp) {
  Yard yard;
  struct Case {
    float scale;
    int msaa;
    int width, height;
    bool offscreen;
  };
  for (const Case c : {Case{1.0f, 0, 320, 180, true}, Case{0.5f, 0, 160, 90, true}, Case{0.75f, 4, 240, 135, true},
                       Case{1.0f, 4, 320, 180, true}, Case{0.2f, 0, 160, 90, true}, Case{1.0f, 0, 320, 180, true}}) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", " << c.msaa << " samples");
    RenderQuality q = qualityPreset(QualityLevel::High, c.scale);
    q.msaaSamples = c.msaa;
    renderer->setQuality(q);
    const Image img = draw(yard.world, [](UiPainter& ui) { ui.fillRect({101, 20}, {102, 60}, kGreen); });
    const RenderTargets t = renderer->targets();
    EXPECT_EQ(t.worldWidth, c.width);
    EXPECT_EQ(t.worldHeight, c.height);
    EXPECT_EQ(t.offscreen, c.offscreen);
    EXPECT_EQ(t.frameSamples > 0, c.msaa > 0);
    ASSERT_EQ(img.width, 320);
    ASSERT_EQ(img.height, 180);
    EXPECT_LT(distance(probe(img, *yard.camera, {0, 0.1f, 0}), kRed), 0.05f) << "the tile, scaled up to its place";
    EXPECT_LT(distance(img.at(101, 40), kGreen), 0.02f);
    EXPECT_GT(distance(img.at(100, 40), kGreen), 0.5f) << "the interface is not scaled";
    EXPECT_GT(distance(img.at(102, 40), kGreen), 0.5f);
  }
}

// LOW, MEDIUM and HIGH: the shadow map (none, 1024², 2048²), the smoothing (none, 2x, 4x)
// and the share of particles; switched back and forth on one renderer.
TEST_F(Quality, EachPresetSetsTheShadowMapTheSmoothingAndTheParticles) {
  Yard yard;
  struct Case {
    QualityLevel level;
    int shadowMap;
    int samples;
    float particles;
  };
  const Case cases[] = {{QualityLevel::High, 2048, 4, 1.0f},
                        {QualityLevel::Low, 0, 0, 0.5f},
                        {QualityLevel::Medium, 1024, 2, 1.0f},
                        {QualityLevel::High, 2048, 4, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.level));
    renderer->setQuality(qualityPreset(c.level));
    const Image img = draw(yard.world);
    const RenderTargets t = renderer->targets();
    EXPECT_EQ(t.shadowMapSize, c.shadowMap);
    EXPECT_EQ(t.frameSamples, c.samples);
    EXPECT_FLOAT_EQ(yard.world.system<RenderScene>().particleDensity(), c.particles);
    // Ground just past the box from the sun, against ground in the open.
    const Color shaded = probe(img, *yard.camera, {3, 0, 1.1f}), lit = probe(img, *yard.camera, {3, 0, -2.0f});
    if (c.shadowMap > 0)
      EXPECT_LT(shaded.r + 0.15f, lit.r) << "the box casts its shadow";
    else
      EXPECT_NEAR(shaded.r, lit.r, 0.02f) << "no shadows";
  }
}

// A lower particle density thins bursts and rates; a burst never thins to nothing, and a full
// density makes exactly what the emitter asks for.
TEST(ParticleDensity, ThinsBurstsAndRatesButKeepsOneOfABurst) {
  struct Case {
    float density;
    int burst;
    int expectedBurst;
    int expectedAfterRate;  // after a second at 40 a second
  };
  for (const Case c : {Case{1.0f, 30, 30, 70}, Case{0.5f, 30, 15, 35}, Case{0.5f, 1, 1, 21}, Case{0.0f, 30, 1, 1}}) {
    SCOPED_TRACE(c.density);
    World world;
    world.system<RenderScene>().setParticleDensity(c.density);
    GameObject* fx = world.createInactiveObject("Fx");
    auto* e = fx->addComponent<ParticleEmitter>();
    e->burst = c.burst;
    e->rate = 40;
    e->duration = 100;
    e->loop = false;
    e->lifetime = {50, 50};
    e->maxParticles = 1000;
    fx->setActive(true);
    EXPECT_EQ(e->particleCount(), c.expectedBurst);
    world.run(60);
    EXPECT_NEAR(e->particleCount(), c.expectedAfterRate, 1);
  }
}

}  // namespace
