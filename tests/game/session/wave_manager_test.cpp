/*
 * Plays whole sessions of the wave system in a small scene built in code, with stub zombie
 * templates written to a temporary asset folder. Each test starts a session from the stored level
 * type and player level, steps simulated time at 60 frames a second, and reads the WaveManager's
 * public counters, the HUD's call counts and the objects tagged "Enemy". The zombies here have no
 * behaviour but DamageManager, so nothing dies unless a test kills it, and killAll stands in for
 * the player. Expected counts rest on spawn timing: a stage's first zombie comes about 3 s in,
 * survival's about 9 s in, and the following ones 2.7 s apart.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "game/session/wave_manager.h"
#include "game/session/zombie_ui_manager.h"
#include "game/zombies/damage_manager.h"
#include "support/temp_dir.h"

using game::WaveManager;
using game::ZombieUIManager;

namespace {

// Creates the parent folders first, since an ofstream does not make them and would fail without a
// word. An existing file is truncated, which is how tests swap a good template for a broken one.
void write(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

// A gameplay scene cut down to what the wave system touches: a player, two environments
// with four spawn points each, a bonus corridor, the HUD and the (inactive) wave manager.
nlohmann::json sessionScene(int environments = 2) {
  using nlohmann::json;
  json objects = json::array();
  objects.push_back({{"name", "Player"}, {"tag", "Player"}});
  json missions = json::array();
  // Adds one environment to the scene and returns the mission entry that refers to it by name and
  // path. Spawn points stand 10 apart along x at z = 20, so "Env1" at x = 100 has "Env1/Spawn2" at
  // x = 120. Tests work back from a zombie's x to its spawn point, so keep this spacing in step
  // with them.
  auto environment = [&](const std::string& name, float x) {
    json points = json::array();
    json children = json::array();
    children.push_back({{"name", "Start"}, {"position", {x, 0, 0}}});
    for (int i = 0; i < 4; ++i) {
      children.push_back({{"name", "Spawn" + std::to_string(i)}, {"position", {x + 10.0f * i, 0, 20}}});
      points.push_back(name + "/Spawn" + std::to_string(i));
    }
    // Environments start inactive, so one that world->find returns later is one the session
    // switched on.
    objects.push_back({{"name", name}, {"active", false}, {"children", children}});
    return json{{"spawnParentObj", name},
                {"player_spawn_point", name + "/Start"},
                {"zombie_spawnPoints", points},
                {"startRotAngles", {0, 45, 0}}};
  };
  // Placed 100 apart so that the player's x alone tells which environment was chosen.
  for (int i = 0; i < environments; ++i) missions.push_back(environment("Env" + std::to_string(i), 100.0f * i));
  json bonus = environment("Bonus", -100.0f);
  objects.push_back(
      {{"name", "HUD"},
       {"children",
        {{{"name", "Count"}, {"behaviours", {{{"type", "Text"}}}}},
         {{"name", "Timer"}, {"active", false}, {"behaviours", {{{"type", "Text"}}}}}}},
       {"behaviours",
        {{{"type", "ZombieUIManager"}, {"fields", {{"wave_system", "WaveSystem"}, {"zombieCount", "HUD/Count"}}}}}}});
  // The zombie list alternates two templates over six entries, so breaking one of them must leave
  // exactly three. The bosses have templates of their own and can be told apart by object name.
  objects.push_back({{"name", "WaveSystem"},
                     {"active", false},
                     {"behaviours",
                      {{{"type", "WaveManager"},
                        {"fields",
                         {{"missions", missions},
                          {"BonusMission", bonus},
                          {"startText", "HUD/Timer"},
                          {"zombies",
                           {"templates/walker.json", "templates/runner.json", "templates/walker.json",
                            "templates/runner.json", "templates/walker.json", "templates/runner.json"}},
                          {"zombieBoss", {"templates/brute.json", "templates/pilot.json"}}}}}}}});
  return {{"objects", objects}};
}

// Members are destroyed in reverse order, so the world goes before the store and the asset folder
// it was built from.
struct WaveTest : ::testing::Test {
  testing_support::TempDir assets;
  std::unique_ptr<engine::Prefs> store = engine::Prefs::inMemory();
  std::unique_ptr<engine::World> world;

  void SetUp() override {
    engine::setAssetRoot(assets.path());
    // The data cache outlives a single test, so files read under another asset root must be
    // dropped before these are loaded.
    engine::clearDataFileCache();
    // The smallest usable zombie: the "Enemy" tag lets zombiesAlive find it, the object name tells
    // its kind, and DamageManager carries the hit points that the tests read.
    for (const char* kind : {"walker", "runner", "brute", "pilot"})
      write(assets / (std::string("templates/") + kind + ".json"),
            std::string(R"({"object": {"name": ")") + kind +
                R"(", "tag": "Enemy", "behaviours": [{"type": "DamageManager"}]}})");
    engine::Prefs::setCurrent(store.get());
  }
  void TearDown() override {
    // The world goes first, while the current store and asset root are still set for whatever its
    // objects do as they are destroyed.
    world.reset();
    engine::Prefs::setCurrent(nullptr);
    engine::setAssetRoot({});
    engine::clearDataFileCache();
  }
  // Replaces any running session with a new one, so pointers taken from an earlier session must
  // not be used after this call. The store is kept, which lets PrevEnv carry over from one session
  // to the next. The result can be null, so callers that could meet that assert on it.
  WaveManager* startSession(int levelType, int playerLevel, std::uint64_t seed = 1, int environments = 2) {
    world.reset();
    WaveManager::instance = nullptr;
    ZombieUIManager::instance = nullptr;
    world = std::make_unique<engine::World>(seed);
    // Both keys must be stored before the scene loads, because the session takes its mode and
    // difficulty from them as it starts.
    store->setInt("LevelType", levelType);
    store->setInt("playerLevel", playerLevel);
    // EXPECT rather than ASSERT, as gtest's ASSERT macros return without a value and cannot be
    // used in a function that returns one.
    EXPECT_TRUE(world->scenes().loadSceneDocument(sessionScene(environments), "session"));
    // 33 frames are 0.55 s, three frames more than the 0.5 s needed. Every session therefore
    // begins with about 0.05 s already on the wave system's clock.
    world->run(33);  // the HUD wakes the wave system 0.5 s after its own start
    return WaveManager::instance.get();
  }
  std::vector<engine::GameObject*> zombiesAlive() { return world->findWithTag("Enemy"); }
  // Kills every zombie in the scene the way a zombie's death does.
  int killAll(WaveManager* wm) {
    int n = 0;
    // zombiesAlive returns its own vector, so destroying objects inside the loop does not disturb
    // the iteration. ZombieDied is called by hand because destroying the object is not how the
    // wave learns of a kill.
    for (auto* z : zombiesAlive()) {
      world->destroy(z);
      wm->ZombieDied();
      ++n;
    }
    return n;
  }
  // Adding 0.5 rounds to the nearest frame; plain truncation would lose a frame whenever the float
  // product falls just under a whole number.
  void runSeconds(float s) { world->run(static_cast<int>(s * 60.0f + 0.5f)); }
};

}  // namespace

TEST_F(WaveTest, EnvironmentNeverRepeatsTheLastOne) {
  // With two environments and the last one being 1, the choice is forced: 0, then 1, then 0 again,
  // each session reading the PrevEnv that the one before it stored.
  store->setInt("PrevEnv", 1);
  for (int expected : {0, 1, 0}) {
    WaveManager* wm = startSession(0, 1);
    ASSERT_NE(wm, nullptr);
    EXPECT_EQ(wm->mission_num, expected);
    EXPECT_EQ(store->getInt("PrevEnv"), expected);
    EXPECT_TRUE(world->find("Env" + std::to_string(expected))) << "the chosen environment is shown";
    EXPECT_FALSE(world->find("Env" + std::to_string(1 - expected)));
    EXPECT_EQ(world->find("Player")->position().x, 100.0f * expected);
  }
}

TEST_F(WaveTest, SingleEnvironmentIsPlayedWithAWarning) {
  // The only environment is also the last one played, so the no-repeat rule cannot be met and
  // index 0 has to be accepted again.
  store->setInt("PrevEnv", 0);
  WaveManager* wm = startSession(0, 1, 1, 1);
  ASSERT_NE(wm, nullptr);
  EXPECT_EQ(wm->mission_num, 0);
}

TEST_F(WaveTest, DifficultyTableByLevel) {
  struct Row {
    int level, hp, bossHp;
    float damage;
    int waves, firstWave, maxZombies;
  };
  const Row rows[] = {{0, 80, 200, 5, 2, 10, 5},  {1, 80, 200, 5, 2, 10, 5},  {3, 80, 200, 5, 2, 11, 5},
                      {4, 100, 160, 7, 3, 12, 6}, {7, 120, 180, 8, 4, 12, 6}, {10, 120, 180, 8, 4, 12, 6}};
  for (const auto& r : rows) {
    WaveManager* wm = startSession(0, r.level);
    EXPECT_EQ(wm->simpleZombieHp, r.hp) << r.level;
    EXPECT_EQ(wm->bossHp, r.bossHp) << r.level;
    EXPECT_FLOAT_EQ(wm->simpleZombieDamage, r.damage) << r.level;
    EXPECT_EQ(wm->num_Waves, r.waves) << r.level;
    EXPECT_EQ(wm->num_zombies_first_wave, r.firstWave) << r.level;
    EXPECT_EQ(wm->max_zombies, r.maxZombies) << r.level;
    EXPECT_EQ(wm->level, r.level == 0 ? 1 : r.level) << "a stored level of 0 becomes 1";
    EXPECT_EQ(wm->zombiesLeft_currWave, r.firstWave);
  }
  // At level 11 the boss's hit points and the first wave's size depend on the seed, so ranges are
  // checked over 19 seeds instead of exact values.
  for (std::uint64_t seed = 1; seed < 20; ++seed) {
    WaveManager* wm = startSession(0, 11, seed);
    EXPECT_GE(wm->bossHp, 200);
    EXPECT_LE(wm->bossHp, 249);
    EXPECT_GE(wm->num_zombies_first_wave, 12);
    EXPECT_LE(wm->num_zombies_first_wave, 14);
    EXPECT_EQ(wm->simpleZombieHp, 180);
    EXPECT_FLOAT_EQ(wm->bossDamage, 12.0f);
  }
}

TEST_F(WaveTest, LevelThreeWavesOfElevenThenFourteenToSixteenNoBoss) {
  WaveManager* wm = startSession(0, 3);
  auto* hud = ZombieUIManager::instance.get();
  EXPECT_EQ(hud->zombieCount->text, "11/11");
  // The eleventh zombie comes at about 3 + 10 * 2.7 = 30 s. The 32.8 s run leaves room for a
  // twelfth, so the count also shows that spawning stops at the wave's size.
  runSeconds(3.0f + 11 * 2.7f + 0.1f);
  EXPECT_EQ(wm->zombies_spawned, 11);
  EXPECT_EQ(static_cast<int>(zombiesAlive().size()), 11);
  for (auto* z : zombiesAlive()) {
    EXPECT_NE(z->name(), "brute");
    EXPECT_EQ(z->getComponent<game::DamageManager>()->hp, 80);
  }
  killAll(wm);
  world->step(1.0f / 60);
  EXPECT_EQ(wm->curr_wave, 2);
  // Despite its name, num_zombies_first_wave holds the size of the current wave: once wave 2
  // starts it is 11 plus three to five.
  EXPECT_GE(wm->num_zombies_first_wave, 14);
  EXPECT_LE(wm->num_zombies_first_wave, 16);
  EXPECT_EQ(hud->zombieCount->text,
            std::to_string(wm->num_zombies_first_wave) + "/" + std::to_string(wm->num_zombies_first_wave));
  runSeconds(1.9f);
  EXPECT_EQ(hud->warningsShown, 1) << "not yet: the banner comes 2 s after the wave starts";
  runSeconds(0.2f);
  EXPECT_EQ(hud->warningsShown, 2);
  // Long enough for the largest second wave of 16. A stage at level 3 has two waves, so killing
  // this one completes the mission.
  runSeconds(5.0f + 16 * 2.7f);
  killAll(wm);
  world->step(1.0f / 60);
  EXPECT_EQ(hud->missionCompleteCalls, 1);
  EXPECT_EQ(wm->total_zombies, 11 + wm->num_zombies_first_wave);
}

TEST_F(WaveTest, BossTakesTheFifthPlaceFromLevelFour) {
  struct Case {
    int level;
    bool anyBoss;
  };
  for (const Case c : {Case{4, false}, Case{7, false}, Case{8, true}}) {
    std::set<std::string> bosses;
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
      WaveManager* wm = startSession(0, c.level, seed);
      // The fifth spawn is due at 3 + 4 * 2.7 = 13.8 s, so 13.9 s is just enough to see it.
      runSeconds(3.0f + 4 * 2.7f + 0.1f);
      ASSERT_GE(wm->zombies_spawned, 5);
      const int bossHp = c.level == 4 ? 160 : 180;
      int bossesSeen = 0;
      for (auto* z : zombiesAlive())
        if (z->name() == "brute" || z->name() == "pilot") {
          ++bossesSeen;
          bosses.insert(z->name());
          EXPECT_EQ(z->getComponent<game::DamageManager>()->hp, c.level == 8 ? 180 : bossHp);
        }
      EXPECT_EQ(bossesSeen, 1) << "level " << c.level;
      runSeconds(12 * 2.7f);
      EXPECT_EQ(wm->zombies_spawned, 12) << "the boss takes one place of the wave";
      EXPECT_EQ(static_cast<int>(zombiesAlive().size()), 12);
    }
    // Each seed gives one boss, so the set gathers the kinds met over twelve sessions. Seeds are
    // fixed, which keeps the draw at level 8 repeatable.
    if (c.anyBoss)
      EXPECT_EQ(bosses.size(), 2u) << "level 8 draws from every boss";
    else
      EXPECT_EQ(bosses, std::set<std::string>{"brute"}) << "level " << c.level << " always the first boss";
  }
}

TEST_F(WaveTest, WaveDoesNotClearWhileSpawningIsUnfinished) {
  WaveManager* wm = startSession(0, 1);
  runSeconds(3.1f);
  ASSERT_EQ(wm->zombies_spawned, 1);
  // Nobody is left standing now, but nine of the ten zombies have yet to come; an empty scene
  // alone must not end the wave.
  killAll(wm);
  runSeconds(1.0f);
  EXPECT_EQ(wm->curr_wave, 1);
  EXPECT_EQ(ZombieUIManager::instance->missionCompleteCalls, 0);
  runSeconds(10 * 2.7f);
  EXPECT_EQ(wm->zombies_spawned, 10);
  killAll(wm);
  world->step(1.0f / 60);
  EXPECT_EQ(wm->curr_wave, 2);
}

TEST_F(WaveTest, LevelTypesOtherThanOneAndTwoPlayAsStage) {
  for (int type : {0, 5, -3}) {
    WaveManager* wm = startSession(type, 2);
    EXPECT_EQ(wm->levelType, game::LevelType::Stage) << type;
    EXPECT_EQ(wm->num_Waves, 2) << type;
  }
}

TEST_F(WaveTest, SurvivalStartsAfterNineSecondsWithTwelveZombieWavesWithoutEnd) {
  // The stored level 9 must have no effect here: a stage at level 7 or 10 gives 120 hit points,
  // survival gives 100.
  WaveManager* wm = startSession(2, 9);
  EXPECT_EQ(wm->num_Waves, 1000);
  EXPECT_EQ(wm->num_zombies_first_wave, 12);
  EXPECT_EQ(wm->max_zombies, 6);
  EXPECT_EQ(wm->simpleZombieHp, 100);
  EXPECT_EQ(wm->level, 1) << "survival keeps level 1: no boss";
  // With the 0.05 s from startSession this stops at about 8.95 s, and the next 0.2 s crosses the 9
  // s mark.
  runSeconds(8.9f);
  EXPECT_EQ(wm->zombies_spawned, 0);
  runSeconds(0.2f);
  EXPECT_EQ(wm->zombies_spawned, 1);
  runSeconds(12 * 2.7f);
  EXPECT_EQ(wm->zombies_spawned, 12);
  killAll(wm);
  world->step(1.0f / 60);
  EXPECT_EQ(wm->curr_wave, 2);
  EXPECT_GE(wm->num_zombies_first_wave, 15);
}

TEST_F(WaveTest, BonusCapsAliveZombiesAndStopsForGoodAtTheEndOfTheCountdown) {
  WaveManager* wm = startSession(1, 5);
  EXPECT_TRUE(world->find("Bonus"));
  EXPECT_TRUE(world->find("HUD/Timer")) << "the countdown is shown";
  // Shortened so that the countdown ends within the test: the runs below add up to 32 + 1.05 + 9 =
  // 42.05 s. The first 32 s are still long enough to reach the cap of 25.
  wm->bonusTimeLeft = 40.0f;
  runSeconds(2.0f + 30.0f);
  EXPECT_EQ(wm->bonusZombieSpawned, 25);
  EXPECT_EQ(static_cast<int>(zombiesAlive().size()), 25);
  // A kill (or a zombie leaving) makes room for the next call.
  world->destroy(zombiesAlive().front());
  // In bonus mode this field counts zombies standing, not all that were ever spawned, so it has to
  // come down for the cap to give room.
  --wm->bonusZombieSpawned;
  runSeconds(1.05f);
  EXPECT_EQ(static_cast<int>(zombiesAlive().size()), 25);
  for (auto* z : zombiesAlive()) world->destroy(z);
  // Clearing the scene and the count keeps the session far below the cap when time runs out, so
  // the silence afterwards is due to the countdown and not to a full scene.
  wm->bonusZombieSpawned = 0;
  runSeconds(9.0f);
  EXPECT_TRUE(wm->bonusGameOver);
  EXPECT_EQ(ZombieUIManager::instance->bonusCompleteCalls, 1);
  EXPECT_FALSE(world->find("HUD/Timer"));
  const int alive = static_cast<int>(zombiesAlive().size());
  runSeconds(5.0f);
  EXPECT_EQ(static_cast<int>(zombiesAlive().size()), alive) << "no spawn after the countdown";
}

TEST_F(WaveTest, BonusSpawnYawsFollowTheSpawnPointIndex) {
  WaveManager* wm = startSession(1, 1);
  runSeconds(2.0f + 24.0f);
  std::set<int> yaws;
  for (auto* z : zombiesAlive()) {
    // Wrapped before comparing, since a turn of -90 degrees can also be given as 270.
    const float yaw = engine::wrapAngle(z->eulerAngles().y);
    const float x = z->position().x;
    // Undoes the scene's layout: the bonus points start at x = -100 and stand 10 apart, so x = -80
    // is index 2 and should face 90.
    const int index = static_cast<int>(std::lround((x + 100.0f) / 10.0f));
    const float expected = index <= 1 ? 0.0f : index == 2 ? 90.0f : -90.0f;
    EXPECT_NEAR(yaw, expected, 0.01f) << "spawn point " << index;
    yaws.insert(static_cast<int>(std::lround(yaw)));
  }
  // Without this the loop would also pass if zombies only ever came from points 0 and 1.
  EXPECT_EQ(yaws.size(), 3u);
  (void)wm;
}

TEST_F(WaveTest, PauseStopsSpawnsAndTheCountdown) {
  WaveManager* stage = startSession(0, 1);
  world->time().timeScale = 0.0f;
  runSeconds(30.0f);
  EXPECT_EQ(stage->zombies_spawned, 0);
  world->time().timeScale = 1.0f;
  // Only one zombie after 30 paused seconds: the pause neither used up the first delay nor saved
  // up spawns.
  runSeconds(3.1f);
  EXPECT_EQ(stage->zombies_spawned, 1);

  WaveManager* bonus = startSession(1, 1);
  const float left = bonus->bonusTimeLeft;
  world->time().timeScale = 0.0f;
  runSeconds(20.0f);
  EXPECT_FLOAT_EQ(bonus->bonusTimeLeft, left);
  EXPECT_EQ(bonus->bonusZombieSpawned, 0);
}

// A truncated zombie template failed at every spawn while the wave still counted the zombie,
// so the wave could never end. It is found when the wave manager wakes and left out.
TEST_F(WaveTest, ABrokenZombieTemplateIsLeftOutAndTheWavesStillEnd) {
  // Cut off in the middle of a string, so it does not parse. It is written before the session
  // starts, so no cached copy can hide it.
  write(assets / "templates/runner.json", R"({"object": {"name": "runner", "tag": "En)");
  engine::LogCapture logs;
  WaveManager* wm = startSession(0, 3);
  ASSERT_NE(wm, nullptr);
  EXPECT_EQ(logs.count(engine::LogLevel::Error, "templates/runner.json"), 1) << "named once, at load";
  EXPECT_EQ(wm->zombies.size(), 3u);
  auto* hud = ZombieUIManager::instance.get();
  runSeconds(3.0f + 11 * 2.7f + 0.1f);
  EXPECT_EQ(static_cast<int>(zombiesAlive().size()), 11);
  for (auto* z : zombiesAlive()) EXPECT_EQ(z->name(), "walker");
  killAll(wm);
  world->step(1.0f / 60);
  EXPECT_EQ(wm->curr_wave, 2);
  runSeconds(5.0f + 16 * 2.7f);
  killAll(wm);
  world->step(1.0f / 60);
  EXPECT_EQ(hud->missionCompleteCalls, 1);
  EXPECT_EQ(logs.count(engine::LogLevel::Error, "templates/runner.json"), 1) << "not again at each spawn";
}

TEST_F(WaveTest, WithNoUsableZombieTemplateTheSessionSaysSoAndLeaves) {
  // These files are valid JSON but set a field DamageManager does not have, so they fail when
  // built rather than when parsed. The boss templates stay intact and still do not make the
  // session playable.
  for (const char* kind : {"walker", "runner"})
    write(assets / (std::string("templates/") + kind + ".json"),
          R"({"object": {"name": "z", "behaviours": [{"type": "DamageManager", "fields": {"nope": 1}}]}})");
  engine::LogCapture logs;
  WaveManager* wm = startSession(0, 1);
  ASSERT_NE(wm, nullptr);
  EXPECT_TRUE(wm->noZombiesToPlay);
  EXPECT_EQ(logs.count(engine::LogLevel::Error, "cannot be played"), 1);
  EXPECT_EQ(store->getInt("fromMainMenu"), 1) << "the HUD was sent home";
  runSeconds(30.0f);
  EXPECT_EQ(wm->spawnedInSession, 0);
  EXPECT_EQ(logs.count(engine::LogLevel::Error, "cannot spawn"), 0) << "no spawn is tried";
}

// A template that built when the wave manager woke and fails later (its file changed under
// the game) used to count a zombie that was never there: the wave waited for it for good.
TEST_F(WaveTest, ASpawnThatFailsAfterTheWakeCheckIsNotCountedAndTheWavesStillEnd) {
  engine::LogCapture logs;
  WaveManager* wm = startSession(0, 3);
  ASSERT_NE(wm, nullptr);
  ASSERT_EQ(wm->zombies.size(), 6u);
  write(assets / "templates/runner.json", R"({"object": {"name": "runner", "tag": "En)");
  // Without this the session could go on building runners from the cached good text and no spawn
  // would fail.
  engine::clearDataFileCache();
  auto* hud = ZombieUIManager::instance.get();
  for (int wave = 1; wave <= wm->num_Waves; ++wave) {
    SCOPED_TRACE("wave " + std::to_string(wave));
    // Two intervals more than the wave's size, because a failed try uses up a spawn turn that has
    // to be made up. The size is read again for each wave, as it changes.
    runSeconds(5.0f + static_cast<float>(wm->num_zombies_first_wave + 2) * 2.7f);
    const int alive = static_cast<int>(zombiesAlive().size());
    EXPECT_EQ(wm->zombies_in_scene, alive);
    EXPECT_EQ(wm->zombiesLeft_currWave, alive);
    EXPECT_EQ(wm->zombies_spawned, wm->num_zombies_first_wave) << "the failed spawns were made up for";
    for (auto* z : zombiesAlive()) EXPECT_EQ(z->name(), "walker");
    killAll(wm);
    world->step(1.0f / 60);
  }
  EXPECT_EQ(hud->missionCompleteCalls, 1);
  EXPECT_EQ(wm->spawnedInSession, wm->total_zombies);
  EXPECT_EQ(logs.count(engine::LogLevel::Error, "no longer builds"), 1) << "said once";
  // One failure drops all three runner entries at once, which is also why the error is logged a
  // single time.
  EXPECT_EQ(wm->zombies.size(), 3u);
}

TEST_F(WaveTest, WhenEveryTemplateStopsBuildingMidSessionItSaysSoAndLeaves) {
  engine::LogCapture logs;
  WaveManager* wm = startSession(2, 1);
  ASSERT_NE(wm, nullptr);
  for (const char* kind : {"walker", "runner"}) write(assets / (std::string("templates/") + kind + ".json"), "{");
  engine::clearDataFileCache();
  // The tries fall at about 9 s and 11.7 s, inside the 12.2 s run. Two are enough for six list
  // entries because each failure removes every entry of its template.
  runSeconds(9.0f + 2.7f + 0.5f);  // one failed try per template
  EXPECT_TRUE(wm->noZombiesToPlay);
  EXPECT_EQ(wm->zombies_in_scene, 0);
  EXPECT_EQ(wm->zombies_spawned, 0);
  EXPECT_EQ(store->getInt("fromMainMenu"), 1) << "the HUD was sent home";
  EXPECT_EQ(logs.count(engine::LogLevel::Error, "back to the menu"), 1);
}

// A zombie that stands out of the player's reach (off the walkable area, wedged somewhere)
// would hold its wave open for good. It is put back on a spawn point and, still stuck after
// that, removed: the wave ends, and it counts as no kill.
TEST_F(WaveTest, AZombieStuckOutOfReachIsPutBackThenRemovedSoTheWaveEnds) {
  engine::LogCapture logs;
  WaveManager* wm = startSession(0, 1);
  ASSERT_NE(wm, nullptr);
  runSeconds(3.1f);
  ASSERT_EQ(zombiesAlive().size(), 1u);
  engine::GameObject* stuck = zombiesAlive().front();
  stuck->setPosition({500, 0, 500});  // far off the arena; these test zombies never move
  // The rest of the wave spawns next to the player and is killed as it comes.
  const engine::Vec3 start = wm->player->position();
  // 40 s cover the nine zombies still to come (9 * 2.7 = 24.3 s). Killing them as they appear
  // leaves the moved one as the only thing holding the wave open.
  for (int i = 0; i < 60 * 40; ++i) {
    world->step(1.0f / 60);
    for (auto* z : zombiesAlive())
      if (z != stuck) {
        world->destroy(z);
        wm->ZombieDied();
      }
  }
  ASSERT_EQ(wm->zombies_spawned, wm->num_zombies_first_wave);
  EXPECT_EQ(wm->curr_wave, 1) << "the stuck zombie holds the wave";
  // The zombie has already stood still through the 40 s loop, so this runs to about 8 s past the
  // limit.
  runSeconds(WaveManager::kStuckSeconds - 40.0f + 8.0f);
  ASSERT_EQ(zombiesAlive().size(), 1u);
  EXPECT_EQ(logs.count(engine::LogLevel::Warning, "put back on a spawn point"), 1);
  // The farthest spawn point is 30 along x and 20 along z from the start, about 36 away, while the
  // spot it was moved to is more than 600 away.
  EXPECT_LT(glm::distance(stuck->position(), start), 60.0f) << "on a spawn point of its environment";
  stuck->setPosition({500, 0, 500});
  runSeconds(WaveManager::kStuckSeconds * WaveManager::kStuckTries + 5.0f);
  EXPECT_TRUE(zombiesAlive().empty());
  EXPECT_EQ(wm->zombiesRemoved, 1);
  EXPECT_EQ(wm->zombiesKilled, 0) << "no kill";
  EXPECT_EQ(wm->curr_wave, 2) << "the wave ended";
  EXPECT_EQ(wm->zombies_in_scene, static_cast<int>(zombiesAlive().size()));
}

// Survival waves grow by three to five zombies each without end: the number standing at once
// has a bound, and the wave's spawns wait for room rather than pile up.
TEST_F(WaveTest, ASurvivalWaveNeverStandsMoreThanItsBoundAtOnce) {
  WaveManager* wm = startSession(2, 1);
  ASSERT_NE(wm, nullptr);
  // Changed before the first spawn at 9 s, so the whole wave runs with a size ten above the bound.
  wm->num_zombies_first_wave = WaveManager::kMaxZombiesAtOnce + 10;
  // They walk about (these test zombies stand still otherwise, and would count as stuck).
  float side = 3.0f;
  // At 3 s per zombie against a 2.7 s interval there is time for the full wave to spawn, so only
  // the bound can keep the count down.
  for (int s = 0; s < 9 + wm->num_zombies_first_wave * 3; ++s, side = -side) {
    runSeconds(1.0f);
    for (auto* z : zombiesAlive()) z->setPosition(z->position() + engine::Vec3(side, 0, 0));
  }
  EXPECT_EQ(static_cast<int>(zombiesAlive().size()), WaveManager::kMaxZombiesAtOnce);
  EXPECT_EQ(wm->zombies_in_scene, WaveManager::kMaxZombiesAtOnce);
  killAll(wm);
  // Ten zombies were held back, and 28 s is enough for them at 2.7 s each. The wave must still be
  // the first, since clearing the scene came before its last spawns.
  runSeconds(10 * 2.7f + 1.0f);
  EXPECT_EQ(wm->zombies_spawned, wm->num_zombies_first_wave) << "the rest came once there was room";
  EXPECT_EQ(wm->curr_wave, 1);
  killAll(wm);
  world->step(1.0f / 60);
  EXPECT_EQ(wm->curr_wave, 2);
}
