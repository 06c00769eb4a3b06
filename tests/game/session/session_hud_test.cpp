// The session HUD's outcomes and controls on a hand-built HUD and on the real gameplay
// scene, and the loading panel on the real scenes. The reward rules themselves are tested in
// tests/game/economy; here the HUD shows what the economy paid.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <limits>
#include <utility>

#include "engine/ads/simulated_ad_network.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/world.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "game/frontend/ui_loading.h"
#include "game/player/camera_rotate.h"
#include "game/player/player_controller.h"
#include "game/player/player_rotate.h"
#include "game/session/wave_manager.h"
#include "game/session/zombie_ui_manager.h"
#include "game/state/ads_manager.h"
#include "game/state/game_configuration.h"
#include "support/game_world.h"
#include "support/temp_dir.h"

using engine::GameObject;
using engine::ui::Text;
using game::GameConfiguration;
using game::ZombieUIManager;

namespace {

using GC = GameConfiguration;
// The ceiling of a stored balance: payments stop here and do not wrap round to a negative number.
constexpr int kIntMax = std::numeric_limits<int>::max();

int key(const char* name) { return GC::GetIntegerGameKeyValue(name); }
void setKey(const char* name, int v) { GC::SetIntegerGameKeyValue(name, v); }

// Starts with a bare world and no scene. A test calls buildHud for a wired HUD, and before that
// spawnPlayer if it needs a player; hud, loading and pc stay null until then.
class HudTest : public ::testing::Test {
 protected:
  static constexpr float kFrame = testing_support::GameWorld::kFrame;

  testing_support::GameWorld game;
  // Refers into game, so it must be declared after it: members are initialised in the order they
  // are declared.
  engine::World& world = game.world();
  GameObject* hudObject = nullptr;
  ZombieUIManager* hud = nullptr;
  game::UILoading* loading = nullptr;
  // Queued reward draws and the ranges asked for; an empty queue gives the low end.
  std::deque<int> draws;
  // The ranges in the order the HUD asked for them, so a test can check both the limits and the
  // sequence.
  std::vector<std::pair<int, int>> asked;
  game::playercontroller* pc = nullptr;

  void SetUp() override {
    ZombieUIManager::instance = nullptr;
    game::WaveManager::instance = nullptr;
  }
  // Runs while the fixture's world still exists, as members are destroyed only after TearDown; the
  // static pointers are therefore cleared before their objects go.
  void TearDown() override {
    ZombieUIManager::instance = nullptr;
    game::WaveManager::instance = nullptr;
  }

  // Hung under hudObject, which must be set first; destroying the HUD object then takes its labels
  // along.
  Text* label(const std::string& name) { return world.createObject(name, hudObject)->addComponent<Text>(); }
  // Starts switched off, so finding a panel active later means that the HUD showed it.
  GameObject* panel(const std::string& name) {
    GameObject* o = world.createObject(name, hudObject);
    o->setActive(false);
    return o;
  }

  // A player with both look controls, in an arena, before its first frame.
  void spawnPlayer(int health = 100) {
    // Stored before the player is created from its template, so the player starts with this
    // health.
    setKey(GC::gameHealthKey, health);
    ASSERT_NE(engine::instantiate(world, engine::TemplateRef{"templates/test_arena.json"}), nullptr);
    GameObject* player = engine::instantiate(world, engine::TemplateRef{"templates/player.json"}, {0, 1, 0});
    // A fatal assertion in a helper leaves only the helper; the test itself goes on, with pc still
    // null.
    ASSERT_NE(player, nullptr);
    pc = player->getComponent<game::playercontroller>();
    ASSERT_NE(pc, nullptr);
    // Placed outside the HUD object; the shield test watches this text disappear and come back.
    pc->healthtext = world.createObject("HealthText")->addComponent<Text>();
  }

  // Every panel and label wired, as a scene would have them before the HUD wakes.
  void buildHud() {
    // Created inactive so that adding the component does not wake the HUD while its fields are
    // still empty. The setActive(true) at the end wakes it fully wired.
    hudObject = world.createInactiveObject("HUD");
    hud = hudObject->addComponent<ZombieUIManager>();
    hud->loadingSampleScrn = panel("Cover");
    GameObject* loadingPanel = panel("Loading");
    loading = loadingPanel->addComponent<game::UILoading>();
    hud->loadingPnl = loadingPanel;
    // Pairs of a pointer to a HUD field and the name of the label to make for it. The spelled-out
    // std::pair in the first entry fixes the type for the rest, so a table can hold fields of one
    // type only; the panels therefore have their own.
    for (auto [field, name] : {std::pair{&ZombieUIManager::zombiesKilled_txt, "Kills"},
                               {&ZombieUIManager::grenadeText, "Grenades"},
                               {&ZombieUIManager::LevelText, "Banner"},
                               {&ZombieUIManager::shieldNum_txt, "Shields"},
                               {&ZombieUIManager::sens_val, "SensValue"},
                               {&ZombieUIManager::missionNum_txt, "Mission"},
                               {&ZombieUIManager::zombieKilled, "Killed"},
                               {&ZombieUIManager::headshot_Txt, "RewardA"},
                               {&ZombieUIManager::health_rewardTxt, "RewardB"},
                               {&ZombieUIManager::totalCash_txt, "Cash"},
                               {&ZombieUIManager::totalGold_rewardTxt, "Gold"},
                               {&ZombieUIManager::rank_text, "Rank"},
                               {&ZombieUIManager::cash_levelUp_Txt, "RankCash"},
                               {&ZombieUIManager::gold_reward_levelUp_Txt, "RankGold"},
                               {&ZombieUIManager::bonusZombieKilled, "BonusKills"},
                               {&ZombieUIManager::bonusTotalCash_txt, "BonusCash"},
                               {&ZombieUIManager::BonusTotalGold_rewardTxt, "BonusGold"}})
      hud->*field = label(name);
    for (auto [field, name] : {std::pair{&ZombieUIManager::warningImg, "Warning"},
                               {&ZombieUIManager::shieldImage, "ShieldImage"},
                               {&ZombieUIManager::pausePnl, "Pause"},
                               {&ZombieUIManager::gameCmpltPnl, "Complete"},
                               {&ZombieUIManager::LevelUpScreen, "RankUp"},
                               {&ZombieUIManager::bonusGameCmpltPnl, "BonusComplete"},
                               {&ZombieUIManager::gameFailPnl, "Failed"}})
      hud->*field = panel(name);
    // The order matters: entries 0 and 1 are the two rewards and entry 2 is their total.
    for (const char* name : {"FailRewardA", "FailRewardB", "FailCash"}) hud->failRewardTxts.push_back(label(name));
    hud->btn_doubleReward = world.createObject("DoubleReward", hudObject)->addComponent<engine::ui::Button>();
    hud->txt_doubleReward = label("DoubleRewardLabel");
    // The same wording the real scene has, so a test can tell an untouched offer from one that has
    // changed to DOUBLED.
    hud->txt_doubleReward->text = "DOUBLE REWARD";
    hud->shield = world.createObject("ShieldButton", hudObject)->addComponent<engine::ui::Button>();
    hud->sens_sldr = world.createObject("Sensitivity", hudObject)->addComponent<engine::ui::Slider>();
    hud->soundsImg = world.createObject("SoundButton", hudObject)->addComponent<engine::ui::Image>();
    hud->soundOn = "sound_on";
    hud->soundOff = "sound_off";
    hudObject->setActive(true);
  }

  // Replaces the HUD's random draw with the queue, so buildHud must have run. Queued values come
  // out in order and are not checked against the range: with {500} queued, a request for 400 to
  // 800 gives 500, and the next request gives its low end.
  void controlDraws() {
    hud->rewardDraw = [this](int lo, int hi) {
      asked.emplace_back(lo, hi);
      if (draws.empty()) return lo;
      const int v = draws.front();
      draws.pop_front();
      return v;
    };
  }

  // An inactive wave manager the HUD reads (kept asleep: the HUD never wakes it here).
  game::WaveManager* fakeWaves(int totalZombies, int wave = 1, int waves = 1) {
    // The HUD takes its figures from here: totalZombies is what the panels show as kills and what
    // a bonus round is paid by, and wave and waves make up the banner.
    auto* wm = world.createInactiveObject("Waves")->addComponent<game::WaveManager>();
    wm->total_zombies = totalZombies;
    wm->curr_wave = wave;
    wm->num_Waves = waves;
    hud->wave_system = wm;
    return wm;
  }

  void seconds(float s) { game.runSeconds(s); }
  void frames(int n) { game.runFrames(n); }
  // std::stoi throws on text without a number, so a label the HUD left empty fails the test and is
  // not read as zero.
  static int number(const Text* t) { return std::stoi(t->text); }
};

TEST_F(HudTest, StageWinPaysOnceAndTheDoubleRewardPaysTheDoubledAmountsOnTop) {
  buildHud();
  controlDraws();
  frames(1);
  setKey(GC::gameCashKey, 100);
  setKey(GC::gameGoldKey, 10);
  setKey(GC::gamePlayerLevelKey, 7);
  fakeWaves(23);
  // Two cash rewards and then the gold, in the order in which the HUD draws them; the ranges
  // checked further down confirm that order.
  draws = {500, 400, 3};

  hud->MissionComplete();
  EXPECT_EQ(hud->missionCompleteCalls, 1);
  EXPECT_TRUE(hud->gameCmpltPnl->activeSelf());
  // 100 in the store plus 500 and 400 drawn makes 1000; the gold goes from 10 to 13.
  EXPECT_EQ(key(GC::gameCashKey), 1000);
  EXPECT_EQ(key(GC::gameGoldKey), 13);
  EXPECT_EQ(hud->headshot_Txt->text, "500");
  EXPECT_EQ(hud->health_rewardTxt->text, "400");
  EXPECT_EQ(hud->totalCash_txt->text, "900");
  EXPECT_EQ(hud->totalGold_rewardTxt->text, "3");
  EXPECT_EQ(hud->missionNum_txt->text, "7");
  EXPECT_EQ(hud->zombieKilled->text, "23");
  EXPECT_EQ(key(GC::gamePlayerLevelKey), 7) << "the level rises only when the panel is left";
  EXPECT_EQ(key(GC::gameRankValueKey), 1);
  EXPECT_EQ(hud->rank_text->text, "1");
  EXPECT_FALSE(hud->LevelUpScreen->activeSelf());
  EXPECT_FLOAT_EQ(world.time().timeScale, 1.0f) << "the scene keeps running behind the panel";
  const std::vector<std::pair<int, int>> ranges{{400, 800}, {300, 700}, {1, 6}};
  EXPECT_EQ(asked, ranges);

  // Without an ad service the offer does nothing.
  hud->OnClickWatchDoubleRewardAd();
  // The balance is still the one after the win, so no unpaid offer has been granted.
  EXPECT_EQ(key(GC::gameCashKey), 1000);

  EXPECT_TRUE(hud->btn_doubleReward->interactable);
  EXPECT_EQ(hud->txt_doubleReward->text, "DOUBLE REWARD");

  // Called directly, in place of a watched video. It adds twice the win to what was already paid:
  // 1000 + 1800 = 2800 cash and 13 + 6 = 19 gold.
  hud->DoubleReward();
  EXPECT_EQ(key(GC::gameCashKey), 2800);
  EXPECT_EQ(key(GC::gameGoldKey), 19);
  EXPECT_EQ(hud->totalCash_txt->text, "1800");
  EXPECT_EQ(hud->totalGold_rewardTxt->text, "6");
  EXPECT_FALSE(hud->btn_doubleReward->interactable);
  EXPECT_EQ(hud->txt_doubleReward->text, "DOUBLED");

  // One double reward per win: a second reward pays nothing and shows the same amounts.
  hud->DoubleReward();
  EXPECT_EQ(key(GC::gameCashKey), 2800);
  EXPECT_EQ(key(GC::gameGoldKey), 19);
  EXPECT_EQ(hud->totalCash_txt->text, "1800");
  EXPECT_EQ(hud->totalGold_rewardTxt->text, "6");
}

TEST_F(HudTest, ADoubledWinAtTheTopOfTheBalanceStopsAtTheIntMaximum) {
  buildHud();
  controlDraws();
  frames(1);
  // Ten below the ceiling, so a win of 500 + 426 = 926 would overflow a plain addition. The gold
  // is one below it and gets 5.
  setKey(GC::gameCashKey, kIntMax - 10);
  setKey(GC::gameGoldKey, kIntMax - 1);
  draws = {500, 426, 5};
  hud->MissionComplete();
  EXPECT_EQ(key(GC::gameCashKey), kIntMax);
  EXPECT_EQ(key(GC::gameGoldKey), kIntMax);
  // The panel shows the amount won, not the smaller amount that still fitted into the balance.
  EXPECT_EQ(hud->totalCash_txt->text, "926");
  // Repeated calls must not double the doubled figure: 926 becomes 1852 once and stays there.
  for (int i = 0; i < 3; ++i) hud->DoubleReward();
  EXPECT_EQ(key(GC::gameCashKey), kIntMax);
  EXPECT_EQ(key(GC::gameGoldKey), kIntMax);
  EXPECT_EQ(hud->totalCash_txt->text, "1852") << "doubled once, not 3704";
  EXPECT_EQ(hud->totalGold_rewardTxt->text, "10");
}

TEST_F(HudTest, ABrokenEconomyFileShowsTheOutcomesAndPaysNothing) {
  testing_support::TempDir dir;
  std::filesystem::create_directories(dir / "data");
  // Valid JSON with a reversed range, its low end above its high end, so it is the check of the
  // values that rejects it and not the parser.
  std::ofstream(dir / "data/economy.json") << R"({"stage": {"gold": [5, 1]}})";
  // The HUD has to read this file when it wakes, so the root is moved and the cache emptied before
  // buildHud. The log capture also starts before it, to catch the error.
  engine::setAssetRoot(dir.path());
  engine::clearDataFileCache();
  engine::LogCapture logs;
  buildHud();
  frames(1);
  // The real assets come back as soon as the HUD has read its tables. The cache is emptied again,
  // or later readers would get the broken file from it.
  engine::setAssetRoot({});
  engine::clearDataFileCache();
  // Without tables the HUD still runs its outcomes but has nothing to pay from, which is what the
  // rest of the test walks through.
  EXPECT_EQ(hud->rewardTables, nullptr);
  EXPECT_EQ(logs.count(engine::LogLevel::Error, "data/economy.json: /stage/gold"), 1);
  seconds(0.6f);  // past the start sequence's wake-up, so the stand-in wave manager stays asleep
  fakeWaves(9);
  setKey(GC::gameCashKey, 300);
  setKey(GC::gameGoldKey, 5);
  setKey(GC::gamePlayerLevelKey, 2);

  hud->MissionComplete();
  EXPECT_TRUE(hud->gameCmpltPnl->activeSelf());
  EXPECT_EQ(hud->totalCash_txt->text, "0");
  EXPECT_FALSE(hud->btn_doubleReward->interactable);
  EXPECT_EQ(hud->txt_doubleReward->text, "DOUBLE REWARD") << "nothing was doubled";
  hud->DoubleReward();
  hud->startBonusMissionComplete();
  hud->startMissionFailed();
  // Enough for both delayed panels: the failed one comes after about half a second, the bonus one
  // after two.
  seconds(2.1f);
  EXPECT_TRUE(hud->bonusGameCmpltPnl->activeSelf());
  EXPECT_EQ(hud->bonusTotalCash_txt->text, "0");
  EXPECT_TRUE(hud->gameFailPnl->activeSelf());
  EXPECT_EQ(hud->failRewardTxts[2]->text, "0");
  hud->simpleGameCompleteHome();
  EXPECT_EQ(key(GC::gameCashKey), 300);
  EXPECT_EQ(key(GC::gameGoldKey), 5);
  EXPECT_EQ(key(GC::gameRankValueKey), 0);
  // Leaving a completed stage normally raises this counter; without the tables it stays where it
  // was, while the player's level still moves on.
  EXPECT_EQ(key(GC::bonusLevelsKey), 0);
  EXPECT_EQ(key(GC::gamePlayerLevelKey), 3) << "the next stage can still be played";
}

TEST_F(HudTest, TheThirdWinInARankShowsTheRankUpWithItsReward) {
  buildHud();
  frames(1);
  setKey(GC::gameCashKey, 0);
  setKey(GC::gameGoldKey, 0);
  setKey(GC::gameRankNumKey, 1);
  // Two wins already count towards this rank, so the next one is the third.
  setKey(GC::gameRankValueKey, 2);

  hud->MissionComplete();
  EXPECT_TRUE(hud->LevelUpScreen->activeSelf());
  // The draws are left random here, so the amounts are read back from the labels and compared with
  // the balance.
  const int a = number(hud->headshot_Txt.get()), b = number(hud->health_rewardTxt.get());
  const int rankCash = number(hud->cash_levelUp_Txt.get()), rankGold = number(hud->gold_reward_levelUp_Txt.get());
  EXPECT_EQ(rankCash, 2000);
  EXPECT_TRUE(rankGold >= 10 && rankGold <= 30) << rankGold;
  EXPECT_EQ(key(GC::gameCashKey), a + b + rankCash) << "the labels show what was paid";
  // The HUD's gold field holds the stage's share alone; the rank's gold is paid on top of it.
  EXPECT_EQ(key(GC::gameGoldKey), hud->gold + rankGold);
  // The label shows the steps taken in the rank, now three, and not the number of the rank.
  EXPECT_EQ(hud->rank_text->text, "3");
}

TEST_F(HudTest, LeavingACompletedStageCountsTowardsTheLockedModes) {
  buildHud();
  frames(1);
  setKey(GC::gamePlayerLevelKey, 1);
  // Four stages are counted, so leaving this one makes five. The bonus counter starts from nothing
  // and only reaches 1, which leaves the bonus mode locked.
  setKey(GC::survivalLevelsKey, 4);
  hud->simpleGameCompleteHome();
  EXPECT_EQ(key(GC::surviavlcAvailKey), 1) << "the fifth stage unlocks survival";
  EXPECT_EQ(key(GC::bonusAvailKey), 0);
  EXPECT_EQ(key(GC::bonusLevelsKey), 1);
  // The level moves on here, when the panel is left; MissionComplete itself leaves it alone.
  EXPECT_EQ(key(GC::gamePlayerLevelKey), 2);
  EXPECT_EQ(key("fromMainMenu"), 1);
  EXPECT_TRUE(hud->loadingSampleScrn->activeSelf());
  EXPECT_TRUE(hud->loadingPnl->activeSelf());
  ASSERT_TRUE(loading->async);
  EXPECT_EQ(loading->async->sceneIndex, 1);
  // The load of scene 1 has begun but is held back, so the current scene stays until the loading
  // panel lets it go.
  EXPECT_FALSE(loading->async->allowSceneActivation);
}

TEST_F(HudTest, RetryAndHomeLeaveWithoutCountingAnything) {
  buildHud();
  frames(1);
  setKey(GC::gamePlayerLevelKey, 4);
  // Pausing first sets the time scale to zero, so the check after Retry shows that leaving starts
  // time again. The same is done before Home.
  hud->Pause();
  hud->Retry();
  EXPECT_FLOAT_EQ(world.time().timeScale, 1.0f);
  ASSERT_TRUE(loading->async);
  EXPECT_EQ(loading->async->sceneIndex, 2);
  // Asks whether the key exists, not what it holds: Retry must not write it, while Home stores 1.
  EXPECT_FALSE(GC::HasKey("fromMainMenu"));
  hud->Pause();
  hud->Home();
  EXPECT_FLOAT_EQ(world.time().timeScale, 1.0f);
  EXPECT_EQ(loading->async->sceneIndex, 1);
  EXPECT_EQ(key("fromMainMenu"), 1);
  EXPECT_EQ(key(GC::gamePlayerLevelKey), 4);
  EXPECT_EQ(key(GC::survivalLevelsKey), 0);
  EXPECT_EQ(key(GC::bonusLevelsKey), 0);
}

TEST_F(HudTest, BonusRoundPaysPerKillWithTheRelockAndShowsThePanelTwoSecondsLater) {
  buildHud();
  frames(1);
  // The start sequence would otherwise wake the wave manager assigned on the next line.
  seconds(0.6f);  // past the start sequence's wake-up, so the stand-in wave manager stays asleep
  fakeWaves(17);
  setKey(GC::bonusAvailKey, 1);
  setKey(GC::bonusLevelsKey, 3);
  setKey(GC::gameCashKey, 0);
  setKey(GC::gameGoldKey, 0);
  // Puts the rank one win short of its step, so this round also covers a rank that advances
  // without its notice.
  setKey(GC::gameRankValueKey, 2);

  hud->startBonusMissionComplete();
  EXPECT_EQ(hud->bonusCompleteCalls, 1);
  EXPECT_EQ(key(GC::bonusAvailKey), 0);
  EXPECT_EQ(key(GC::bonusLevelsKey), 0);
  // 17 kills at 100 each. The money is in the store at once, two seconds before the panel shows.
  EXPECT_EQ(key(GC::gameCashKey), 1700);
  const int g = key(GC::gameGoldKey);
  EXPECT_TRUE(g >= 1 && g <= 5) << g;
  seconds(1.9f);
  EXPECT_FALSE(hud->bonusGameCmpltPnl->activeSelf());
  // 1.9 s and 0.2 s make 2.1 s, so the two checks enclose the two-second delay from both sides.
  seconds(0.2f);
  EXPECT_TRUE(hud->bonusGameCmpltPnl->activeSelf());
  EXPECT_EQ(hud->bonusZombieKilled->text, "17");
  EXPECT_EQ(hud->bonusTotalCash_txt->text, "1700");
  EXPECT_EQ(number(hud->BonusTotalGold_rewardTxt.get()), g);
  // Checked again after the panel has appeared, because showing it must not pay a second time.
  EXPECT_EQ(key(GC::gameCashKey), 1700) << "paid once";
  EXPECT_EQ(key(GC::gameGoldKey), g);
  // The rank steps (tests/game/economy), but the stage panel's rank-up notice stays hidden.
  EXPECT_EQ(key(GC::gameRankNumKey), 1);
  EXPECT_FALSE(hud->LevelUpScreen->activeSelf());
}

// Leaving through Home the moment a round ends, before its panel shows: the counters the
// round consumed and its pay are in the store together.
TEST_F(HudTest, LeavingAtOnceAfterABonusRoundOrASurvivalDeathKeepsThePay) {
  for (const bool bonus : {true, false}) {
    SCOPED_TRACE(bonus ? "bonus round" : "survival death");
    const char* unlockKey = bonus ? GC::bonusAvailKey : GC::surviavlcAvailKey;
    // The loop builds a second HUD in the same world, so the pointer to the first is dropped
    // before each pass.
    ZombieUIManager::instance = nullptr;
    buildHud();
    frames(1);
    seconds(0.6f);
    fakeWaves(9);
    setKey(GC::gameLevelTypeKey, bonus ? 1 : 2);
    setKey(unlockKey, 1);
    setKey(GC::gameCashKey, 0);
    setKey(GC::gameGoldKey, 0);
    if (bonus)
      hud->startBonusMissionComplete();
    else
      hud->startMissionFailed();
    // No frame runs between the end of the round and this call, so whatever is in the store was
    // put there by the start call itself and not by the delayed part.
    hud->Home();
    world.destroy(hudObject);  // the scene goes, and the HUD's routine with it
    // The object was just destroyed; clearing the pointer keeps it from being used until buildHud
    // sets a new one.
    hud = nullptr;
    seconds(3.0f);
    EXPECT_EQ(key(unlockKey), 0);
    EXPECT_GT(key(GC::gameCashKey), 0);
    if (bonus) {
      // The bonus pay is exact, 9 kills at 100. The survival pay is drawn at random, so the test
      // asks only that it is above zero.
      EXPECT_EQ(key(GC::gameCashKey), 900);
      EXPECT_GE(key(GC::gameGoldKey), 1);
    }
  }
}

TEST_F(HudTest, ADeathRelocksSurvivalAtOnceOnlyInSurvival) {
  // 2 is survival and 0 the ordinary stage, where the same death must leave the unlock and its
  // counter untouched.
  for (int levelType : {2, 0}) {
    SCOPED_TRACE(levelType);
    ZombieUIManager::instance = nullptr;
    buildHud();
    frames(1);
    setKey(GC::gameLevelTypeKey, levelType);
    setKey(GC::surviavlcAvailKey, 1);
    setKey(GC::survivalLevelsKey, 4);
    setKey(GC::gameCashKey, 0);
    hud->startMissionFailed();
    EXPECT_EQ(key(GC::surviavlcAvailKey), levelType == 2 ? 0 : 1);
    EXPECT_EQ(key(GC::survivalLevelsKey), levelType == 2 ? 0 : 4);
    // The relock and the panel are separate steps: the keys have changed already, while the panel
    // needs about half a second more.
    EXPECT_FALSE(hud->gameFailPnl->activeSelf());
    seconds(0.6f);
    EXPECT_TRUE(hud->gameFailPnl->activeSelf());
    const int a = number(hud->headshot_Txt.get()), b = number(hud->health_rewardTxt.get());
    EXPECT_TRUE(a >= 50 && a <= 199 && b >= 50 && b <= 149) << a << " " << b;
    EXPECT_EQ(key(GC::gameCashKey), a + b);
    EXPECT_EQ(hud->totalCash_txt->text, std::to_string(a + b));
    // The consolation pay stays out of totalCash, the field that holds a stage win's cash.
    EXPECT_EQ(hud->totalCash, 0);
    // The failed panel shows the same three amounts on labels of its own.
    ASSERT_EQ(hud->failRewardTxts.size(), 3u);
    EXPECT_EQ(hud->failRewardTxts[0]->text, std::to_string(a));
    EXPECT_EQ(hud->failRewardTxts[1]->text, std::to_string(b));
    EXPECT_EQ(hud->failRewardTxts[2]->text, std::to_string(a + b));
    // The HUD of this pass is gone, with a frame for its removal, before the next pass builds
    // another.
    world.destroy(hudObject);
    frames(1);
  }
}

TEST_F(HudTest, AFailedSessionFreezesTwoAndAHalfSecondsAfterTheDeath) {
  spawnPlayer();
  buildHud();
  frames(1);
  // Well above the player's 100 health, so this single blow kills.
  pc->ApplyDamage1({.amount = 500, .kind = game::HitKind::zombieBlow});
  frames(1);  // the player's own check starts the failed routine
  ASSERT_TRUE(pc->gameFailCalled);
  EXPECT_EQ(hud->missionFailedCalls, 1);
  seconds(2.4f);
  EXPECT_TRUE(hud->gameFailPnl->activeSelf());
  EXPECT_FLOAT_EQ(world.time().timeScale, 1.0f);
  // 2.4 s and 0.15 s make 2.55 s: time must still run at the first check and stand still at the
  // second.
  seconds(0.15f);
  EXPECT_FLOAT_EQ(world.time().timeScale, 0.0f);
}

TEST_F(HudTest, ARevivedPlayerIsNotFrozenLater) {
  spawnPlayer();
  buildHud();
  frames(1);
  pc->ApplyDamage1({.amount = 500, .kind = game::HitKind::zombieBlow});
  frames(1);
  ASSERT_TRUE(pc->gameFailCalled);
  // The revive has to come before the freeze, which is due two and a half seconds after the death.
  seconds(1.0f);
  // Without an ad service the revive offer does nothing; the video's reward does the revive.
  hud->OnClickWatchVidToContinue();
  EXPECT_TRUE(pc->gameFailCalled);
  hud->RevivePlayer();
  EXPECT_FLOAT_EQ(pc->hitpoints, 100.0f);
  EXPECT_FALSE(pc->gameFailCalled);
  EXPECT_FALSE(hud->gameFailPnl->activeSelf());
  // Three seconds since the death, past the moment at which the first failure would have frozen
  // the game had the revive not called it off.
  seconds(2.0f);
  EXPECT_FLOAT_EQ(world.time().timeScale, 1.0f);
  EXPECT_EQ(hud->missionFailedCalls, 1);
  // A later death, once the revive's protection is over, fails again, and freezes again.
  seconds(1.5f);
  pc->ApplyDamage1({.amount = 500, .kind = game::HitKind::zombieBlow});
  frames(1);
  EXPECT_EQ(hud->missionFailedCalls, 2);
  // The second death needs its own full delay, so the freeze is looked for 2.6 s after it.
  seconds(2.6f);
  EXPECT_FLOAT_EQ(world.time().timeScale, 0.0f);
}

// A paid revive is a real second chance: no blow lands for the first seconds, shown with the
// shield picture, and the zombies around the player are pushed away.
TEST_F(HudTest, ARevivedPlayerIsProtectedForAMomentAndTheZombiesArePushedBack) {
  spawnPlayer();
  buildHud();
  frames(1);
  GameObject* zombie = world.createObject("Zombie");
  // The object has no zombie component; its tag and its position are all that the push can go by.
  zombie->setTag("Enemy");
  const engine::Vec3 at = pc->gameObject().position();
  // One unit beside the player, well inside the radius the revive has to clear.
  zombie->setPosition(at + engine::Vec3(1.0f, 0.0f, 0.0f));
  pc->ApplyDamage1({.amount = 500, .kind = game::HitKind::zombieBlow});
  frames(1);
  seconds(1.0f);
  hud->RevivePlayer();
  EXPECT_TRUE(hud->shieldImage->activeSelf());
  // Blows at 0, 0.5, 1, 1.5 and 2 s after the revive. A single one getting through would leave 70
  // health; the loop ends at 2.5 s.
  for (int blow = 0; blow < 5; ++blow) {
    pc->ApplyDamage1({.amount = 30, .kind = game::HitKind::zombieBlow});
    seconds(0.5f);
  }
  EXPECT_FLOAT_EQ(pc->hitpoints, 100.0f) << "a blow landed in the revive's first seconds";
  EXPECT_FALSE(pc->gameFailCalled);
  engine::Vec3 away = zombie->position() - at;
  // The height difference is dropped, because the push is measured along the ground.
  away.y = 0.0f;
  EXPECT_GE(glm::length(away), hud->revivePushRadius - 0.01f);
  // 3.5 s after the revive: the protection and its picture must be over, and the next blow takes
  // its full 30.
  seconds(1.0f);
  EXPECT_FALSE(hud->shieldImage->activeSelf());
  pc->ApplyDamage1({.amount = 30, .kind = game::HitKind::zombieBlow});
  EXPECT_FLOAT_EQ(pc->hitpoints, 70.0f) << "the protection never ends";
}

TEST_F(HudTest, WithoutShieldsTheShieldDoesNothing) {
  // Stored before the HUD wakes, since its first frame writes the count into the label.
  setKey(GC::shieldKey, 0);
  spawnPlayer();
  buildHud();
  frames(1);
  EXPECT_EQ(hud->shieldNum_txt->text, "x0");
  hud->onClickShield();
  EXPECT_EQ(key(GC::shieldKey), 0);
  EXPECT_TRUE(hud->shield->interactable);
  EXPECT_FALSE(hud->shieldImage->activeSelf());
  // Health is still 100 and not the 10000 a working shield gives, so no protection started.
  EXPECT_FLOAT_EQ(pc->hitpoints, 100.0f);
}

TEST_F(HudTest, AShieldProtectsForTenSecondsOfGameTime) {
  setKey(GC::shieldKey, 2);
  spawnPlayer();
  buildHud();
  frames(1);
  EXPECT_EQ(hud->shieldNum_txt->text, "x2");
  hud->onClickShield();
  EXPECT_EQ(key(GC::shieldKey), 1);
  EXPECT_EQ(hud->shieldNum_txt->text, "x1");
  EXPECT_FALSE(hud->shield->interactable);
  EXPECT_TRUE(hud->shieldImage->activeSelf());
  EXPECT_FALSE(pc->healthtext->gameObject().activeSelf());
  // The shield works by lifting the health far above what blows can take, and the health text is
  // hidden meanwhile so the player does not see that figure.
  EXPECT_FLOAT_EQ(pc->hitpoints, 10000.0f);
  // This would kill a player with 100 health; under the shield it merely lowers the raised value.
  pc->ApplyDamage1({.amount = 300, .kind = game::HitKind::zombieBlow});
  // A pause holds the protection's clock.
  hud->Pause();
  EXPECT_TRUE(hud->pausePnl->activeSelf());
  EXPECT_FLOAT_EQ(world.time().timeScale, 0.0f);
  // Ten seconds' worth of frames at 60 a second, enough to use up the whole protection if its
  // clock ran through the pause.
  frames(600);
  hud->Resume();
  EXPECT_FALSE(hud->pausePnl->activeSelf());
  seconds(9.8f);
  EXPECT_FALSE(hud->shield->interactable);
  // 9.8 s and 0.3 s of running time make 10.1 s, just past the end. The paused frames do not
  // count.
  seconds(0.3f);
  EXPECT_TRUE(hud->shield->interactable);
  EXPECT_FALSE(hud->shieldImage->activeSelf());
  EXPECT_TRUE(pc->healthtext->gameObject().activeSelf());
  EXPECT_FLOAT_EQ(pc->hitpoints, 100.0f) << "damage taken under the shield is forgotten";
}

TEST_F(HudTest, SoundToggleFlipsOnlyFromZero) {
  buildHud();
  frames(1);
  struct Step {
    int before;
    int after;
  };
  // A stored value other than zero means muted, so the toggle turns 7 and -1 into 0 just as it
  // does 1; zero alone becomes 1.
  for (const Step s : {Step{0, 1}, Step{1, 0}, Step{7, 0}, Step{-1, 0}}) {
    SCOPED_TRACE(s.before);
    setKey("Sound", s.before);
    hud->soundsBtnOnClick();
    EXPECT_EQ(key("Sound"), s.after);
    EXPECT_EQ(hud->soundsImg->sprite, s.after != 0 ? "sound_off" : "sound_on");
    EXPECT_FLOAT_EQ(engine::audio::listenerVolume(), s.after != 0 ? 0.0f : 1.0f);
  }
  // The listener volume is shared by the whole process and not held by this world, so it is put
  // back for later tests.
  engine::audio::setListenerVolume(1.0f);
}

TEST_F(HudTest, SensitivityStartsFromTheStoreAndFollowsTheSlider) {
  spawnPlayer();
  buildHud();
  frames(1);
  // Both look controls come with the player template, which is why the player is spawned before
  // the HUD wakes and hands them the sensitivity.
  auto* body = world.findObjectOfType<game::playerrotate>();
  auto* head = world.findObjectOfType<game::camerarotate>();
  ASSERT_TRUE(body && head);
  EXPECT_FLOAT_EQ(hud->sens_sldr->minValue(), 1.0f);
  EXPECT_FLOAT_EQ(hud->sens_sldr->maxValue(), 6.0f);
  EXPECT_FLOAT_EQ(hud->sens_sldr->value(), 2.0f) << "2 when nothing is stored";
  EXPECT_FLOAT_EQ(body->normalSens, 2.0f);
  EXPECT_FLOAT_EQ(head->normalSens, 2.0f);
  EXPECT_EQ(hud->sens_val->text, "2");

  hud->sens_sldr->setValue(4.5f);
  // Called by hand because the hand-built slider has no link to the HUD; setting its value alone
  // would not store anything here.
  hud->SensitivityChange();
  EXPECT_FLOAT_EQ(GC::GetFloatGameKeyValue("Sensitivity"), 4.5f);
  EXPECT_FLOAT_EQ(body->normalSens, 4.5f);
  EXPECT_FLOAT_EQ(head->normalSens, 4.5f);
  // The text keeps the decimals a value has and adds none: 2 is shown as "2", 4.5 as "4.5".
  EXPECT_EQ(hud->sens_val->text, "4.5");
}

TEST_F(HudTest, StartSequenceAndWaveBanner) {
  setKey(GC::shieldKey, 3);
  setKey(GC::gameGrenadeKey, 4);
  buildHud();
  // Attached before the first frame, so the HUD has a wave manager to read from the start.
  auto* wm = fakeWaves(0, 2, 3);
  frames(1);
  EXPECT_EQ(hud->shieldNum_txt->text, "x3");
  EXPECT_EQ(hud->grenadeText->text, "4");
  EXPECT_EQ(hud->zombiesKilled_txt->text, "0");
  EXPECT_TRUE(hud->loadingSampleScrn->activeSelf());
  // Keep the wave manager asleep through its wake-up: only the HUD's side is tested here.
  hud->wave_system = nullptr;
  seconds(4.8f);
  EXPECT_TRUE(hud->loadingSampleScrn->activeSelf());
  EXPECT_EQ(hud->warningsShown, 0);
  // Together with the 4.8 s before it this makes 5.1 s; the cover comes down between the two
  // checks.
  seconds(0.3f);
  EXPECT_FALSE(hud->loadingSampleScrn->activeSelf());
  // Given back now because the banner reads the current wave and the number of waves from it.
  hud->wave_system = wm;
  // Switched off first, so the check below proves that WarningShow turned the banner on.
  hud->LevelText->gameObject().setActive(false);
  hud->WarningShow();
  EXPECT_EQ(hud->LevelText->text, "WAVE  2/3");
  EXPECT_TRUE(hud->warningImg->activeSelf());
  EXPECT_TRUE(hud->LevelText->gameObject().activeSelf());
}

TEST_F(HudTest, AnEmptyHudSurvivesEveryOperation) {
  hudObject = world.createObject("HUD");
  // Added to an active object, so the HUD wakes with its panels, labels and buttons unassigned,
  // the opposite of buildHud. Each operation must cope with missing references.
  hud = hudObject->addComponent<ZombieUIManager>();
  frames(1);
  for (const char* m :
       {"WarningShow", "MissionComplete", "DoubleReward", "Pause", "Resume", "soundsBtnOnClick", "SensitivityChange",
        "onClickShield", "OnClickWatchDoubleRewardAd", "OnClickWatchVidToContinue", "RevivePlayer", "AdDelay", "Retry",
        "Home", "simpleGameCompleteHome", "MissionFailed", "BonusMissionComplete"})
    EXPECT_TRUE(hud->callMethod(m, {})) << m;
  // The two delayed outcomes come last in the list; three seconds let their routines run to the
  // end, where they would touch the missing panels.
  seconds(3.0f);
  EXPECT_EQ(hud->missionFailedCalls, 1);
  EXPECT_EQ(hud->bonusCompleteCalls, 1);
}

// The fault as a player met it: the panel's button, a real rewarded video, and the network
// reporting the reward again later (the ad service keeps the callback).
TEST(GameplayHud, TheDoubleRewardIsPaidOnceAndItsButtonSaysSo) {
  // There is no fixture here, so the test clears the static pointers itself, at the start and
  // again at the end.
  ZombieUIManager::instance = nullptr;
  game::WaveManager::instance = nullptr;
  testing_support::GameWorld game;
  game.store().setInt(GC::gameLevelTypeKey, 0);
  game.store().setInt(GC::gamePlayerLevelKey, 1);
  game.store().setInt(GC::gameHealthKey, 100);
  ASSERT_TRUE(game.loadScene(2));
  game.runSeconds(1.0f);
  ZombieUIManager* hud = ZombieUIManager::instance.get();
  game::AdsManager* ads = game::AdsManager::Instance.get();
  ASSERT_TRUE(hud && ads && ads->simulated());
  ASSERT_TRUE(hud->btn_doubleReward && hud->txt_doubleReward) << "the scene wires the offer's button and label";
  ASSERT_TRUE(ads->HasRewardedVideo());
  const std::string offerLabel = hud->txt_doubleReward->text;
  EXPECT_EQ(offerLabel, "DOUBLE REWARD");

  GC::SetIntegerGameKeyValue(GC::gameCashKey, 100);
  GC::SetIntegerGameKeyValue(GC::gameGoldKey, 10);
  hud->MissionComplete();
  // The amounts are random, so they are kept and the later checks are written as multiples of
  // them.
  const int win = hud->totalCash, winGold = hud->gold;
  ASSERT_GT(win, 0);
  EXPECT_TRUE(hud->btn_doubleReward->isInteractable());

  // Lets the simulated video play for 5.5 s, closes it and runs one more frame, after which the
  // reward has arrived.
  auto watch = [&] {
    game.runSeconds(5.5f);
    ads->simulated()->close();
    game.runFrames(1);
  };
  hud->btn_doubleReward->onClick.invoke();
  watch();
  // The win was paid once and the doubled amount on top: 100 + win + 2 * win. The panel shows just
  // the doubled part.
  EXPECT_EQ(key(GC::gameCashKey), 100 + 3 * win);
  EXPECT_EQ(key(GC::gameGoldKey), 10 + 3 * winGold);
  EXPECT_EQ(hud->totalCash_txt->text, std::to_string(2 * win));
  EXPECT_FALSE(hud->btn_doubleReward->isInteractable());
  EXPECT_EQ(hud->txt_doubleReward->text, "DOUBLED");

  // Pressed again, and rewarded again by the network: nothing more is paid or shown.
  const int rewardsBefore = ads->simulated()->rewardsPaid();
  // Goes past the disabled button to the method behind it, which must refuse a used offer by
  // itself.
  hud->OnClickWatchDoubleRewardAd();
  game.runFrames(1);
  EXPECT_EQ(ads->simulated()->showing(), engine::SimulatedAdNetwork::Showing::None) << "no video for a used offer";
  game.runSeconds(1.0f);
  // Asks the ad service directly, without the HUD, so the callback kept from the first video is
  // rewarded a second time.
  ads->sdk().showRewardedVideo();
  watch();
  // Confirms that a second reward really was reported; without this the unchanged balances would
  // prove nothing.
  EXPECT_EQ(ads->simulated()->rewardsPaid(), rewardsBefore + 1);
  EXPECT_EQ(key(GC::gameCashKey), 100 + 3 * win);
  EXPECT_EQ(key(GC::gameGoldKey), 10 + 3 * winGold);
  EXPECT_EQ(hud->totalCash_txt->text, std::to_string(2 * win));
  ZombieUIManager::instance = nullptr;
  game::WaveManager::instance = nullptr;
}

TEST(DamageTexture, TheFlashEndsByHidingItsObject) {
  testing_support::GameWorld game;
  GameObject* flash = game.world().createObject("PainFlash");
  auto* d = flash->addComponent<game::DamageTexture>();
  // The method is reached by its name as a string, so renaming it in the class breaks this call
  // without a compile error.
  EXPECT_TRUE(d->callMethod("TurnOffDamageTexture", {}));
  EXPECT_FALSE(flash->activeSelf());
}

TEST(UILoading, HoldsAtTheActivationPointUntilItsPanelRuns) {
  testing_support::GameWorld game;
  engine::World& world = game.world();
  // Gives the test a known active scene, index 0, to tell apart from the loaded scene 1.
  ASSERT_TRUE(game.loadScene(0));
  GameObject* panel = world.createObject("LoadingPanel");
  auto* bar = world.createObject("Bar", panel)->addComponent<engine::ui::Slider>();
  auto* loading = panel->addComponent<game::UILoading>();
  loading->slider_Loading = bar;
  game.runFrames(1);
  EXPECT_FLOAT_EQ(bar->value(), 0.0f);

  loading->Init(1);
  ASSERT_TRUE(loading->async);
  EXPECT_FALSE(loading->async->allowSceneActivation);
  // With the panel off nothing allows activation: the load waits at the held point.
  panel->setActive(false);
  game.runFrames(5);
  // The load stops at 0.9 and waits there for permission to activate, so five frames change
  // nothing in the active scene.
  EXPECT_FLOAT_EQ(loading->async->progress, 0.9f);
  EXPECT_EQ(world.scenes().activeSceneIndex(), 0);

  // A shared copy, because the scene change may take the panel and its loader with it, and the
  // result is read afterwards.
  std::shared_ptr<engine::AsyncLoad> op = loading->async;
  panel->setActive(true);
  // With the panel on, its own frames allow the activation; the test never sets the flag itself.
  game.runFrames(3);
  EXPECT_TRUE(op->isDone);
  EXPECT_FALSE(op->failed);
  EXPECT_EQ(world.scenes().activeSceneIndex(), 1);
}

TEST(UILoading, ABadSceneIsReportedAndForgotten) {
  testing_support::GameWorld game;
  engine::World& world = game.world();
  auto* loading = world.createObject("LoadingPanel")->addComponent<game::UILoading>();
  engine::LogCapture log;
  loading->Init(42);
  game.runFrames(1);
  // The failed load is dropped after one frame, so nothing is left for the panel to wait on.
  EXPECT_FALSE(loading->async);
  EXPECT_GE(log.count(engine::LogLevel::Error, "42"), 1) << "the error names the scene";
}

}  // namespace
