// The real gameplay scene loaded from a copy of the assets in which templates it instantiates
// only mid-session are broken: each is named at load with the field that named it, the
// session still loads and plays, and what cannot be made is left out rather than tried at
// every spawn.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/scene/scene_loader.h"
#include "game/session/wave_manager.h"
#include "game/session/zombie_ui_manager.h"
#include "support/game_world.h"
#include "support/temp_dir.h"

using game::WaveManager;
using game::ZombieUIManager;

namespace {

struct TemplateCheck : ::testing::Test {
  testing_support::TempDir assets;
  std::filesystem::path original;
  std::unique_ptr<testing_support::GameWorld> game;

  void SetUp() override {
    original = engine::assetRoot();
    std::filesystem::copy(original, assets.path(), std::filesystem::copy_options::recursive);
    engine::setAssetRoot(assets.path());
    engine::clearDataFileCache();
    WaveManager::instance = nullptr;
    ZombieUIManager::instance = nullptr;
  }
  void TearDown() override {
    game.reset();
    WaveManager::instance = nullptr;
    ZombieUIManager::instance = nullptr;
    engine::setAssetRoot(original);
    engine::clearDataFileCache();
  }
  void breakFile(const std::string& relative) {
    std::ofstream(assets.path() / relative, std::ios::trunc) << R"({"object": {"name": "cut off", "beh)";
  }
  void load(int levelType) {
    game.reset();
    WaveManager::instance = nullptr;
    ZombieUIManager::instance = nullptr;
    game = std::make_unique<testing_support::GameWorld>(1);
    game->store().setInt("LevelType", levelType);
    game->store().setInt("playerLevel", 1);
    game->store().setInt("health", 100000);
    ASSERT_TRUE(game->loadScene(2));
  }
};

}  // namespace

TEST_F(TemplateCheck, BrokenRunTimeTemplatesAreNamedAtLoadAndTheSessionPlaysWithout) {
  // A zombie the wave manager spawns, the ragdoll another zombie leaves, and a bullet's blood
  // (named in a weapon template, which the inventory builds as it wakes).
  breakFile("templates/zombies/runner.json");
  breakFile("templates/zombies/walker_ragdoll.json");
  breakFile("templates/weapons/impact_blood.json");
  engine::LogCapture logs;
  load(0);
  const engine::BrokenTemplates* broken = game->world().findSystem<engine::BrokenTemplates>();
  ASSERT_NE(broken, nullptr);
  for (const char* file : {"templates/zombies/runner.json", "templates/zombies/walker_ragdoll.json",
                           "templates/weapons/impact_blood.json"}) {
    SCOPED_TRACE(file);
    EXPECT_TRUE(broken->contains(file));
    // Once per scene that names it (the weapon catalogue's check names the weapons' in the first).
    EXPECT_GE(logs.count(engine::LogLevel::Error, std::string("template \"") + file + "\" cannot be instantiated"), 1);
  }
  // The message says which field named it, by file and JSON pointer.
  bool pointed = false;
  for (const auto& r : logs.records())
    pointed |= r.message.find("scenes/gameplay.json: /objects/") != std::string::npos &&
               r.message.find("/fields/zombies/") != std::string::npos &&
               r.message.find("templates/zombies/runner.json") != std::string::npos;
  EXPECT_TRUE(pointed);
  EXPECT_EQ(broken->paths().size(), 3u) << "nothing else in the game's assets is broken";

  const int errorsAtLoad = logs.count(engine::LogLevel::Error, "");
  game->runSeconds(0.6f);
  WaveManager* wm = WaveManager::instance.get();
  ASSERT_NE(wm, nullptr);
  EXPECT_FALSE(wm->noZombiesToPlay);
  for (const auto& t : wm->zombies) EXPECT_NE(t.path, "templates/zombies/runner.json");
  EXPECT_FALSE(wm->zombies.empty());
  // Spawns go on with what can be made and count only what stands.
  game->runSeconds(3.0f + 5 * 2.7f);
  EXPECT_GE(wm->zombies_spawned, 4);
  EXPECT_EQ(wm->zombies_in_scene, wm->zombies_spawned);
  EXPECT_EQ(static_cast<int>(game->world().findWithTag("Enemy").size()), wm->zombies_in_scene);
  EXPECT_EQ(engine::instantiate(game->world(), engine::TemplateRef{"templates/zombies/runner.json"}), nullptr);
  EXPECT_EQ(logs.count(engine::LogLevel::Error, ""), errorsAtLoad) << "named at load, and not again";
}

TEST_F(TemplateCheck, TheGameAssetsHaveNoBrokenTemplateInAnyMode) {
  for (int levelType : {0, 1, 2}) {
    SCOPED_TRACE("level type " + std::to_string(levelType));
    engine::LogCapture logs;
    load(levelType);
    const engine::BrokenTemplates* broken = game->world().findSystem<engine::BrokenTemplates>();
    ASSERT_NE(broken, nullptr);
    EXPECT_TRUE(broken->paths().empty());
    EXPECT_EQ(logs.count(engine::LogLevel::Error, "cannot be instantiated"), 0);
  }
}
