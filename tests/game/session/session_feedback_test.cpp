// What the real gameplay scene shows and plays back to the player during a session: the pain
// flash of a blow, the headshot marker of a headshot kill, the rank-up strip's sound; and the
// keys of its on-screen buttons.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/input/input.h"
#include "engine/input/scripted_input.h"
#include "engine/scene/world.h"
#include "game/player/hit.h"
#include "game/player/player_controller.h"
#include "game/session/wave_manager.h"
#include "game/session/zombie_ui_manager.h"
#include "game/state/game_configuration.h"
#include "game/zombies/damage_manager.h"
#include "game/zombies/enemy.h"
#include "support/game_world.h"

using game::GameConfiguration;
using game::WaveManager;
using game::ZombieUIManager;

namespace {

// Prepares the world and the store but loads no scene: several tests first change a key, such as
// the rank or the level type, which must be in place before loadScene.
struct SessionFeedbackTest : ::testing::Test {
  std::unique_ptr<testing_support::GameWorld> game;

  void SetUp() override {
    WaveManager::instance = nullptr;
    ZombieUIManager::instance = nullptr;
    game = std::make_unique<testing_support::GameWorld>(3);
    game->store().setInt("LevelType", 0);
    game->store().setInt("playerLevel", 1);
    game->store().setInt(GameConfiguration::gameHealthKey, 100);
  }
  void TearDown() override {
    game.reset();
    WaveManager::instance = nullptr;
    ZombieUIManager::instance = nullptr;
  }
  engine::World& world() { return game->world(); }
  // Any object of the scene by its path, switched on or not.
  engine::GameObject* object(const std::string& path) {
    for (engine::GameObject* o : world().objects())
      if (o->path() == path) return o;
    // Null when no path matches, so callers assert on the result before using it.
    return nullptr;
  }
  // Looked up again on every call, so there is no stored pointer to go stale; before the scene is
  // loaded there is no player to find.
  game::playercontroller* player() { return world().findObjectOfType<game::playercontroller>(); }
};

TEST_F(SessionFeedbackTest, ThePainFlashShowsOnABlowAndIsGoneASecondLater) {
  ASSERT_TRUE(game->loadScene(2));
  game->runSeconds(1.0f);
  engine::GameObject* flash = object("HUD/Canvas/PainFlash");
  ASSERT_NE(flash, nullptr);
  ASSERT_NE(player(), nullptr);
  EXPECT_FALSE(flash->activeSelf());
  // The second blow checks that a flash which has hidden itself can be shown again.
  for (int blow = 0; blow < 2; ++blow) {
    player()->ApplyDamage1(game::Hit{.amount = 5.0f, .kind = game::HitKind::zombieBlow});
    EXPECT_TRUE(flash->activeSelf()) << "blow " << blow;
    game->runSeconds(0.3f);
    EXPECT_TRUE(flash->activeSelf()) << "blow " << blow;
    // 0.3 s and 0.7 s make one second since the blow: the flash must outlast the first check and
    // be gone by the second.
    game->runSeconds(0.7f);
    EXPECT_FALSE(flash->activeSelf()) << "blow " << blow << ": the flash stays on the screen";
  }
}

TEST_F(SessionFeedbackTest, AHeadshotKillShowsTheMarkerForAMoment) {
  ASSERT_TRUE(game->loadScene(2));
  engine::GameObject* marker = object("HUD/Canvas/HeadshotMarker");
  ASSERT_NE(marker, nullptr);
  ZombieUIManager* hud = ZombieUIManager::instance.get();
  ASSERT_NE(hud, nullptr);
  // Ties the HUD's reference to the object found by path; otherwise the checks below could watch
  // an object the HUD does not switch.
  EXPECT_EQ(hud->hdshot_img.get(), marker);
  game::DamageManager* zombie = nullptr;
  // Spawning takes a while, so the loop polls once a frame and stops at the first zombie. The
  // limit of 600 frames, 10 s at 60 frames a second, turns a missing spawn into a failure and not
  // a hang.
  for (int i = 0; i < 600 && !zombie; ++i) {
    game->runFrames(1);
    zombie = world().findObjectOfType<game::DamageManager>();
  }
  ASSERT_NE(zombie, nullptr) << "no zombie spawned in 10 s";
  EXPECT_FALSE(marker->activeSelf());
  // The damage is far more than is needed to kill in one hit, and the headshot flag makes it a
  // headshot kill.
  zombie->ApplyDamage(game::Hit{.amount = 100000.0f, .point = zombie->gameObject().position(), .headshot = true});
  game->runFrames(1);
  EXPECT_TRUE(marker->activeSelf());
  game->runSeconds(1.0f);
  EXPECT_FALSE(marker->activeSelf());
}

TEST_F(SessionFeedbackTest, ARankUpPlaysTheRankSound) {
  // Two steps of the rank are already done, so the next win completes it and brings up the strip.
  game->store().setInt(GameConfiguration::gameRankValueKey, 2);
  ASSERT_TRUE(game->loadScene(2));
  game->runSeconds(1.0f);
  ZombieUIManager* hud = ZombieUIManager::instance.get();
  ASSERT_NE(hud, nullptr);
  engine::GameObject* strip = hud->LevelUpScreen.get();
  ASSERT_NE(strip, nullptr);
  auto* source = strip->getComponent<engine::AudioSource>();
  ASSERT_NE(source, nullptr) << "the rank-up strip has nothing to play its sound through";
  hud->MissionComplete();
  EXPECT_TRUE(strip->activeInHierarchy());
  // The strip appears at once but its sound follows a little later: none yet here, exactly one 0.4
  // s on. A sound played twice would fail as well.
  EXPECT_EQ(source->oneShotCount(), 0);
  game->runSeconds(0.4f);
  EXPECT_EQ(source->oneShotCount(), 1);
}

// Escape pauses and resumes, H uses a shield, and nothing moves the player while paused.
TEST_F(SessionFeedbackTest, EscapePausesAndResumesAndHUsesAShield) {
  game->store().setInt(GameConfiguration::shieldKey, 2);
  ASSERT_TRUE(game->loadScene(2));
  auto& script = world().system<engine::Input>().addSource<engine::ScriptedInput>();
  // Holds the key for one frame and leaves it up for another. The released frame matters because
  // Escape is pressed twice, and the second press must be seen as a new one.
  auto press = [&](engine::Key k) {
    script.holdKey(k);
    game->runFrames(1);
    script.releaseKey(k);
    game->runFrames(1);
  };
  // Waits until the loading cover is gone before any key is pressed.
  game->runSeconds(6.0f);
  ZombieUIManager* hud = ZombieUIManager::instance.get();
  ASSERT_NE(hud, nullptr);
  ASSERT_NE(hud->pausePnl.get(), nullptr);

  press(engine::Key::H);
  EXPECT_EQ(GameConfiguration::GetIntegerGameKeyValue(GameConfiguration::shieldKey), 1);
  EXPECT_TRUE(hud->shieldImage->activeSelf());

  press(engine::Key::Escape);
  EXPECT_TRUE(hud->pausePnl->activeSelf());
  EXPECT_EQ(world().time().timeScale, 0.0f);
  const engine::Vec3 at = player()->gameObject().position();
  script.setAxis("Vertical", 1.0f);
  // Frames go on running while the time scale is zero, so the player gets a full second of forward
  // input that must not move it.
  game->runSeconds(1.0f);
  EXPECT_LT(glm::length(player()->gameObject().position() - at), 0.01f);
  // The axis is let go before the game resumes, or the player would start walking as soon as time
  // runs again.
  script.setAxis("Vertical", 0.0f);

  press(engine::Key::Escape);
  EXPECT_FALSE(hud->pausePnl->activeSelf());
  EXPECT_EQ(world().time().timeScale, 1.0f);
}

// Once the bonus countdown has run out the round is won: the zombies still about cannot turn it
// into a failure, and a kill made after it is not counted on the HUD the panel pays from.
TEST_F(SessionFeedbackTest, ACompleteBonusRoundCannotFailAndItsPanelPaysWhatTheHudCounted) {
  // Type 1 is the bonus round; it replaces the 0 stored by SetUp and has to be there before the
  // scene loads.
  game->store().setInt("LevelType", 1);
  ASSERT_TRUE(game->loadScene(2));
  game->runSeconds(1.0f);
  WaveManager* wm = WaveManager::instance.get();
  ZombieUIManager* hud = ZombieUIManager::instance.get();
  ASSERT_TRUE(wm && hud);
  // Shortens the countdown so the round ends within the frames the test is ready to wait.
  wm->bonusTimeLeft = 6.0f;
  std::vector<game::DamageManager*> zombies;
  // Two zombies must be alive at once: one is killed while the round runs, the other is kept to
  // strike and die after it has ended.
  for (int i = 0; i < 900 && zombies.size() < 2; ++i) {
    game->runFrames(1);
    zombies = world().findObjectsOfType<game::DamageManager>();
  }
  ASSERT_GE(zombies.size(), 2u) << "the bonus road spawned too few zombies";
  zombies[0]->ApplyDamage(game::Hit{.amount = 100000.0f, .point = zombies[0]->gameObject().position()});
  game->runFrames(1);
  // Shows that a kill does count while the round is on, which gives the unchanged count at the end
  // its meaning.
  ASSERT_EQ(hud->zombiesKilled_txt->text, "1");
  for (int i = 0; i < 900 && !wm->bonusGameOver; ++i) game->runFrames(1);
  ASSERT_TRUE(wm->bonusGameOver);

  // Taken after the round has ended, so damage suffered earlier does not disturb the comparison.
  const float health = player()->hitpoints;
  game::Enemy* striker = zombies[1]->gameObject().getComponent<game::Enemy>();
  ASSERT_NE(striker, nullptr);
  // The blows are dealt directly, without waiting for the zombie to reach the player; twenty of
  // them would add up if they still landed.
  for (int blow = 0; blow < 20; ++blow) game::zombieBlow(*striker, true);
  EXPECT_FLOAT_EQ(player()->hitpoints, health);
  zombies[1]->ApplyDamage(game::Hit{.amount = 100000.0f, .point = zombies[1]->gameObject().position()});
  // Longer than the two seconds the bonus panel waits before it shows, so a failure set off by the
  // blows would have had time to appear too.
  game->runSeconds(3.0f);
  EXPECT_TRUE(hud->bonusGameCmpltPnl->activeSelf());
  EXPECT_FALSE(hud->gameFailPnl->activeSelf());
  EXPECT_EQ(hud->missionFailedCalls, 0);
  EXPECT_EQ(hud->zombiesKilled_txt->text, "1");
  // The panel repeats the HUD's count of 1; the late kill has raised neither.
  EXPECT_EQ(hud->bonusZombieKilled->text, "1");
}

}  // namespace
