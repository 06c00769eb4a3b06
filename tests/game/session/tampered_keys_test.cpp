// Out-of-range values in the keys a session reads (a tampered or corrupted save), one table:
// the real gameplay scene loads and plays, a message names the key and what is wrong, and the
// rest of the player's progress is kept as it was.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.h"
#include "game/session/wave_manager.h"
#include "game/session/zombie_ui_manager.h"
#include "support/game_world.h"

using game::WaveManager;
using game::ZombieUIManager;

namespace {

struct Tampered {
  const char* key;
  int value;
  const char* message;  // what the log line says
};

}  // namespace

TEST(TamperedSessionKeys, EachIsNamedAndTheSessionPlaysWithTheRestOfTheProgressKept) {
  const Tampered cases[] = {
      {"LevelType", 7, "stored \"LevelType\" is 7"},
      {"LevelType", -2, "stored \"LevelType\" is -2"},
      {"playerLevel", -5, "stored \"playerLevel\" is -5"},
      {"PrevEnv", 99, "stored \"PrevEnv\" is 99"},
      {"PrevEnv", -1, "stored \"PrevEnv\" is -1"},
      {"health", -10, "stored \"health\" is -10"},
      {"selectedWeapon", 999, "carried slot 999 has no weapon"},
      {"selectedWeapon", -4, "carried slot -4 has no weapon"},
  };
  for (const Tampered& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + std::to_string(c.value));
    WaveManager::instance = nullptr;
    ZombieUIManager::instance = nullptr;
    engine::LogCapture logs;
    {
      testing_support::GameWorld game(2);
      // After the first scene, whose first-run defaults would write over an empty store.
      ASSERT_TRUE(game.loadScene(0));
      game.store().setInt("LevelType", 0);
      game.store().setInt("playerLevel", 3);
      game.store().setInt("health", 150);
      game.store().setInt("dollars", 4321);
      game.store().setInt("gold", 87);
      game.store().setInt("selectedWeapon", 13);
      game.store().setInt(c.key, c.value);
      ASSERT_TRUE(game.world().scenes().loadScene(2));
      game.runSeconds(8.0f);
      ASSERT_NE(WaveManager::instance.get(), nullptr);
      // It plays, or (no hit points) ends as a failed session does.
      ASSERT_NE(ZombieUIManager::instance.get(), nullptr);
      EXPECT_TRUE(WaveManager::instance->zombies_spawned >= 1 || ZombieUIManager::instance->missionFailedCalls == 1);
      EXPECT_EQ(logs.count(engine::LogLevel::Warning, c.message), 1);
      // Never less (a session that fails at once pays its consolation).
      EXPECT_GE(game.store().getInt("dollars").value_or(0), 4321);
      EXPECT_GE(game.store().getInt("gold").value_or(0), 87);
      // PrevEnv is the session's own to write (the environment it played); the others are
      // left for the menu's progress to mend.
      if (std::string(c.key) != "PrevEnv") {
        EXPECT_EQ(game.store().getInt(c.key), c.value) << "not overwritten";
      }
    }
    WaveManager::instance = nullptr;
    ZombieUIManager::instance = nullptr;
  }
}
