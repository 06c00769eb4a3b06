#pragma once
// The player template in the test arena on the headless loop, driven by scripted input,
// with the HUD pieces it writes (health label, bar with its fill, pain flash) and a session
// HUD to fail the mission.
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/input/scripted_input.h"
#include "engine/physics/character_controller.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/world.h"
#include "engine/ui/graphic.h"
#include "engine/ui/slider.h"
#include "game/player/camera_rotate.h"
#include "game/player/hit.h"
#include "game/player/player_controller.h"
#include "game/player/player_rotate.h"
#include "game/session/zombie_ui_manager.h"
#include "game/state/game_configuration.h"
#include "support/game_world.h"

namespace player_test {

using engine::Vec3;

// Spots in the arena (feet positions, a little above the ground so the player settles).
inline const Vec3 kOpen{0, 0.1f, 0};
inline const Vec3 kUnderOverhang{-10, 0.1f, 0};
inline const Vec3 kBesideCrawlSpace{-10, 0.1f, -3};
inline const Vec3 kBeforeLadder{10, 0.1f, 8.0f};

// A zombie's blow of `amount`, a boss's when `boss`.
inline game::Hit blow(float amount, bool boss = false) {
  return {.amount = amount, .kind = boss ? game::HitKind::bossBlow : game::HitKind::zombieBlow};
}

class PlayerTest : public ::testing::Test {
 protected:
  testing_support::GameWorld game;
  engine::World& world = game.world();
  engine::ScriptedInput& input = world.system<engine::Input>().addSource<engine::ScriptedInput>();

  engine::GameObject* player = nullptr;
  game::playercontroller* pc = nullptr;
  game::playerrotate* body = nullptr;
  game::camerarotate* look = nullptr;
  engine::CharacterController* capsule = nullptr;
  engine::GameObject* camera = nullptr;
  engine::ui::Text* healthText = nullptr;
  engine::ui::Slider* healthBar = nullptr;
  engine::ui::Image* healthFill = nullptr;
  engine::ui::Image* painFlash = nullptr;
  game::ZombieUIManager* hud = nullptr;

  static constexpr float kFrame = testing_support::GameWorld::kFrame;

  // Builds the arena and the player at `at` with `health` stored as the health key; the
  // first frame (the player's start) has not run yet.
  void spawn(const Vec3& at, int health = 100) {
    game::GameConfiguration::SetIntegerGameKeyValue(game::GameConfiguration::gameHealthKey, health);
    // The session HUD hands the stored look sensitivity to both look controls; the look tests
    // are written for the controls' own default of 6.
    game::GameConfiguration::SetFloatGameKeyValue("Sensitivity", 6.0f);
    ASSERT_NE(engine::instantiate(world, engine::TemplateRef{"templates/test_arena.json"}), nullptr);
    player = engine::instantiate(world, engine::TemplateRef{"templates/player.json"}, at);
    ASSERT_NE(player, nullptr);
    pc = player->getComponent<game::playercontroller>();
    body = player->getComponent<game::playerrotate>();
    capsule = player->getComponent<engine::CharacterController>();
    camera = player->findChild("Head/Camera");
    ASSERT_TRUE(pc && body && capsule && camera);
    look = camera->getComponent<game::camerarotate>();
    ASSERT_NE(look, nullptr);

    engine::GameObject* hudObject = world.createObject("HUD");
    hud = hudObject->addComponent<game::ZombieUIManager>();
    healthText = world.createObject("HealthText", hudObject)->addComponent<engine::ui::Text>();
    engine::GameObject* bar = world.createObject("HealthBar", hudObject);
    healthBar = bar->addComponent<engine::ui::Slider>();
    engine::GameObject* fill = world.createObject("Fill", bar);
    healthFill = fill->addComponent<engine::ui::Image>();
    healthFill->color = engine::Color{0, 1, 0, 1};
    healthBar->fillRect = fill;
    painFlash = world.createObject("PainFlash", hudObject)->addComponent<engine::ui::Image>();
    pc->healthtext = healthText;
    pc->healthSlider = healthBar;
    pc->painflashtexture = painFlash;
  }

  void frames(int n) { game.runFrames(n); }
  void seconds(float s) { game.runSeconds(s); }
  double now() const { return world.time().time; }

  // Steps until the player stands on something (at most two seconds).
  void land() {
    for (int i = 0; i < 120 && !capsule->isGrounded(); ++i) frames(1);
    ASSERT_TRUE(capsule->isGrounded()) << "the player never landed";
  }
  // Presses a button for one frame and steps that frame.
  void tap(std::string_view button) {
    input.press(button);
    frames(1);
  }
  Vec3 flat(const Vec3& v) const { return {v.x, 0.0f, v.z}; }
};

}  // namespace player_test
