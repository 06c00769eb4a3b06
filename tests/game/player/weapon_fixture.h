#pragma once
// The player template with its weapons in the test arena, the HUD's ammunition and grenade
// labels and a crosshair wired into the inventory, and a weapon camera for the aim zoom.
#include <string>

#include "engine/render/render_scene.h"
#include "game/player/generic_shooter.h"
#include "game/player/raycast_fire.h"
#include "game/player/weapon_selector.h"
#include "player_fixture.h"

namespace weapon_test {

inline constexpr int kPistolSlot = 4;
inline constexpr int kSmgSlot = 13;

class WeaponTest : public player_test::PlayerTest {
 protected:
  game::weaponselector* inventory = nullptr;
  engine::ui::Text* ammoText = nullptr;
  engine::ui::Text* grenadeText = nullptr;
  engine::GameObject* crosshair = nullptr;
  engine::render::Camera* weaponCamera = nullptr;

  // First-run keys of a new player unless the test changed them before arming.
  void SetUp() override {
    set("pistol", 1);
    set("smg", 1);
    set(game::GameConfiguration::gameSelectedWeapon, kSmgSlot);
    set("smgdamage", 60);
    set("smgclip", 40);
    set("smgrange", 150);
  }
  static void set(const std::string& key, int value) {
    game::GameConfiguration::SetIntegerGameKeyValue(key.c_str(), value);
  }

  // The player in the open with the HUD pieces; the first frame has not run.
  void arm() {
    spawn(player_test::kOpen);
    inventory = player->getComponent<game::weaponselector>();
    ASSERT_NE(inventory, nullptr);
    engine::GameObject* hud = world.find("HUD");
    ammoText = world.createObject("AmmoText", hud)->addComponent<engine::ui::Text>();
    grenadeText = world.createObject("GrenadeText", hud)->addComponent<engine::ui::Text>();
    crosshair = world.createObject("Crosshair", hud);
    inventory->ammotext = ammoText;
    inventory->grenadetext = grenadeText;
    inventory->AIM = crosshair;
    engine::GameObject* cam = world.createObject("WeaponCamera", camera);
    weaponCamera = cam->addComponent<engine::render::Camera>();
    weaponCamera->fieldOfView = 32.0f;
  }
  engine::GameObject* slot(int i) const { return inventory->Weapons.at(static_cast<std::size_t>(i)).get(); }
  game::genericShooter* shooter(int i) const { return slot(i)->getComponent<game::genericShooter>(); }
  // Arms, lands and waits out the first selection and the ready clip.
  void armAndSettle() {
    arm();
    land();
    seconds(1.5f);
  }
};

}  // namespace weapon_test
