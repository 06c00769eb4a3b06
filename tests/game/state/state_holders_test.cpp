/*
 * Checks the preference-backed holders GameConfiguration and Achievements: which defaults a first
 * run writes and when, what a duplicate holder does, and how the static getters and setters treat
 * missing, clamped and mistyped values. Creating the holder object writes the progress defaults at
 * once, while the achievement defaults wait for the first world step, so the tests look at the
 * store on either side of that step. Both classes work on the current Prefs, which the fixture
 * replaces with an empty in-memory store for each test.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/prefs/prefs.h"
#include "engine/scene/world.h"
#include "game/state/achievements.h"
#include "game/state/game_configuration.h"

using game::Achievements;
using game::GameConfiguration;

namespace {
struct StateTest : ::testing::Test {
  std::unique_ptr<engine::Prefs> store = engine::Prefs::inMemory();
  engine::World world{1};
  void SetUp() override {
    engine::Prefs::setCurrent(store.get());
    // A holder that finds an instance already set destroys its own object, so one left over from
    // an earlier test would spoil the next.
    GameConfiguration::instance = nullptr;
    Achievements::instance = nullptr;
  }
  void TearDown() override { engine::Prefs::setCurrent(nullptr); }
  // The object is active from the start, so the creation code of each component has run by the
  // time this returns; start has not.
  engine::GameObject* holderObject() {
    auto* o = world.createObject("GameState");
    o->addComponent<GameConfiguration>();
    o->addComponent<Achievements>();
    return o;
  }
};
}  // namespace

TEST_F(StateTest, FirstRunWritesProgressDefaultsAtCreationAndAchievementDefaultsAtStart) {
  holderObject();
  // Creation has run, start has not.
  struct Expect {
    const char* key;
    int value;
  };
  const Expect progress[] = {
      {"default", 1},    {"dollars", 300},  {"goldBar", 5},         {"playerLevel", 1},     {"health", 100},
      {"grenade", 3},    {"shield", 2},     {"selectedWeapon", 13}, {"pistol", 1},          {"smg", 1},
      {"smgdamage", 60}, {"smgclip", 40},   {"smgrange", 150},      {"playerXP", 0},        {"sound", 0},
      {"music", 0},      {"bonusLevel", 0}, {"survivalLevel", 0},   {"bonusAvailLevel", 0}, {"survivalAvailLevel", 0}};
  for (const auto& e : progress) {
    // Asks the store directly because the getter returns 0 for an absent key. Without this check a
    // missing "music", whose expected value is 0, would pass unnoticed.
    EXPECT_TRUE(store->getInt(e.key).has_value()) << e.key;
    EXPECT_EQ(GameConfiguration::GetIntegerGameKeyValue(e.key), e.value) << e.key;
  }
  // Those and "isManualShoot", nothing more.
  std::set<std::string> written;
  for (const auto& entry : store->entries()) written.insert(entry.key);
  std::set<std::string> expected{"isManualShoot"};
  for (const auto& e : progress) expected.insert(e.key);
  // Comparing whole sets catches extra keys as well as missing ones: the 20 listed above plus
  // "isManualShoot" make 21.
  EXPECT_EQ(written, expected);
  for (const char* absent : {"LevelType", "rank", "rankValue", "playerName", "profileIcon", "video", "energy"})
    EXPECT_FALSE(GameConfiguration::HasKey(absent)) << absent;
  EXPECT_EQ(GameConfiguration::GetStringGameKeyValue("isManualShoot"), "YES");
  EXPECT_FALSE(GameConfiguration::HasKey("defaultAch")) << "achievement defaults wait for start";

  world.step(1.0f / 60);
  EXPECT_EQ(Achievements::GetIntegerGameKeyValue("defaultAch"), 1);
  EXPECT_TRUE(Achievements::HasKey("AchTaken0"));
  EXPECT_TRUE(Achievements::HasKey("AchTaken7"));
  // The flags run from 0 to 32 with no zero padding, so 33 and "07" must both be absent.
  EXPECT_TRUE(Achievements::HasKey("AchTaken32"));
  EXPECT_FALSE(Achievements::HasKey("AchTaken33"));
  EXPECT_FALSE(Achievements::HasKey("AchTaken07"));
  EXPECT_EQ(Achievements::GetIntegerGameKeyValue("rankReachKey"), 1);
  for (const char* k : {"headCount", "zmbiekilled", "upgradeees", "upgradesCount", "weaponBought", "bonus", "surv",
                        "simpleCont", "grenadeee", "barrelCount"})
    EXPECT_EQ(Achievements::GetIntegerGameKeyValue(k), 0) << k;
}

TEST_F(StateTest, DefaultsAreNeverWrittenTwice) {
  // "default" and "defaultAch" mark the two groups as already written. With both present, a
  // changed value such as 42 survives and deleted keys are not brought back.
  store->setInt("default", 1);
  store->setInt("defaultAch", 1);
  store->setInt("dollars", 42);
  holderObject();
  world.step(1.0f / 60);
  EXPECT_EQ(store->getInt("dollars"), 42);
  EXPECT_FALSE(store->hasKey("goldBar"));
  EXPECT_FALSE(store->hasKey("AchTaken0"));
}

TEST_F(StateTest, SecondHolderDestroysItsOwnObjectRewritesManualShootAndChangesNothingElse) {
  auto* first = holderObject();
  world.step(1.0f / 60);
  // Both values now differ from their defaults, so whatever the second holder rewrites will show.
  store->setInt("dollars", 999);
  store->setString("isManualShoot", "NO");
  // Held by handle because the object is expected to be destroyed, and a raw pointer could not be
  // tested after that.
  engine::Handle<engine::GameObject> second = world.createObject("GameState");
  second->addComponent<GameConfiguration>();
  world.step(1.0f / 60);
  EXPECT_FALSE(second) << "the newcomer's object is gone";
  EXPECT_EQ(GameConfiguration::instance.get(), first->getComponent<GameConfiguration>());
  // The newcomer resets this key to its default even though it is discarded, so the stored "NO" is
  // lost.
  EXPECT_EQ(store->getString("isManualShoot"), "YES");
  EXPECT_EQ(store->getInt("dollars"), 999);
  EXPECT_TRUE(first->persistent());
}

TEST_F(StateTest, VariableIntegerNeverGoesBelowZeroNorWraps) {
  struct Case {
    int start, delta, expect;
  };
  // 100 - 150 would be -50 and is held at 0. 2147483000 + 1000 passes the largest int, 2147483647,
  // by 353 and stops there; a plain int addition would overflow.
  const Case cases[] = {{100, -150, 0}, {100, -100, 0}, {100, 50, 150}, {0, -5, 0}, {2147483000, 1000, 2147483647}};
  for (const auto& c : cases) {
    GameConfiguration::SetIntegerGameKeyValue("dollars", c.start);
    GameConfiguration::SetVariableIntegerGameKeyValue("dollars", c.delta);
    EXPECT_EQ(GameConfiguration::GetIntegerGameKeyValue("dollars"), c.expect) << c.start << " + " << c.delta;
  }
  Achievements::SetVariableIntegerGameKeyValue("zmbiekilled", 1);  // absent reads 0
  EXPECT_EQ(Achievements::GetIntegerGameKeyValue("zmbiekilled"), 1);
}

TEST_F(StateTest, AbsentKeysReadAsDefaultsAndTypesAndCaseStayApart) {
  // "null" is the text returned for an absent string, not a stored value, so callers have to use
  // HasKey to tell the two apart.
  EXPECT_EQ(GameConfiguration::GetStringGameKeyValue("playerName"), "null");
  EXPECT_FALSE(GameConfiguration::HasKey("playerName"));
  EXPECT_EQ(GameConfiguration::GetIntegerGameKeyValue("nothing"), 0);
  EXPECT_EQ(GameConfiguration::GetFloatGameKeyValue("Sensitivity"), 0.0f);
  GameConfiguration::SetIntegerGameKeyValue("sound", 0);
  GameConfiguration::SetIntegerGameKeyValue("Sound", 1);
  EXPECT_EQ(GameConfiguration::GetIntegerGameKeyValue("sound"), 0);
  EXPECT_EQ(GameConfiguration::GetIntegerGameKeyValue("Sound"), 1);
  GameConfiguration::SetFloatGameKeyValue("Sensitivity", 2.5f);
  // The stored 2.5 is not cut down to 2: reading it as another type gives the same 0 as an absent
  // key, although HasKey still reports it.
  EXPECT_EQ(GameConfiguration::GetIntegerGameKeyValue("Sensitivity"), 0) << "a float is not an integer";
  EXPECT_TRUE(GameConfiguration::HasKey("Sensitivity"));
}
