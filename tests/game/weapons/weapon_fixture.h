#pragma once
// The player template with its weapons in the test arena, the HUD's ammunition and grenade
// labels and a crosshair wired into the inventory, and a weapon camera for the aim zoom.
#include <string>

#include "../player/player_fixture.h"
#include "engine/render/render_scene.h"
#include "game/weapons/generic_shooter.h"
#include "game/weapons/raycast_fire.h"
#include "game/weapons/weapon_selector.h"

namespace weapon_test {

// The store's weapon numbers (docs/weapons.md); the player template has 29 slots.
inline constexpr int kSlotCount = 29;
inline constexpr int kKnifeSlot = 0;
inline constexpr int kPistolSlot = 4;
inline constexpr int kShotgun2Slot = 7;
inline constexpr int kSluggerSlot = 8;
inline constexpr int kCarbineSlot = 9;
inline constexpr int kCq16Slot = 10;
inline constexpr int kScrifleSlot = 11;
inline constexpr int kSmg3Slot = 12;
inline constexpr int kSmgSlot = 13;
inline constexpr int kM64cSlot = 14;
inline constexpr int kChainsawSlot = 19;
inline constexpr int kSurvivalSlot = 26;
inline constexpr int kBonusSlot = 28;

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
