#pragma once
// The player template with its weapons in the test arena, the HUD's ammunition and grenade
// labels and a crosshair wired into the inventory, and a weapon camera for the aim zoom.
#include <string>
#include <string_view>

#include "../player/player_fixture.h"
#include "engine/render/render_scene.h"
#include "game/state/weapon_catalogue.h"
#include "game/weapons/generic_shooter.h"
#include "game/weapons/raycast_fire.h"
#include "game/weapons/weapon_selector.h"

namespace weapon_test {

inline const game::WeaponCatalogue& catalogue() { return game::WeaponCatalogue::instance(); }

// The slot (the store's weapon number) of a weapon of the catalogue.
inline int slotOf(std::string_view weaponName) {
  const game::WeaponSlot* s = catalogue().find(weaponName);
  if (!s) ADD_FAILURE() << "no weapon \"" << weaponName << "\" in the catalogue";
  return s ? s->index : -1;
}

// The catalogue's first-run weapon keys: the selection, the inventory flags and stats of a
// new player's weapons.
inline void giveFirstRunWeapons() {
  for (const auto& [key, value] : catalogue().firstRunKeys())
    game::GameConfiguration::SetIntegerGameKeyValue(key, value);
}

class WeaponTest : public player_test::PlayerTest {
 protected:
  game::weaponselector* inventory = nullptr;
  engine::ui::Text* ammoText = nullptr;
  engine::ui::Text* grenadeText = nullptr;
  engine::GameObject* crosshair = nullptr;
  engine::render::Camera* weaponCamera = nullptr;

  // First-run weapon keys of a new player (the smg carried, the pistol beside it) unless
  // the test changed them before arming.
  void SetUp() override { giveFirstRunWeapons(); }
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
