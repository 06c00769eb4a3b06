#pragma once
// A small session for the zombie tests on the headless loop: a 30 x 30 yard (ground top at
// y = 0) split by a wall along z = 0 from the west edge to x = 5, so the way between the
// halves goes round the wall's east end; its navigation mesh; the player template; the
// session HUD with the labels the zombies write; a stage-mission wave manager that spawns
// nothing by itself; and the sound service with the zombie clips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/nav/nav_mesh_builder.h"
#include "engine/nav/navigation.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/world.h"
#include "engine/ui/graphic.h"
#include "game/player/player_controller.h"
#include "game/session/wave_manager.h"
#include "game/session/zombie_ui_manager.h"
#include "game/state/achievements.h"
#include "game/state/game_configuration.h"
#include "game/state/sound_manager.h"
#include "game/zombies/damage_manager.h"
#include "game/zombies/enemy.h"
#include "support/flat_geometry.h"
#include "support/game_world.h"

namespace zombie_test {

using engine::GameObject;
using engine::Vec3;

struct Rect {
  float minX, maxX, minZ, maxZ;
};
inline constexpr Rect kWall{-15.0f, 5.0f, -0.2f, 0.2f};
inline constexpr float kHalf = 15.0f;  // the yard's half size

inline float flat(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Whether the segment a-b passes through the rectangle, seen from above.
inline bool crosses(const Vec3& a, const Vec3& b, const Rect& r) {
  return testing_support::segmentCrossesRect(a, b, r);
}

inline const char* templateOf(const std::string& kind) {
  if (kind == "walker") return "templates/zombies/walker.json";
  if (kind == "runner") return "templates/zombies/runner.json";
  if (kind == "brute") return "templates/zombies/brute.json";
  return "templates/zombies/pilot.json";
}

class ZombieTest : public ::testing::Test {
 protected:
  static constexpr float kFrame = testing_support::GameWorld::kFrame;

  testing_support::GameWorld game;
  engine::World& world = game.world();
  GameObject* player = nullptr;
  game::playercontroller* pc = nullptr;
  game::WaveManager* wm = nullptr;
  game::ZombieUIManager* hud = nullptr;
  game::SoundManager* sounds = nullptr;
  engine::ui::Text* killsLabel = nullptr;
  engine::ui::Text* healthLabel = nullptr;
  engine::ui::Text* debugLabel = nullptr;
  GameObject* headshotImage = nullptr;
  int vibrations = 0;

  void SetUp() override {
    game::WaveManager::instance = nullptr;
    game::ZombieUIManager::instance = nullptr;
    game::SoundManager::instance = nullptr;
    engine::services::install({.vibrate = [this](int) { ++vibrations; }});
    game::GameConfiguration::SetIntegerGameKeyValue(game::GameConfiguration::gameHealthKey, 100000);
  }

  // The yard, its navigation mesh, the player at `playerAt`, the HUD, the sound service and
  // the wave manager (stage mission, level type `levelType`).
  void buildSession(const Vec3& playerAt, int levelType = 0) {
    game::GameConfiguration::SetIntegerGameKeyValue(game::GameConfiguration::gameLevelTypeKey, levelType);
    GameObject* ground = world.createObject("Ground");
    ground->setPosition({0, -0.5f, 0});
    ground->addComponent<engine::BoxCollider>()->size = Vec3(2 * kHalf, 1, 2 * kHalf);
    GameObject* wall = world.createObject("Wall");
    wall->setPosition({(kWall.minX + kWall.maxX) * 0.5f, 1.0f, 0.0f});
    wall->addComponent<engine::BoxCollider>()->size = Vec3(kWall.maxX - kWall.minX, 2, kWall.maxZ - kWall.minZ);
    engine::NavMeshBuilder b;
    b.addBox(Vec3(0, -0.5f, 0), Vec3(kHalf, 0.5f, kHalf), engine::Quat(1, 0, 0, 0), true);
    b.addBox(wall->position(), Vec3((kWall.maxX - kWall.minX) * 0.5f, 1.0f, (kWall.maxZ - kWall.minZ) * 0.5f));
    ASSERT_TRUE(nav().build(b));

    player = engine::instantiate(world, engine::TemplateRef{"templates/player.json"}, playerAt);
    ASSERT_NE(player, nullptr);
    pc = player->getComponent<game::playercontroller>();

    GameObject* hudObject = world.createObject("HUD");
    hud = hudObject->addComponent<game::ZombieUIManager>();
    killsLabel = world.createObject("Kills", hudObject)->addComponent<engine::ui::Text>();
    healthLabel = world.createObject("EnemyHealth", hudObject)->addComponent<engine::ui::Text>();
    hud->zombiesKilled_txt = killsLabel;
    hud->enemyHealth = healthLabel;
    for (int i = 0; i < 4; ++i)
      hud->textss.emplace_back(
          world.createObject("Debug" + std::to_string(i), hudObject)->addComponent<engine::ui::Text>());
    debugLabel = hud->textss[3].get();
    headshotImage = world.createObject("Headshot", hudObject);
    headshotImage->setActive(false);
    hud->hdshot_img = headshotImage;

    GameObject* soundObject = world.createObject("Sound");
    soundObject->addComponent<engine::AudioSource>();
    soundObject->addComponent<engine::AudioSource>();
    sounds = soundObject->addComponent<game::SoundManager>();
    sounds->zombieAttack = engine::AssetRef{"zombie_attack"};
    sounds->zombieDie = engine::AssetRef{"zombie_death"};

    GameObject* waveObject = world.createInactiveObject("WaveSystem");
    waveObject->addComponent<engine::AudioSource>()->clip = engine::AssetRef{"hit_head"};
    wm = waveObject->addComponent<game::WaveManager>();
    wm->missions.resize(2);
    wm->bloodHead = engine::TemplateRef{"templates/zombies/blood_head.json"};
    waveObject->setActive(true);
    game.runFrames(1);
    // The zombies come from the tests, not from the wave timer.
    wm->cancelInvoke();
    // Damage values no default would give, so a blow shows where its number came from.
    wm->simpleZombieDamage = 6.5f;
    wm->bossDamage = 13.25f;
  }

  engine::Navigation& nav() { return world.system<engine::Navigation>(); }

  GameObject* spawn(const std::string& kind, const Vec3& at, float yaw = 0.0f, int hp = 100) {
    GameObject* z =
        engine::instantiate(world, engine::TemplateRef{templateOf(kind)}, at, engine::eulerDegrees({0.0f, yaw, 0.0f}));
    EXPECT_NE(z, nullptr) << kind;
    if (z) z->getComponent<game::DamageManager>()->hp = hp;
    return z;
  }
  static game::Enemy* enemy(GameObject* z) { return z->getComponent<game::Enemy>(); }
  static game::DamageManager* damage(GameObject* z) { return z->getComponent<game::DamageManager>(); }
  static engine::Animator* animator(GameObject* z) { return z->getComponentInChildren<engine::Animator>(); }

  // Moves the player by hand (a teleport of its capsule).
  void movePlayer(const Vec3& to) { player->setPosition(to); }

  void frames(int n) { game.runFrames(n); }
  void seconds(float s) { game.runSeconds(s); }
  int stored(const char* key) { return game::GameConfiguration::GetIntegerGameKeyValue(key); }
};

}  // namespace zombie_test
