/*
 * Builds a repeatable yard scene in a World and paints a HUD made mostly of fixed sample values.
 * buildArena sets up air, light and ground, then props or a few boxes, then the figures through
 * buildBoxFigure, then the cameras and weapon, and finally the effects. Solid shapes go through
 * meshObject, which joins a named mesh generator to a pose, tint and layer. Placement uses no
 * random numbers: loop indices feed modulo formulas, so equal options put the same objects in the
 * same places. The returned Arena points at the objects a caller may want to drive. paintHud
 * shares no state with the scene.
 */
#include "arena_scene.h"

#include <cmath>
#include <string>

#include "engine/render/decals.h"
#include "engine/render/particles.h"
#include "engine/render/render_scene.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"

namespace render_demo {

using namespace engine;
using namespace engine::render;

namespace {

// The pose is relative to parent, so a null parent makes it a world pose. There are two separate
// colours: those inside p go to the generator, while color is set on the renderer and stays white
// unless given.
GameObject* meshObject(World& w, const std::string& name, GameObject* parent, const Vec3& localPos, const Vec3& euler,
                       const char* generator, const MeshParams& p, const Color& color = {1, 1, 1, 1},
                       const Vec3& scale = Vec3(1.0f), int layer = 0) {
  GameObject* o = w.createObject(name, parent);
  o->setLocalPosition(localPos);
  o->setLocalRotation(eulerDegrees(euler));
  o->setLocalScale(scale);
  o->setLayer(layer);
  auto* mr = o->addComponent<MeshRenderer>();
  mr->setGenerator(generator, p);
  mr->color = color;
  return o;
}

// Leaves every other parameter at its default, so callers set just the fields that differ.
MeshParams sized(const Vec3& size) {
  MeshParams p;
  p.size = size;
  return p;
}

Color rgb(float r, float g, float b, float a = 1.0f) { return {r, g, b, a}; }

// A unit box scaled into a limb, so every limb of every figure shares one mesh (one draw).
void limb(World& w, GameObject* parent, const char* name, const Vec3& pos, const Vec3& euler, const Vec3& size,
          const Color& c) {
  // The size goes in as the object's scale and the mesh parameters stay at their defaults. Putting
  // it in MeshParams instead would give each limb size a mesh of its own and lose the sharing.
  meshObject(w, name, parent, pos, euler, "box", MeshParams{}, c, size);
}

// Direction of a limb hanging from a joint, pitched forward by pitch degrees.
Vec3 limbDir(float pitch) { return eulerDegrees({pitch, 0, 0}) * Vec3(0, -1, 0); }

}  // namespace

// The limbs are children of the root and placed in its space, so pos is the point on the ground
// between the feet and moving the root moves the whole figure. variant must not be negative,
// because it indexes the colour tables through a remainder. Variant 7 takes shirt 2, pants 1 and
// skin 1.
GameObject* buildBoxFigure(World& w, const Vec3& pos, float yaw, int variant) {
  static const Color shirts[] = {rgb(0.62f, 0.2f, 0.18f), rgb(0.26f, 0.36f, 0.6f), rgb(0.72f, 0.68f, 0.52f),
                                 rgb(0.32f, 0.46f, 0.3f), rgb(0.5f, 0.3f, 0.5f)};
  static const Color pants[] = {rgb(0.22f, 0.24f, 0.34f), rgb(0.36f, 0.28f, 0.2f), rgb(0.25f, 0.25f, 0.25f)};
  static const Color skins[] = {rgb(0.55f, 0.66f, 0.44f), rgb(0.62f, 0.66f, 0.5f), rgb(0.5f, 0.6f, 0.48f)};
  const Color shirt = shirts[variant % 5], pant = pants[variant % 3], skin = skins[variant % 3];
  // Gives a whole number of degrees from -10 to 10. Since 37 and 21 share no factor, 21 variants
  // in a row all get different values: variant 0 gives -10, variant 1 gives 6, variant 2 gives 1.
  const float sway = static_cast<float>((variant * 37) % 21 - 10);

  GameObject* root = w.createObject("Zombie " + std::to_string(variant));
  root->setPosition(pos);
  root->setRotation(eulerDegrees({0, yaw, 0}));
  limb(w, root, "Hips", {0, 0.95f, 0}, {0, 0, 0}, {0.36f, 0.2f, 0.22f}, pant);
  limb(w, root, "Torso", {0, 1.27f, 0.04f}, {14, 0, sway * 0.3f}, {0.44f, 0.5f, 0.25f}, shirt);
  limb(w, root, "Neck", {0, 1.56f, 0.1f}, {20, 0, 0}, {0.12f, 0.1f, 0.12f}, skin);
  limb(w, root, "Head", {0.0f, 1.7f, 0.15f}, {12, sway, sway * 0.8f}, {0.26f, 0.29f, 0.27f}, skin);
  // s is -1 for the left side and 1 for the right. Multiplying by fs mirrors positions across x
  // and gives the two sides opposite angle offsets.
  for (int s = -1; s <= 1; s += 2) {
    const float fs = static_cast<float>(s);
    // Arms reach forward, a little apart.
    const Vec3 shoulder(fs * 0.29f, 1.46f, 0.08f);
    // A pitch of -90 is level and pointing ahead, so these arms stay close to horizontal. Variant
    // 1, with sway 6, gets upper arms at -81.6 on the left and -74.4 on the right, and forearms at
    // -98 and -86.
    const float upper = -78.0f + fs * sway * 0.6f, lower = -92.0f + fs * 6.0f;
    // The elbow is found by walking 0.32 from the shoulder along the upper arm, and the forearm
    // starts there, so the arm stays joined at any pitch. The upper arm box is 0.34 long and
    // centred at 0.16, which lets it run 0.01 past both joints and hides the seam.
    const Vec3 elbow = shoulder + limbDir(upper) * 0.32f;
    limb(w, root, s < 0 ? "UpperArmL" : "UpperArmR", shoulder + limbDir(upper) * 0.16f, {upper, 0, 0},
         {0.13f, 0.34f, 0.13f}, shirt);
    limb(w, root, s < 0 ? "ForeArmL" : "ForeArmR", elbow + limbDir(lower) * 0.15f, {lower, 0, 0}, {0.11f, 0.32f, 0.11f},
         skin);
    // A stride: one leg forward, one back.
    const Vec3 hip(fs * 0.1f, 0.9f, 0);
    // sway is at least -10, so 12 + sway stays between 2 and 22 and the two thighs have opposite
    // signs for every variant. The shin pitch is 8 to 13 degrees less than the thigh pitch.
    const float thigh = fs * (12.0f + sway), shin = thigh - 8.0f - std::abs(sway) * 0.5f;
    const Vec3 knee = hip + limbDir(thigh) * 0.42f;
    limb(w, root, s < 0 ? "ThighL" : "ThighR", hip + limbDir(thigh) * 0.21f, {thigh, 0, 0}, {0.16f, 0.44f, 0.17f},
         pant);
    limb(w, root, s < 0 ? "ShinL" : "ShinR", knee + limbDir(shin) * 0.23f, {shin, 0, 0}, {0.14f, 0.46f, 0.15f}, pant);
  }
  return root;
}

// The camera is set for all options, weaponCamera and rifle need o.weapon, and muzzle needs both
// o.weapon and o.effects. Fields whose option is off keep the defaults of Arena, so callers should
// check the options before using them.
Arena buildArena(World& w, const ArenaOptions& o) {
  Arena arena;
  // The perimeter follows half, but many props sit at fixed coordinates. The crate at x -15, for
  // example, is inside the fence only while arenaSize is above 30.
  const float half = o.arenaSize * 0.5f;

  // Sky, fog and ambient of a clear late afternoon.
  auto* env = w.createObject("Environment")->addComponent<Atmosphere>();
  env->skyTop = rgb(0.27f, 0.5f, 0.86f);
  env->skyHorizon = rgb(0.84f, 0.87f, 0.88f);
  // Close to the horizon colour, so distant objects fade towards the sky behind them instead of
  // standing out as flat shapes.
  env->fogColor = rgb(0.8f, 0.84f, 0.86f);
  env->groundColor = rgb(0.55f, 0.57f, 0.52f);
  env->fogStart = 22.0f;
  env->fogEnd = 120.0f;
  env->ambientSky = rgb(0.56f, 0.64f, 0.78f);
  env->ambientGround = rgb(0.42f, 0.38f, 0.3f);

  GameObject* sun = w.createObject("Sun");
  // The sun is aimed by its rotation alone; its position is left as created.
  sun->setRotation(eulerDegrees({47, 38, 0}));
  auto* light = sun->addComponent<Light>();
  light->color = rgb(1.0f, 0.93f, 0.8f);
  light->intensity = 1.15f;

  MeshParams ground;
  ground.size = {200, 1, 200};
  ground.subdivisions = 16;
  ground.color = rgb(0.47f, 0.6f, 0.33f);
  ground.color2 = rgb(0.6f, 0.53f, 0.38f);
  ground.variation = 0.07f;
  ground.seed = 4;
  // meshObject has no shadow argument, so the renderer it has just added is fetched back. There is
  // nothing below the ground for its shadow to fall on.
  meshObject(w, "Ground", nullptr, {0, 0, 0}, {0, 0, 0}, "ground", ground)->getComponent<MeshRenderer>()->castsShadow =
      false;

  if (o.props) {
    // Perimeter: picket fence on the sides, containers and a wall behind.
    MeshParams fence = sized({3.0f, 1.15f, 0.1f});
    fence.color = rgb(0.88f, 0.85f, 0.78f);
    fence.color2 = rgb(0.56f, 0.45f, 0.34f);
    // Panels are 3 long, so the first centre is half a panel in from the corner and the step is 3.
    // They are turned by 90 degrees to run along z. With arenaSize 42 the centres go from -19.5 to
    // 19.5 and fill the side exactly; with 40 the last centre is 17.5 and the final 1 unit stays
    // open.
    for (int side = -1; side <= 1; side += 2)
      for (float z = -half + 1.5f; z < half; z += 3.0f)
        meshObject(w, "Fence", nullptr, {static_cast<float>(side) * half, 0, z}, {0, 90, 0}, "fence", fence);
    // Skipping centres within 6 of the middle leaves an entrance. With arenaSize 40 the nearest
    // panels kept are centred at -6.5 and 8.5, so the opening runs from -5 to 7.
    for (float x = -half + 1.5f; x < half; x += 3.0f)
      if (std::abs(x) > 6.0f) meshObject(w, "Fence", nullptr, {x, 0, -half}, {0, 0, 0}, "fence", fence);

    MeshParams container = sized({2.44f, 2.6f, 6.0f});
    const Color containerColors[] = {rgb(0.72f, 0.22f, 0.16f), rgb(0.2f, 0.42f, 0.62f), rgb(0.85f, 0.6f, 0.15f)};
    // The containers are 6 long and turned to lie along x, so the spacing of 6.4 leaves gaps of
    // 0.4 between them.
    for (int i = 0; i < 3; ++i) {
      container.color = containerColors[i];
      container.color2 = rgb(0.3f, 0.3f, 0.3f);
      meshObject(w, "Container", nullptr, {-half + 9.0f + static_cast<float>(i) * 6.4f, 0, half - 2.0f}, {0, 90, 0},
                 "container", container);
    }
    MeshParams wall = sized({14.0f, 2.6f, 0.5f});
    wall.color = rgb(0.72f, 0.7f, 0.66f);
    wall.bevel = 0.08f;
    // The height of 1.3 is half of 2.6, which rests a box centred on its origin on the ground.
    // With arenaSize 40 the row of containers ends at x 4.8 and this wall begins at 5.5.
    meshObject(w, "Wall", nullptr, {half - 7.5f, 1.3f, half - 1.0f}, {0, 0, 0}, "bevelbox", wall);

    // Houses beyond the back line.
    MeshParams house = sized({8.0f, 3.2f, 6.5f});
    house.color = rgb(0.88f, 0.8f, 0.64f);
    house.color2 = rgb(0.64f, 0.26f, 0.2f);
    house.color3 = rgb(0.42f, 0.56f, 0.68f);
    meshObject(w, "House", nullptr, {-8.0f, 0, half + 8.0f}, {0, 180, 0}, "house", house);
    // The struct is reused, so color3 carries over from the first house; a field not set again
    // here keeps its earlier value. The cars, sandbags and lamps below share their structs in the
    // same way.
    house.size = {7.0f, 3.0f, 6.0f};
    house.color = rgb(0.62f, 0.7f, 0.76f);
    house.color2 = rgb(0.3f, 0.31f, 0.36f);
    house.seed = 3;
    meshObject(w, "House", nullptr, {11.0f, 0, half + 9.0f}, {0, 200, 0}, "house", house);

    // Cover and props inside the yard.
    MeshParams car = sized({1.9f, 1.5f, 4.3f});
    car.color = rgb(0.78f, 0.2f, 0.14f);
    car.color2 = rgb(0.12f, 0.12f, 0.13f);
    car.color3 = rgb(0.32f, 0.42f, 0.52f);
    meshObject(w, "Car", nullptr, {7.5f, 0, 6.0f}, {0, 24, 0}, "car", car);
    car.color = rgb(0.85f, 0.85f, 0.82f);
    meshObject(w, "Car", nullptr, {-13.0f, 0, 12.0f}, {0, -70, 0}, "car", car);

    MeshParams barrel;
    barrel.radius = 0.32f;
    barrel.height = 0.95f;
    barrel.segments = 12;
    barrel.color = rgb(0.82f, 0.16f, 0.1f);
    barrel.color2 = rgb(0.25f, 0.25f, 0.27f);
    const Vec3 barrels[] = {{-3.5f, 0, 4.0f}, {-2.8f, 0, 4.5f}, {-3.2f, 0, 5.3f}, {4.0f, 0, 13.0f}, {-9.0f, 0, -3.0f}};
    // The yaw comes from x, which gives the barrels different turns without another table: x -3.5
    // gives -140 degrees and x 4 gives 160.
    for (const Vec3& p : barrels) meshObject(w, "Barrel", nullptr, p, {0, p.x * 40.0f, 0}, "barrel", barrel);

    MeshParams crate = sized({1.0f, 1.0f, 1.0f});
    crate.color = rgb(0.74f, 0.56f, 0.34f);
    crate.color2 = rgb(0.5f, 0.36f, 0.2f);
    meshObject(w, "Crate", nullptr, {3.0f, 0, 1.0f}, {0, 10, 0}, "crate", crate);
    meshObject(w, "Crate", nullptr, {4.1f, 0, 1.3f}, {0, -8, 0}, "crate", crate);
    // Rests on the two crates before it: y is their height of 1, and x 3.5 lies between their
    // centres at 3.0 and 4.1.
    meshObject(w, "Crate", nullptr, {3.5f, 1.0f, 1.15f}, {0, 30, 0}, "crate", crate);
    meshObject(w, "Crate", nullptr, {-15.0f, 0, 3.0f}, {0, 45, 0}, "crate", crate);

    MeshParams bags = sized({3.2f, 0.9f, 0.6f});
    bags.color = rgb(0.7f, 0.64f, 0.46f);
    meshObject(w, "Sandbags", nullptr, {-6.0f, 0, -2.0f}, {0, 15, 0}, "sandbags", bags);
    meshObject(w, "Sandbags", nullptr, {10.5f, 0, -4.0f}, {0, -30, 0}, "sandbags", bags);

    MeshParams lamp = sized({1, 4.5f, 1});
    lamp.color2 = rgb(0.22f, 0.23f, 0.25f);
    lamp.color3 = rgb(1.0f, 0.95f, 0.75f);
    meshObject(w, "Lamp", nullptr, {-half + 1.5f, 0, 8.0f}, {0, 0, 0}, "lamppost", lamp);
    meshObject(w, "Lamp", nullptr, {half - 1.5f, 0, -6.0f}, {0, 180, 0}, "lamppost", lamp);

    MeshParams ladder = sized({0.55f, 3.0f, 0.1f});
    ladder.color = rgb(0.6f, 0.6f, 0.62f);
    // Shares its x with the first container. That container is 2.44 deep and centred at half - 2,
    // so its near face is at half - 3.22, just behind the ladder.
    meshObject(w, "Ladder", nullptr, {-half + 9.0f, 0, half - 3.5f}, {-10, 0, 0}, "ladder", ladder);

    // Trees and rocks outside the fence give the skyline a shape through the fog.
    for (int i = 0; i < 22; ++i) {
      // In radians, about 137.5 degrees a step, so consecutive trees land far apart around the
      // ring and the 22 trees do not line up in spokes.
      const float a = static_cast<float>(i) * 2.39996f;
      // The remainder runs from 0 to 16, so the distance from the centre lies between half + 7 and
      // half + 23. Tree 1 gives 2 and stands at half + 9.
      const float r = half + 7.0f + static_cast<float>((i * 53) % 17);
      const Vec3 p(std::cos(a) * r, 0, std::sin(a) * r);
      MeshParams tree;
      tree.size = {1, 5.5f + static_cast<float>(i % 4), 1};
      tree.radius = 1.7f + static_cast<float>(i % 3) * 0.4f;
      // The same i % 3 test picks the count and the leaf colour, so they must change together to
      // keep two distinct kinds of tree. Indices 0, 3, 6 and so on get count 0 and the lighter
      // green.
      tree.count = i % 3 == 0 ? 0 : 4;
      tree.seed = i;
      tree.color = i % 3 == 0 ? rgb(0.34f, 0.52f, 0.22f) : rgb(0.2f, 0.4f, 0.24f);
      tree.color2 = rgb(0.42f, 0.3f, 0.2f);
      meshObject(w, "Tree", nullptr, p, {0, a * 50.0f, 0}, "tree", tree);
    }
    for (int i = 0; i < 6; ++i) {
      MeshParams rock;
      rock.radius = 0.6f + static_cast<float>(i % 3) * 0.3f;
      rock.size = {1.3f, 0.7f, 1.0f};
      rock.seed = i + 1;
      rock.color = rgb(0.55f, 0.55f, 0.53f);
      // Six steps of 1.1 radians from 0.4 reach 5.9, just short of a full turn of about 6.28, so
      // the first and last rocks do not meet.
      const float a = static_cast<float>(i) * 1.1f + 0.4f;
      meshObject(w, "Rock", nullptr, {std::cos(a) * (half - 3.0f), 0.1f, std::sin(a) * (half - 5.0f)}, {0, a * 70, 0},
                 "rock", rock);
    }
  } else {
    // The small scene: a few boxes to stand in for cover.
    MeshParams box = sized({1.2f, 1.2f, 1.2f});
    box.color = rgb(0.75f, 0.55f, 0.32f);
    // The boxes stand at x -4, -1.2, 1.6 and 4.4, with z alternating between 6 and 9. Their y of
    // 0.6 is half their height.
    for (int i = 0; i < 4; ++i)
      meshObject(w, "Box", nullptr,
                 {-4.0f + static_cast<float>(i) * 2.8f, 0.6f, 6.0f + static_cast<float>(i % 2) * 3.0f},
                 {0, static_cast<float>(i) * 20.0f, 0}, "bevelbox", box);
  }

  // x takes two values, -6.5 and 0.5, and z takes eleven from 2 to 13, so places repeat after 22
  // figures. The yaw stays within 155 to 204 degrees, which turns the figures roughly towards the
  // camera. Figure 3 stands at x 0.5, z 6.4 with yaw 192.
  for (int i = 0; i < o.zombies; ++i) {
    const float x = -6.5f + static_cast<float>((i * 7) % 14);
    const float z = 2.0f + static_cast<float>((i * 5) % 11) * 1.1f;
    buildBoxFigure(w, {x, 0, z}, 180.0f + static_cast<float>((i * 29) % 50 - 25), i);
  }

  // The player's eyes, and the weapon drawn by its own camera on top.
  GameObject* cam = w.createObject("Main Camera");
  cam->setTag("MainCamera");
  cam->setPosition({0.0f, 1.65f, -half * 0.2f});
  cam->setRotation(eulerDegrees({5, 0, 0}));
  auto* camera = cam->addComponent<Camera>();
  camera->fieldOfView = 65.0f;
  // Well past the fog end of 120, so geometry has gone through the whole fog range before the far
  // plane cuts it off.
  camera->farClip = 220.0f;
  // The exact complement of the weapon camera's mask, so an object on the weapon layer is drawn by
  // that camera and not by this one as well. A weapon part without kWeaponLayer would end up in
  // the wrong view.
  camera->cullingMask = ~layerBit(kWeaponLayer);
  arena.camera = cam;

  if (o.weapon) {
    // A child of the main camera with no local pose of its own, so it looks from the same eyes and
    // follows every turn of the head.
    GameObject* wc = w.createObject("Weapon Camera", cam);
    auto* wcam = wc->addComponent<Camera>();
    wcam->depth = 1.0f;
    // Keeps the picture already drawn and drops just its depth, so the weapon cannot be hidden by
    // a wall the player is standing against.
    wcam->clearFlags = CameraClear::Depth;
    wcam->fieldOfView = 32.0f;
    // The near plane lets close parts of the gun stay visible, and the short far plane keeps depth
    // precision high for such small, tightly packed pieces.
    wcam->nearClip = 0.02f;
    wcam->farClip = 10.0f;
    wcam->cullingMask = layerBit(kWeaponLayer);
    arena.weaponCamera = wc;

    GameObject* gun = w.createObject("Rifle", wc);
    gun->setLocalPosition({0.36f, -0.36f, 1.2f});
    gun->setLocalRotation(eulerDegrees({-2, -4, 0}));
    gun->setLayer(kWeaponLayer);
    const Color steel = rgb(0.42f, 0.44f, 0.47f), dark = rgb(0.27f, 0.28f, 0.3f), wood = rgb(0.58f, 0.38f, 0.22f);
    const Color sleeve = rgb(0.36f, 0.4f, 0.28f), glove = rgb(0.2f, 0.18f, 0.16f);
    // Positions and angles are in the gun's space, with z running towards the muzzle. The layer is
    // passed for every part because setting it on the gun is not relied on to reach its children.
    auto part = [&](const char* name, const Vec3& p, const Vec3& e, const char* gen, const Vec3& size, const Color& c) {
      MeshParams mp = sized(size);
      mp.bevel = 0.012f;
      meshObject(w, name, gun, p, e, gen, mp, c, Vec3(1.0f), kWeaponLayer);
    };
    part("Receiver", {0, 0, 0}, {0, 0, 0}, "bevelbox", {0.075f, 0.1f, 0.44f}, steel);
    part("Handguard", {0, -0.005f, 0.32f}, {0, 0, 0}, "bevelbox", {0.082f, 0.085f, 0.24f}, dark);
    part("Stock", {0, -0.03f, -0.34f}, {6, 0, 0}, "bevelbox", {0.065f, 0.12f, 0.28f}, wood);
    part("Magazine", {0, -0.12f, 0.08f}, {-12, 0, 0}, "bevelbox", {0.05f, 0.17f, 0.085f}, dark);
    part("Grip", {0, -0.1f, -0.1f}, {18, 0, 0}, "bevelbox", {0.05f, 0.13f, 0.06f}, dark);
    part("Sight", {0, 0.07f, -0.02f}, {0, 0, 0}, "bevelbox", {0.03f, 0.04f, 0.12f}, dark);

    MeshParams barrel;
    barrel.radius = 0.016f;
    barrel.height = 0.34f;
    barrel.segments = 8;
    // The turn of 90 degrees lays the cylinder along z. Centred at 0.6 with length 0.34 it runs
    // from 0.43 to 0.77, so its rear end sits 0.01 inside the handguard, which ends at 0.44.
    meshObject(w, "Barrel", gun, {0, 0.01f, 0.6f}, {90, 0, 0}, "cylinder", barrel, dark, Vec3(1.0f), kWeaponLayer);

    // The arms holding it hang from the weapon camera, not from the gun.
    GameObject* arms = w.createObject("Arms", wc);
    // Copies the gun's pose once, so this must come after the gun has been placed. From then on
    // the two are siblings, and moving the gun alone leaves the arms where they are.
    arms->setLocalPosition(gun->localPosition());
    arms->setLocalRotation(gun->localRotation());
    arms->setLayer(kWeaponLayer);
    MeshParams armPart = sized({0.1f, 0.1f, 0.4f});
    armPart.bevel = 0.012f;
    meshObject(w, "Sleeve", arms, {0.0f, -0.09f, 0.3f}, {-8, 10, 0}, "bevelbox", armPart, sleeve, Vec3(1.0f),
               kWeaponLayer);
    armPart.size = {0.1f, 0.07f, 0.12f};
    meshObject(w, "Glove", arms, {0.0f, -0.06f, 0.36f}, {0, 0, 0}, "bevelbox", armPart, glove, Vec3(1.0f),
               kWeaponLayer);
    arena.rifle = gun;

    if (o.effects) {
      GameObject* muzzle = w.createObject("Muzzle", gun);
      // Same height as the barrel and 0.03 past its tip at 0.77, so the flash starts in front of
      // the metal. As a child of the gun it follows any movement of it.
      muzzle->setLocalPosition({0, 0.01f, 0.8f});
      muzzle->setLayer(kWeaponLayer);
      auto* flash = muzzle->addComponent<ParticleEmitter>();
      // The flash does not start by itself; whoever holds arena.muzzle has to trigger it.
      flash->playOnAwake = false;
      flash->burst = 6;
      flash->lifetime = {0.25f, 0.3f};
      flash->speed = {0.2f, 0.6f};
      flash->size = {0.03f, 0.06f};
      flash->sizeOverLife = {1.0f, 1.4f, 0.4f};
      flash->colorOverLife = {rgb(1, 0.85f, 0.5f, 0.8f), rgb(1, 0.55f, 0.15f, 0.6f), rgb(1, 0.3f, 0.1f, 0)};
      flash->shape = ParticleShape::Cone;
      flash->coneAngle = 20.0f;
      flash->blend = ParticleBlend::Additive;
      flash->softness = 0.8f;
      arena.muzzle = muzzle;
    }
  }

  if (o.effects) {
    // Smoke and flames from the first car, a blood burst at a figure, sparks off the wall.
    GameObject* smoke = w.createObject("Smoke");
    // The x and z must match the scorch decal placed at the end of the effects, and with props
    // also the first car, or the smoke would rise away from its burnt patch.
    smoke->setPosition(o.props ? Vec3(7.5f, 1.2f, 6.0f) : Vec3(2.0f, 0.5f, 9.0f));
    smoke->setRotation(eulerDegrees({-90, 0, 0}));
    auto* s = smoke->addComponent<ParticleEmitter>();
    s->loop = true;
    s->rate = 16.0f;
    s->burst = 0;
    // At 16 particles a second living at most 3.5 seconds, about 56 are alive at once, so the cap
    // of 90 leaves room and does not thin the plume.
    s->maxParticles = 90;
    s->lifetime = {2.5f, 3.5f};
    s->speed = {0.8f, 1.4f};
    s->size = {0.7f, 1.1f};
    s->sizeOverLife = {0.5f, 1.6f, 2.6f};
    // Alpha goes from 0 up to 0.7 and back to 0, so puffs fade in and out instead of popping.
    s->colorOverLife = {rgb(0.2f, 0.2f, 0.2f, 0.0f), rgb(0.24f, 0.23f, 0.22f, 0.7f), rgb(0.45f, 0.45f, 0.45f, 0.0f)};
    s->shape = ParticleShape::Cone;
    s->coneAngle = 14.0f;
    // A negative value makes the smoke drift upwards; the blood and sparks below use positive ones
    // to fall.
    s->gravity = -0.06f;
    s->drag = 0.3f;
    s->radius = 0.3f;
    s->softness = 1.0f;
    // A second emitter on the same object, so it shares the smoke's place and upward direction.
    // Its particles live at most 0.7 seconds against 3.5, which keeps the flames low under the
    // plume.
    auto* fire = smoke->addComponent<ParticleEmitter>();
    fire->loop = true;
    fire->rate = 30.0f;
    fire->burst = 0;
    fire->lifetime = {0.4f, 0.7f};
    fire->speed = {0.8f, 1.6f};
    fire->size = {0.35f, 0.55f};
    fire->sizeOverLife = {1.0f, 0.3f};
    fire->colorOverLife = {rgb(1, 0.85f, 0.4f, 0.9f), rgb(1, 0.4f, 0.1f, 0.6f), rgb(0.6f, 0.1f, 0.05f, 0)};
    fire->shape = ParticleShape::Cone;
    fire->coneAngle = 18.0f;
    fire->radius = 0.35f;
    fire->blend = ParticleBlend::Additive;
    fire->softness = 1.0f;

    GameObject* blood = w.createObject("Blood");
    blood->setPosition({-1.0f, 1.6f, 7.0f});
    blood->setRotation(eulerDegrees({-20, 180, 0}));
    auto* b = blood->addComponent<ParticleEmitter>();
    b->loop = true;
    // Looping over a short duration repeats the burst. Drops can live 0.8 seconds, longer than the
    // 0.6 second cycle, so those of one burst can overlap the next.
    b->duration = 0.6f;
    b->burst = 26;
    b->lifetime = {0.5f, 0.8f};
    b->speed = {1.5f, 3.5f};
    b->size = {0.05f, 0.09f};
    b->colorOverLife = {rgb(0.6f, 0.03f, 0.02f, 1), rgb(0.35f, 0.02f, 0.02f, 0.8f)};
    b->shape = ParticleShape::Cone;
    b->coneAngle = 45.0f;
    b->gravity = 1.0f;
    b->stretch = 0.04f;
    b->softness = 0.3f;

    GameObject* sparks = w.createObject("Sparks");
    sparks->setPosition({4.0f, 1.1f, 1.0f});
    sparks->setRotation(eulerDegrees({0, 180, 0}));
    auto* sp = sparks->addComponent<ParticleEmitter>();
    sp->loop = true;
    sp->duration = 0.5f;
    sp->burst = 18;
    sp->lifetime = {0.25f, 0.45f};
    sp->speed = {3.0f, 6.0f};
    sp->size = {0.03f, 0.05f};
    sp->colorOverLife = {rgb(1, 0.95f, 0.6f, 1), rgb(1, 0.5f, 0.1f, 0)};
    sp->shape = ParticleShape::Cone;
    sp->coneAngle = 55.0f;
    sp->gravity = 1.2f;
    sp->stretch = 0.05f;
    sp->blend = ParticleBlend::Additive;
    sp->softness = 0.2f;

    DecalStyle hole;
    hole.size = {0.16f, 0.16f};
    for (int i = 0; i < 7; ++i)
      spawnDecal(w,
                 {-half + 9.0f - 1.22f - 0.02f + 0.0f, 1.0f + static_cast<float>(i % 3) * 0.35f,
                  half - 3.5f + static_cast<float>(i) * 0.45f},
                 {-1, 0, 0}, hole);
    // Three columns by two rows: i % 3 picks the column and i / 3 the row. The division has to
    // stay in integers, before the cast, or the rows would smear into a slope. Index 4 gives x
    // 3.48 and y 0.65.
    for (int i = 0; i < 6; ++i)
      spawnDecal(
          w, {3.5f + static_cast<float>(i % 3) * 0.18f - 0.2f, 0.4f + static_cast<float>(i / 3) * 0.25f, 0.5f - 0.02f},
          {0, 0, -1}, hole);
    DecalStyle splat;
    splat.shape = DecalShape::Splat;
    splat.size = {1.2f, 1.2f};
    splat.color = rgb(0.42f, 0.03f, 0.03f, 0.85f);
    spawnDecal(w, {-1.2f, 0.0f, 6.0f}, {0, 1, 0}, splat);
    splat.size = {0.8f, 0.8f};
    spawnDecal(w, {2.5f, 0.0f, 4.0f}, {0, 1, 0}, splat);
    DecalStyle scorch;
    scorch.shape = DecalShape::Scorch;
    scorch.size = {4.0f, 4.0f};
    scorch.color = rgb(0.05f, 0.04f, 0.04f, 0.8f);
    spawnDecal(w, o.props ? Vec3(7.5f, 0.0f, 6.0f) : Vec3(2.0f, 0.0f, 9.0f), {0, 1, 0}, scorch);
  }
  return arena;
}

// Later calls paint over earlier ones, so panels come before the icons and text on them. Apart
// from weaponIcon the contents are constants. Groups hang from the left edge, the right edge or
// the centre, so a wider screen spreads them apart without stretching them.
void paintHud(UiPainter& ui, Vec2 screen, std::string_view weaponIcon) {
  // Sizes are written for a screen 720 high and scaled by height alone: at 1080, k is 1.5 and a
  // margin of 24 becomes 36 pixels.
  const float k = screen.y / 720.0f;
  const Color white{1, 1, 1, 1};
  const Color shadow{0, 0, 0, 0.55f};
  // The dark copy goes first, 2 units right and down, so the coloured text covers most of it and
  // leaves an edge that reads on bright backgrounds.
  auto shadowed = [&](std::string_view s, Vec2 p, float size, const Color& c, FontStyle st) {
    ui.text(s, p + Vec2(2 * k, 2 * k), size, shadow, st);
    ui.text(s, p, size, c, st);
  };
  // Health.
  ui.sprite("heart", Vec2(24, 22) * k, Vec2(72, 70) * k);
  ui.fillRect(Vec2(80, 32) * k, Vec2(330, 60) * k, {0, 0, 0, 0.45f}, 14 * k);
  // A full bar is 242 wide, which leaves a margin of 4 inside the backing on both sides. The
  // factor 0.7 goes with the text 70 and ends the fill at 253.4; change the two together.
  ui.fillRect(Vec2(84, 36) * k, Vec2(84 + 242 * 0.7f, 56) * k, {0.85f, 0.16f, 0.16f, 1}, 10 * k);
  ui.fillRect(Vec2(88, 38) * k, Vec2(84 + 238 * 0.7f, 45) * k, {1, 1, 1, 0.25f}, 4 * k);
  shadowed("70", Vec2(338, 29) * k, 28 * k, white, FontStyle::Bold);
  ui.sprite("shield", Vec2(28, 78) * k, Vec2(66, 116) * k);
  ui.fillRect(Vec2(80, 86) * k, Vec2(250, 106) * k, {0, 0, 0, 0.45f}, 10 * k);
  // Works like the health bar with a margin of 3: the full width is 164, and 0.45 of it ends at
  // 156.8.
  ui.fillRect(Vec2(83, 89) * k, Vec2(83 + 164 * 0.45f, 103) * k, {0.3f, 0.6f, 1.0f, 1}, 7 * k);

  // Money.
  const float right = screen.x - 24 * k;
  ui.fillRect({right - 230 * k, 24 * k}, {right, 66 * k}, {0, 0, 0, 0.45f}, 21 * k);
  ui.sprite("coin", {right - 236 * k, 18 * k}, {right - 182 * k, 72 * k});
  ui.textBox("12 450", {right - 180 * k, 24 * k}, {right - 16 * k, 66 * k}, 28 * k, white, HAlign::Right,
             VAlign::Middle, FontStyle::Bold);
  ui.fillRect({right - 230 * k, 76 * k}, {right, 118 * k}, {0, 0, 0, 0.45f}, 21 * k);
  ui.sprite("gold", {right - 236 * k, 70 * k}, {right - 182 * k, 124 * k});
  ui.textBox("85", {right - 180 * k, 76 * k}, {right - 16 * k, 118 * k}, 28 * k, {1, 0.86f, 0.35f, 1}, HAlign::Right,
             VAlign::Middle, FontStyle::Bold);
  ui.sprite("button_round", {right - 64 * k, 132 * k}, {right, 196 * k}, {0.1f, 0.1f, 0.1f, 0.55f});
  ui.sprite("icon_pause", {right - 48 * k, 148 * k}, {right - 16 * k, 180 * k});

  // Wave banner.
  const float cx = screen.x * 0.5f;
  // shadowed places text at a point, while this text is centred in a box, so the shadow is drawn
  // by hand. The white copy that follows is shifted 2 left and 3 up.
  ui.textBox("WAVE 3", {cx - 300 * k, 16 * k}, {cx + 300 * k, 76 * k}, 50 * k, shadow, HAlign::Center, VAlign::Middle,
             FontStyle::Bold);
  ui.textBox("WAVE 3", {cx - 302 * k, 13 * k}, {cx + 298 * k, 73 * k}, 50 * k, white, HAlign::Center, VAlign::Middle,
             FontStyle::Bold);
  ui.sprite("zombie", {cx - 92 * k, 80 * k}, {cx - 58 * k, 114 * k});
  ui.textBox("12 LEFT", {cx - 52 * k, 80 * k}, {cx + 120 * k, 114 * k}, 24 * k, white, HAlign::Left, VAlign::Middle);

  // Crosshair.
  const Vec2 c = screen * 0.5f;
  ui.sprite("crosshair", c - Vec2(22 * k), c + Vec2(22 * k), {1, 1, 1, 0.9f});

  // Touch controls.
  const Vec2 stick(170 * k, screen.y - 170 * k);
  ui.sprite("joystick_base", stick - Vec2(110 * k), stick + Vec2(110 * k));
  // The knob is moved 18 right and 12 up, since y grows downwards, to show the stick being pushed.
  ui.sprite("joystick_knob", stick + Vec2(18, -12) * k - Vec2(48 * k), stick + Vec2(18, -12) * k + Vec2(48 * k));
  // The small buttons, the ammo counter and the reload ring are all placed relative to this point,
  // so moving it moves the whole group.
  const Vec2 fire(screen.x - 150 * k, screen.y - 150 * k);
  ui.sprite("button_round", fire - Vec2(78 * k), fire + Vec2(78 * k), {0.86f, 0.2f, 0.16f, 0.8f});
  ui.sprite("icon_fire", fire - Vec2(40 * k), fire + Vec2(40 * k));
  auto small = [&](Vec2 p, const char* icon) {
    ui.sprite("button_round", p - Vec2(46 * k), p + Vec2(46 * k), {0.08f, 0.08f, 0.08f, 0.5f});
    ui.sprite(icon, p - Vec2(26 * k), p + Vec2(26 * k));
  };
  small(fire + Vec2(-190, 40) * k, "icon_aim");
  small(fire + Vec2(-150, -120) * k, "icon_reload");
  small(fire + Vec2(10, -210) * k, "icon_jump");
  small(fire + Vec2(-300, 80) * k, "grenade");

  // The weapon in hand.
  const Vec2 tile(cx - 120 * k, screen.y - 104 * k);
  ui.sprite("panel", tile, tile + Vec2(240, 88) * k, {0.08f, 0.09f, 0.1f, 0.55f}, k);
  ui.sprite(weaponIcon, tile + Vec2(12, 6) * k, tile + Vec2(228, 82) * k);

  // Ammo.
  ui.sprite("bullet", {fire.x - 30 * k, fire.y - 330 * k}, {fire.x - 14 * k, fire.y - 282 * k});
  shadowed("24 / 90", {fire.x - 8 * k, fire.y - 326 * k}, 32 * k, white, FontStyle::Bold);
  // Reload progress as a sweep around the reload button.
  const Vec2 reload = fire + Vec2(-150, -120) * k;
  ui.spriteFilled("ring", reload - Vec2(52 * k), reload + Vec2(52 * k), {1.0f, 0.8f, 0.3f, 0.95f}, FillMethod::Radial,
                  0.65f);
}

}  // namespace render_demo
