// Cameras, decals and the per-world lists, all without a GL context.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/render/decals.h"
#include "engine/render/render_scene.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"

using namespace engine;
using namespace engine::render;

namespace {
// Checks camera projection, camera ordering, object visibility, the decal pool and atmosphere
// lookup against plain worlds. Objects are either built in code, with makeCamera covering the
// camera cases, or loaded from inline JSON through the scene manager. Every test makes its own
// World, so lists and decal marks do not leak from one test to the next. The raw camera pointers
// are used only while that world is in scope. Angles are in degrees, and depth and culling mask
// keep their defaults until a test changes them.
Camera* makeCamera(World& w, Vec3 pos, Vec3 euler, float fov = 65.0f) {
  GameObject* o = w.createObject("Camera");
  o->setPosition(pos);
  o->setRotation(eulerDegrees(euler));
  auto* c = o->addComponent<Camera>();
  c->fieldOfView = fov;
  return c;
}
}  // namespace

TEST(CameraProjection, ScreenPointsFollowTheEngineAxesAndFieldOfView) {
  World world;
  // The aspect ratio comes from this size, so it is set before any projection is checked.
  world.system<RenderScene>().setScreenSize({1560, 720});
  Camera* cam = makeCamera(world, {0, 1.6f, 0}, {0, 0, 0});
  EXPECT_NEAR(cam->aspect(), 1560.0f / 720.0f, 1e-5f);

  // Viewport coordinates put the view centre at 0.5, 0.5, and z carries the distance ahead of the
  // camera, here 10.
  const Vec3 ahead = cam->worldToViewportPoint({0, 1.6f, 10});
  EXPECT_NEAR(ahead.x, 0.5f, 1e-5f);
  EXPECT_NEAR(ahead.y, 0.5f, 1e-5f);
  EXPECT_NEAR(ahead.z, 10.0f, 1e-5f);
  // +X is right on screen and +Y is up: a mirrored view would swap these.
  EXPECT_GT(cam->worldToViewportPoint({2, 1.6f, 10}).x, 0.5f);
  EXPECT_GT(cam->worldToViewportPoint({0, 3.0f, 10}).y, 0.5f);
  EXPECT_LT(cam->worldToViewportPoint({0, 1.6f, -10}).z, 0.0f) << "behind the camera";
  // A point at half the vertical field of view above the axis sits on the top edge.
  const float up = 10.0f * std::tan(32.5f * kDegToRad);
  // tan(32.5°) is about 0.637, so the point lies 6.37 above the axis at distance 10, exactly half
  // the view height for a 65 degree field of view.
  EXPECT_NEAR(cam->worldToViewportPoint({0, 1.6f + up, 10}).y, 1.0f, 1e-4f);
  cam->fieldOfView = 45.0f;  // aiming narrows the view: the same point moves off screen
  // At 45 degrees the half height at distance 10 is only about 4.14, so the same point lands near
  // y = 1.27.
  EXPECT_GT(cam->worldToViewportPoint({0, 1.6f + up, 10}).y, 1.0f);

  // Turning right (positive yaw) brings +X points to the centre; looking down (positive
  // pitch) brings points below the eye there.
  Camera* turned = makeCamera(world, {0, 0, 0}, {0, 90, 0});
  EXPECT_NEAR(turned->worldToViewportPoint({10, 0, 0}).x, 0.5f, 1e-4f);
  Camera* down = makeCamera(world, {0, 0, 0}, {90, 0, 0});
  EXPECT_NEAR(down->worldToViewportPoint({0, -10, 0}).y, 0.5f, 1e-4f);
}

// Both directions use the same camera and aspect, so the round trip holds without setting a screen
// size. The camera is moved, pitched and yawed so that an error in any of these cannot cancel out.
TEST(CameraProjection, ViewportRaysInvertProjection) {
  World world;
  Camera* cam = makeCamera(world, {3, 2, -4}, {10, 30, 0});
  Vec3 origin, dir;
  cam->viewportPointToRay({0.5f, 0.5f}, origin, dir);
  EXPECT_NEAR(glm::dot(dir, cam->gameObject().forward()), 1.0f, 1e-4f);
  for (const Vec2 vp : {Vec2(0.1f, 0.2f), Vec2(0.9f, 0.7f), Vec2(0.5f, 0.95f)}) {
    cam->viewportPointToRay(vp, origin, dir);
    // The distance of 20 is arbitrary: every point along one ray projects to the same viewport x
    // and y, which is why z is not compared.
    const Vec3 p = origin + dir * 20.0f;
    const Vec3 back = cam->worldToViewportPoint(p);
    EXPECT_NEAR(back.x, vp.x, 1e-3f);
    EXPECT_NEAR(back.y, vp.y, 1e-3f);
  }
}

TEST(RenderSceneLists, CamerasSortByDepthAndTheMainCameraIsFound) {
  World world;
  // The weapon camera is created first but given the higher depth, so creation order alone would
  // fail the sorting check.
  Camera* weapon = makeCamera(world, {}, {}, 32);
  weapon->depth = 1;
  weapon->cullingMask = layerBit(kWeaponLayer);
  Camera* main = makeCamera(world, {}, {});
  main->cullingMask = ~layerBit(kWeaponLayer);
  auto& rs = world.system<RenderScene>();
  const auto sorted = rs.sortedCameras();
  ASSERT_EQ(sorted.size(), 2u);
  EXPECT_EQ(sorted[0], main);
  EXPECT_EQ(rs.mainCamera(), main);
  EXPECT_TRUE(weapon->draws(kWeaponLayer));
  EXPECT_FALSE(weapon->draws(0));
  EXPECT_FALSE(main->draws(kWeaponLayer));
  // Bit 31 checks that the inverted mask keeps even its top layer.
  EXPECT_TRUE(main->draws(31));
  weapon->gameObject().setTag("MainCamera");
  EXPECT_EQ(rs.mainCamera(), weapon) << "the tag wins over depth";
  // A camera on an inactive object leaves the sorted list, so only the weapon camera remains.
  main->gameObject().setActive(false);
  EXPECT_EQ(rs.sortedCameras().size(), 1u);

  // Hiding an object hides what hangs under it (a pooled zombie hides its limbs).
  GameObject* hidden = world.createObject("Hidden");
  GameObject* child = world.createObject("Limb", hidden);
  EXPECT_TRUE(visibleInHierarchy(*child));
  // Only the parent's flag changes, so the child's result has to come from looking up the
  // hierarchy.
  hidden->setVisible(false);
  EXPECT_FALSE(visibleInHierarchy(*child));
}

TEST(Decals, ThePoolRecyclesTheOldestMarkOnceFull) {
  World world;
  auto& pool = world.system<RenderScene>().decals();
  pool.setCapacity(4);
  DecalStyle style;
  // Six marks go into four slots, so marks 4 and 5 must take the places of 0 and 1. The world is
  // not run in between, so no mark leaves because of its age.
  for (int i = 0; i < 6; ++i) spawnDecal(world, {static_cast<float>(i), 0, 0}, {0, 1, 0}, style);
  EXPECT_EQ(pool.liveCount(world.time().time), 4);
  std::vector<float> xs;
  for (const auto& d : pool.slots())
    if (d.live) xs.push_back(d.position.x);
  // Recycled slots need not be in spawn order, so sorting keeps the check independent of the
  // pool's layout.
  std::sort(xs.begin(), xs.end());
  EXPECT_EQ(xs, (std::vector<float>{2, 3, 4, 5})) << "marks 0 and 1 were the oldest";
  // Normals are normalised (a caller may pass a raw hit normal).
  spawnDecal(world, {}, {0, 0, -5}, style);
  bool found = false;
  // The earlier mark at the origin has already been recycled, so a live mark there can only be the
  // new one.
  for (const auto& d : pool.slots())
    if (d.live && d.position == Vec3(0.0f)) {
      EXPECT_NEAR(glm::length(d.normal), 1.0f, 1e-6f);
      found = true;
    }
  // Without this the test would pass even if the loop matched nothing.
  EXPECT_TRUE(found);
}

TEST(Decals, MarksFadeAtTheEndOfTheirLifeAndGoWithTheScene) {
  World world;
  DecalStyle style;
  style.lifetime = 2.0f;
  style.fadeTime = 1.0f;
  spawnDecal(world, {}, {0, 1, 0}, style);
  // Only one mark has been spawned, so the first live slot is the one under test.
  const DecalInstance& d =
      *std::find_if(world.system<RenderScene>().decals().slots().begin(),
                    world.system<RenderScene>().decals().slots().end(), [](const DecalInstance& x) { return x.live; });
  EXPECT_FLOAT_EQ(DecalPool::opacity(d, d.birth + 0.5), 1.0f);
  // With a lifetime of 2 and a fade of 1, fading starts at age 1; at age 1.5 half of the fade is
  // left.
  EXPECT_NEAR(DecalPool::opacity(d, d.birth + 1.5), 0.5f, 1e-6f);
  EXPECT_FLOAT_EQ(DecalPool::opacity(d, d.birth + 2.5), 0.0f);

  world.scenes().loadSceneDocument(nlohmann::json::parse(R"({"objects": []})"), "scenes/next.json");
  // The world has not been run, so the count falls because of the scene change and not through
  // age.
  EXPECT_EQ(world.system<RenderScene>().decals().liveCount(world.time().time), 0) << "marks belong to the scene left";
}

TEST(Decals, TheBehaviourStampsAtItsObjectAndTheMarkOutlivesIt) {
  World world;
  const auto doc = nlohmann::json::parse(R"({"objects": [{"name": "Impact", "layer": 5, "position": [1, 2, 3],
      "rotation": [0, 90, 0], "behaviours": [{"type": "Decal", "fields": {"shape": "Splat", "size": [0.5, 0.5],
      "sizeJitter": 0}}]}]})");
  ASSERT_TRUE(world.scenes().loadSceneDocument(doc, "scenes/impact.json")) << world.scenes().lastError();
  // The object goes before the world is run here, so the mark must survive on what the pool itself
  // stores.
  world.destroy(world.find("Impact"));
  world.run(5);
  const auto& pool = world.system<RenderScene>().decals();
  ASSERT_EQ(pool.liveCount(world.time().time), 1);
  for (const auto& d : pool.slots()) {
    if (!d.live) continue;
    EXPECT_EQ(d.position, Vec3(1, 2, 3));
    // A yaw of 90 degrees turns forward from +Z to +X.
    EXPECT_NEAR(d.normal.x, 1.0f, 1e-5f) << "faces the object's forward";
    EXPECT_EQ(d.layer, 5);
    EXPECT_EQ(d.style.shape, DecalShape::Splat);
    // An exact match is possible because the scene sets sizeJitter to 0.
    EXPECT_EQ(d.style.size, Vec2(0.5f, 0.5f));
  }
}

TEST(Atmosphere, FieldsReadFromSceneFilesAndTheFirstEnabledWins) {
  World world;
  const auto doc = nlohmann::json::parse(R"({"objects": [
      {"name": "Night", "active": false, "behaviours": [{"type": "Atmosphere", "fields": {"skyTop": "#000010"}}]},
      {"name": "Day", "behaviours": [{"type": "Atmosphere", "fields": {"fogStart": 10, "fogEnd": 60, "sunDisc": false}}]},
      {"name": "Sun", "rotation": [50, 0, 0], "behaviours": [{"type": "Light", "fields": {"intensity": 1.4}}]},
      {"name": "Camera", "behaviours": [{"type": "Camera", "fields": {"clearFlags": "Depth", "cullingMask": 256}}]}]})");
  ASSERT_TRUE(world.scenes().loadSceneDocument(doc, "scenes/env.json")) << world.scenes().lastError();
  auto& rs = world.system<RenderScene>();
  ASSERT_NE(rs.atmosphere(), nullptr);
  // Night comes first in the scene but is inactive, so the value must come from Day.
  EXPECT_FLOAT_EQ(rs.atmosphere()->fogEnd, 60.0f);
  EXPECT_FALSE(rs.atmosphere()->sunDisc);
  ASSERT_NE(rs.sun(), nullptr);
  EXPECT_FLOAT_EQ(rs.sun()->intensity, 1.4f);
  // A pitch of 50 degrees gives y = -sin(50°), about -0.77.
  EXPECT_LT(rs.sun()->direction().y, -0.7f) << "pitched down: the light shines downward";
  EXPECT_EQ(rs.mainCamera()->clearFlags, CameraClear::Depth);
  // The mask 256 has bit 8 alone set, so the weapon layer is drawn and layer 0 is not.
  EXPECT_TRUE(rs.mainCamera()->draws(kWeaponLayer));
  EXPECT_FALSE(rs.mainCamera()->draws(0));

  World bad;
  const auto wrong = nlohmann::json::parse(
      R"({"objects": [{"name": "C", "behaviours": [{"type": "Camera", "fields": {"fieldOfView": 400}}]}]})");
  EXPECT_FALSE(bad.scenes().loadSceneDocument(wrong, "scenes/env.json"));
  // Only the field name is looked for, so the rest of the message may change freely.
  EXPECT_NE(bad.scenes().lastError().find("fieldOfView"), std::string::npos) << bad.scenes().lastError();
}
