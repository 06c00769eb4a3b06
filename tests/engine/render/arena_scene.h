#pragma once
// A sample outdoor arena built in code: ground, perimeter, houses, props, box-limbed
// figures, the world and weapon cameras, the sun, fog, effects and impact marks. The demo
// program renders it to a PNG; the renderer tests draw a small version of it.
#include <string_view>

#include "engine/core/math.h"
#include "engine/render/ui_painter.h"

namespace engine {
class World;
class GameObject;
}  // namespace engine

namespace render_demo {

struct ArenaOptions {
  int zombies = 8;
  bool props = true;    // houses, cars, barrels, crates, trees...
  bool effects = true;  // particles and decals
  bool weapon = true;   // weapon camera with a rifle on its own layer
  float arenaSize = 56.0f;
};

struct Arena {
  engine::GameObject* camera = nullptr;
  engine::GameObject* weaponCamera = nullptr;
  engine::GameObject* muzzle = nullptr;  // an emitter at the gun's tip
  engine::GameObject* rifle = nullptr;   // the gun's parts (the arms holding it are apart)
};

Arena buildArena(engine::World& world, const ArenaOptions& options = {});

// An articulated humanoid of twelve box limbs (hips, torso, neck, head, arms, legs), arms
// reaching forward, on the ground at pos facing yaw degrees.
engine::GameObject* buildBoxFigure(engine::World& world, const engine::Vec3& pos, float yawDegrees, int variant);

// A phone HUD over the scene: health, money, wave banner, crosshair, touch controls.
// The weapon tile shows weaponIcon.
void paintHud(engine::render::UiPainter& ui, engine::Vec2 screen, std::string_view weaponIcon = "weapon_rifle");

}  // namespace render_demo
