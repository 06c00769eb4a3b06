// The real gameplay scene in survival: each new wave tops the carried reserve up to the
// catalogue's survivalWaveReserve, so a long run never spends its last round and stands.
#include <gtest/gtest.h>

#include "game/player/find_player.h"
#include "game/session/wave_manager.h"
#include "game/session/zombie_ui_manager.h"
#include "game/state/weapon_catalogue.h"
#include "game/weapons/generic_shooter.h"
#include "game/weapons/weapon_selector.h"
#include "support/game_world.h"

using game::WaveManager;
using game::ZombieUIManager;

TEST(SurvivalResupply, EachNewWaveTopsTheSpentReserveUpAndLeavesAFullerOneAlone) {
  WaveManager::instance = nullptr;
  ZombieUIManager::instance = nullptr;
  testing_support::GameWorld game(3);
  game.store().setInt("LevelType", 2);
  game.store().setInt("playerLevel", 1);
  game.store().setInt("health", 100000);
  ASSERT_TRUE(game.loadScene(2));
  const int topUp = game::WeaponCatalogue::instance().survivalWaveReserve();
  ASSERT_GT(topUp, 0);

  game.runSeconds(9.5f);
  WaveManager* wm = WaveManager::instance.get();
  ASSERT_NE(wm, nullptr);
  auto* inventory = game::findPlayer(game.world()).object->getComponent<game::weaponselector>();
  ASSERT_NE(inventory, nullptr);
  const int slot = game::WeaponCatalogue::instance().survivalSlot();
  ASSERT_EQ(inventory->inHand, slot);
  auto* gun = inventory->Weapons[static_cast<std::size_t>(slot)]->getComponent<game::genericShooter>();
  ASSERT_NE(gun, nullptr);

  // The reserve is spent, then a wave ends: the step the last death of a wave takes.
  gun->ammo = 0;
  inventory->UpdateCurrentWeaponAmmo(0);
  const int wave = wm->curr_wave;
  wm->currentWaveZombiesSpawned();
  EXPECT_EQ(wm->curr_wave, wave + 1);
  EXPECT_EQ(gun->ammo, topUp);
  EXPECT_EQ(inventory->reserveInHand(), topUp) << "the HUD's reserve is the gun's";
  game.runSeconds(1.0f);
  EXPECT_EQ(inventory->reserveInHand(), topUp);

  // A reserve above the top-up is left as it is.
  gun->ammo = topUp + 7;
  inventory->UpdateCurrentWeaponAmmo(topUp + 7);
  wm->currentWaveZombiesSpawned();
  EXPECT_EQ(wm->curr_wave, wave + 2);
  EXPECT_EQ(gun->ammo, topUp + 7);

  WaveManager::instance = nullptr;
  ZombieUIManager::instance = nullptr;
}
