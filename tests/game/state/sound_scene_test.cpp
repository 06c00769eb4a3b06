// Music and ambience in the real scenes: the menu plays its calm piece and no ambience; the
// gameplay scene plays an arranged piece, and each arena its own quiet ambience while it is
// shown, held while the game is frozen and never started with the sound off.
#include <gtest/gtest.h>

#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "game/session/wave_manager.h"
#include "game/session/zombie_ui_manager.h"
#include "game/state/sound_manager.h"
#include "support/game_world.h"

namespace {
using engine::AudioSource;
using game::SoundManager;

// Searching from position 0 backwards leaves one place to match, so this is a plain prefix test:
// "music_menu_intro" starts with "music_menu_", while a match further along does not count.
bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Names of the clips the world's sources are playing (not paused).
std::vector<std::string> playing(engine::World& world) {
  // One entry per source, so a clip playing on two sources is listed twice. The tests that expect
  // a count of exactly 1 rely on this to catch doubled music or ambience.
  std::vector<std::string> out;
  for (AudioSource* s : world.system<engine::AudioSystem>().sources())
    if (s->isPlaying() && s->playingClip()) out.push_back(s->playingClip()->name());
  return out;
}

int countPrefix(const std::vector<std::string>& names, const char* prefix) {
  return static_cast<int>(
      std::count_if(names.begin(), names.end(), [&](const std::string& n) { return startsWith(n, prefix); }));
}

// Matches the exact name among objects without a parent and returns null when there is none. The
// arena test looks up roots it has just switched off, so inactive objects have to be found too.
engine::GameObject* root(engine::World& world, const std::string& name) {
  for (engine::GameObject* o : world.objects())
    if (!o->parent() && o->name() == name) return o;
  return nullptr;
}

struct SoundSceneTest : ::testing::Test {
  // Held by pointer so that load can drop one world entirely before it builds the next.
  std::unique_ptr<testing_support::GameWorld> game;
  void TearDown() override {
    game.reset();
    game::WaveManager::instance = nullptr;
    game::ZombieUIManager::instance = nullptr;
    SoundManager::instance = nullptr;
  }
  // A sound value of 0 means on and 1 means off. The old world goes first, then the static
  // instances are cleared, so managers in the new scene do not meet leftovers. The ASSERT leaves
  // only this function: after a failed load the calling test still carries on.
  void load(int scene, int sound = 0) {
    game.reset();
    game::WaveManager::instance = nullptr;
    game::ZombieUIManager::instance = nullptr;
    SoundManager::instance = nullptr;
    game = std::make_unique<testing_support::GameWorld>(3);
    game->store().setInt("Sound", sound);
    game->store().setInt("LevelType", 0);
    game->store().setInt("playerLevel", 1);
    ASSERT_TRUE(game->loadScene(scene));
  }
};

}  // namespace

TEST_F(SoundSceneTest, TheMenuPlaysItsOwnArrangedPieceAndNoAmbience) {
  load(1);
  game->runSeconds(1.0f);
  const auto names = playing(game->world());
  EXPECT_EQ(countPrefix(names, "music_menu_"), 1) << ::testing::PrintToString(names);
  EXPECT_EQ(countPrefix(names, "music_play_"), 0);
  EXPECT_EQ(countPrefix(names, "ambience_"), 0);
  ASSERT_TRUE(SoundManager::instance);
  EXPECT_TRUE(SoundManager::instance->musicPlayer().active());
  ASSERT_FALSE(SoundManager::instance->musicPlayer().played().empty());
  // The played list keeps its order, so the front entry shows that the intro came first, even if
  // another part is playing by now.
  EXPECT_EQ(SoundManager::instance->musicPlayer().played().front(), "music_menu_intro");
}

TEST_F(SoundSceneTest, EachArenaPlaysItsAmbienceUnderTheMusicOnlyWhileShown) {
  load(2);
  game->runSeconds(1.0f);
  engine::World& world = game->world();
  EXPECT_EQ(countPrefix(playing(world), "music_play_"), 1);
  const std::pair<const char*, const char*> arenas[] = {{"Farmyard", "ambience_farmyard"},
                                                        {"TownStreet", "ambience_town_street"},
                                                        {"PetrolStation", "ambience_petrol_station"},
                                                        {"BonusRoad", "ambience_bonus_road"}};
  for (const auto& [arena, clip] : arenas) {
    SCOPED_TRACE(arena);
    // All four are switched off before one is switched on, whatever the scene or the previous
    // round left active, so the count of 1 below belongs to this arena.
    for (const auto& [other, c] : arenas) root(world, other)->setActive(false);
    root(world, arena)->setActive(true);
    game->runFrames(2);
    const auto names = playing(world);
    EXPECT_EQ(countPrefix(names, "ambience_"), 1) << ::testing::PrintToString(names);
    EXPECT_NE(std::find(names.begin(), names.end(), clip), names.end());
    // Well under the music: a fraction of its level.
    auto* source = root(world, arena)->getComponent<AudioSource>();
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->loop);
    // Compares effective gains, not raw volumes, with the music on source 0. Were the music at
    // 0.8, the ambience could reach 0.4 at most.
    EXPECT_LE(source->effectiveGain(), 0.5f * SoundManager::instance->sources.at(0)->effectiveGain());
  }

  // Frozen (paused, or behind the fail panel): the ambience holds, and comes back after.
  AudioSource* road = root(world, "BonusRoad")->getComponent<AudioSource>();
  world.time().timeScale = 0.0f;
  game->runFrames(2);
  // Paused, not stopped, so playback can resume once time runs again.
  EXPECT_TRUE(road->isPaused());
  world.time().timeScale = 1.0f;
  game->runFrames(2);
  EXPECT_TRUE(road->isPlaying());

  root(world, "BonusRoad")->setActive(false);
  game->runFrames(1);
  EXPECT_EQ(countPrefix(playing(world), "ambience_"), 0);
}

TEST_F(SoundSceneTest, WithTheSoundOffNeitherMusicNorAmbienceStarts) {
  load(2, 1);
  game->runSeconds(1.0f);
  // Switches an arena on after the scene has settled, so the setting is tested on a fresh
  // activation as well as at load.
  root(game->world(), "Farmyard")->setActive(true);
  game->runFrames(2);
  const auto names = playing(game->world());
  EXPECT_EQ(countPrefix(names, "music_"), 0) << ::testing::PrintToString(names);
  EXPECT_EQ(countPrefix(names, "ambience_"), 0) << ::testing::PrintToString(names);
}

TEST_F(SoundSceneTest, AnAmbienceThatNamesNoSoundIsLoggedAndSilent) {
  load(2);
  engine::World& world = game->world();
  // Kept inactive until the bad clip name is set and the log capture is in place, so the warning
  // cannot be missed.
  auto* o = world.createInactiveObject("Arena");
  auto* a = o->addComponent<game::Ambience>();
  a->clip = {"ambience_nowhere"};
  engine::LogCapture log;
  o->setActive(true);
  game->runFrames(3);
  // Exactly one warning over three frames: the failed lookup must not be reported again each
  // frame.
  EXPECT_EQ(log.count(engine::LogLevel::Warning, "ambience_nowhere"), 1);
  // The test adds no AudioSource of its own, so the one read here comes with the Ambience
  // component.
  EXPECT_FALSE(o->getComponent<AudioSource>()->isPlaying());
}
