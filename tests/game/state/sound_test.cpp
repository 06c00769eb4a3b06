/*
 * Tests SoundManager's two channels, music and effects, in a small world filled with silent named
 * clips, along with the other components that make or stop sound. A test stores its settings,
 * starts a session, then plays effects and reads the state of the sources. The clip library, the
 * preferences and the manager instance are global, so each test sets them up again. Settings are
 * matched by exact key: "Sound", "sound" and "Sounds" are three separate gates.
 */
#include <gtest/gtest.h>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/world.h"
#include "game/frontend/pop_up.h"
#include "game/session/zombie_ui_manager.h"
#include "game/state/game_configuration.h"
#include "game/state/sound_manager.h"

using engine::AssetRef;
using engine::AudioSource;
using game::SoundManager;

namespace {
struct SoundTest : ::testing::Test {
  std::unique_ptr<engine::Prefs> store = engine::Prefs::inMemory();
  std::unique_ptr<engine::World> world;
  SoundManager* sound = nullptr;

  void SetUp() override {
    engine::Prefs::setCurrent(store.get());
    auto& clips = engine::AudioClips::instance();
    clips.clear();
    clips.skipDefaultFile();
    // Each clip lasts two seconds, or 120 frames, so a run of 200 frames outlasts one that does
    // not loop.
    for (const char* name : {"music_a", "music_b", "complete", "failed", "warning", "die", "rank", "click", "pop"})
      clips.add(engine::AudioClip::silent(name, 22050, 2.0f));
    SoundManager::instance = nullptr;
  }
  void TearDown() override {
    // The world goes first, while the clips and the store its components may use still exist.
    world.reset();
    engine::AudioClips::instance().clear();
    engine::Prefs::setCurrent(nullptr);
  }
  // The two sources are added before the manager and their order matters: index 0 becomes the
  // music channel and 1 the effects channel. In the sounds list the first two entries are the
  // music tracks, followed by the complete and failed jingles. The fields are filled before
  // activation, and one frame then lets the session start. Calling this again replaces the
  // previous world.
  void startSession(std::uint64_t seed = 1) {
    world = std::make_unique<engine::World>(seed);
    auto* o = world->createInactiveObject("SoundManager");
    o->addComponent<AudioSource>();
    o->addComponent<AudioSource>();
    sound = o->addComponent<SoundManager>();
    sound->sounds = {{"music_a"}, {"music_b"}, {"complete"}, {"failed"}};
    sound->warning_snd = {"warning"};
    sound->zombieDie = {"die"};
    sound->rankSound = {"rank"};
    o->setActive(true);
    world->step(1.0f / 60);
  }
  AudioSource& music() { return *sound->sources.at(0); }
  AudioSource& fx() { return *sound->sources.at(1); }
  // Gives an empty name when nothing is playing, so callers need no null check.
  static std::string clipOf(const AudioSource& s) { return s.playingClip() ? s.playingClip()->name() : ""; }
};
}  // namespace

TEST_F(SoundTest, SessionStartsWithOneOfTheTwoTracksLoopingAndEffectsPlay) {
  std::set<std::string> tracks;
  // The track choice depends on the world seed. Eight fixed seeds give the same picks on every
  // run, and between them they must produce both tracks.
  for (std::uint64_t seed = 1; seed <= 8; ++seed) {
    startSession(seed);
    EXPECT_TRUE(music().isPlaying());
    EXPECT_TRUE(music().loop);
    tracks.insert(clipOf(music()));
    sound->PlaySound({"die"}, false, 0.7f);
    EXPECT_TRUE(fx().isPlaying());
    EXPECT_FLOAT_EQ(fx().volume, 0.7f);
  }
  EXPECT_EQ(tracks, (std::set<std::string>{"music_a", "music_b"}));
}

TEST_F(SoundTest, SoundOffSilencesMusicAndEffectsButStopStillStopsMusic) {
  store->setInt("Sound", 1);
  startSession();
  EXPECT_FALSE(music().isPlaying());
  sound->PlaySound({"warning"}, true, 0.4f);
  EXPECT_FALSE(fx().isPlaying());
  // Sound switched on mid-session: the next effect plays, the music stays off.
  store->setInt("Sound", 0);
  // The same call was silent a moment ago, so the setting is read on each call and not kept from
  // the start of the session.
  sound->PlaySound({"warning"}, true, 0.4f);
  EXPECT_TRUE(fx().isPlaying());
  EXPECT_FALSE(music().isPlaying());
  store->setInt("Sound", 1);
  sound->StopSound();
  EXPECT_TRUE(fx().isPlaying()) << "StopSound does nothing while sound is off";
  // Started directly on the source, past the setting, so that StopBGMusic has something to stop.
  music().play();
  sound->StopBGMusic();
  EXPECT_FALSE(music().isPlaying()) << "StopBGMusic works whatever the setting";
}

TEST_F(SoundTest, OneEffectsChannelCutsTheLoopedWarning) {
  startSession();
  sound->PlaySound(sound->warning_snd, true, 0.4f);
  world->run(200);
  EXPECT_TRUE(fx().isPlaying()) << "the warning loops";
  sound->PlaySound(sound->zombieDie, false, 1.0f);
  EXPECT_EQ(clipOf(fx()), "die");
  EXPECT_FALSE(fx().loop);
  world->run(200);
  EXPECT_FALSE(fx().isPlaying()) << "the death sound does not loop";
}

TEST_F(SoundTest, StageCompleteStopsMusicBeforeTheJingle) {
  startSession();
  sound->StopBGMusic();
  sound->PlaySound(sound->sounds[2], false, 1.0f);
  EXPECT_FALSE(music().isPlaying());
  EXPECT_EQ(clipOf(fx()), "complete");
  EXPECT_FALSE(fx().loop);
}

TEST_F(SoundTest, SelfDisablingObjectStopsWhateverEffectPlays) {
  startSession();
  auto* banner = world->createInactiveObject("Banner");
  banner->addComponent<game::DisableObject>()->time = 1.0f;
  banner->setActive(true);
  // Looped, so the effect cannot run out by itself and its silence at the end must come from the
  // banner switching off.
  sound->PlaySound(sound->zombieDie, true, 1.0f);
  world->run(30);
  // Off and on again quickly: still one switch-off, one second after the last enable.
  banner->setActive(false);
  banner->setActive(true);
  // 30 + 50 = 80 frames since the first enable, past its one-second mark, but only 50 since the
  // last one. The banner still being on shows that the first timer was dropped; 15 more make 65
  // and it switches off.
  world->run(50);
  EXPECT_TRUE(banner->activeSelf());
  EXPECT_TRUE(fx().isPlaying());
  world->run(15);
  EXPECT_FALSE(banner->activeSelf());
  EXPECT_FALSE(fx().isPlaying());
}

TEST_F(SoundTest, ButtonClickPlaysOnlyWithItsObjectAndTheGateOpen) {
  startSession();
  game::GameConfiguration::PlayButtonSound();  // no "ButtonClick" object: nothing happens
  auto* click = world->createObject("ButtonClick")->addComponent<AudioSource>();
  click->clip = {"click"};
  game::GameConfiguration::PlayButtonSound();
  EXPECT_TRUE(click->isPlaying());
  click->stop();
  // Lower-case key: the click follows "sound", while SoundManager's effects follow "Sound".
  store->setInt("sound", 1);
  game::GameConfiguration::PlayButtonSound();
  EXPECT_FALSE(click->isPlaying());
  // Opens the gate again, so the inactive object is the one remaining reason for silence.
  store->setInt("sound", 0);
  click->gameObject().setActive(false);
  game::GameConfiguration::PlayButtonSound();
  EXPECT_FALSE(click->isPlaying()) << "an inactive click object is not found";
}

TEST_F(SoundTest, RankSoundOverlapsAndPopupSoundsNeedTheirOwnGate) {
  startSession();
  auto* ranks = world->createObject("Rank");
  auto* src = ranks->addComponent<AudioSource>();
  auto* anim = ranks->addComponent<game::AnimationSounds>();
  anim->PlayRankSound();
  anim->PlayRankSound();
  EXPECT_EQ(src->oneShotCount(), 2) << "the second call does not cut the first";

  // Built inactive so that both clips are set before the popup wakes, since its sound plays on
  // opening. The source is returned too, as that is where the one-shot is counted.
  auto makePopup = [&] {
    auto* o = world->createInactiveObject("Popup");
    auto* s = o->addComponent<AudioSource>();
    auto* p = o->addComponent<game::PopUp>();
    p->popupSound = {"pop"};
    p->clicked = {"click"};
    o->setActive(true);
    world->step(1.0f / 60);
    return std::pair{p, s};
  };
  auto [silent, silentSrc] = makePopup();
  EXPECT_EQ(silentSrc->oneShotCount(), 0) << "\"Sounds\" is not written by the game: popups stay silent";
  store->setString("Sounds", "True");
  auto [loud, loudSrc] = makePopup();
  EXPECT_EQ(loudSrc->oneShotCount(), 1);
  int acted = 0;
  loud->setPopUp("T", "D", "OK", [&] { ++acted; });
  // A handle turns null when its object is destroyed, whereas the loud pointer would dangle after
  // the action.
  engine::Handle<engine::GameObject> popupObject = &loud->gameObject();
  loud->PopUpAction();
  world->step(1.0f / 60);
  EXPECT_EQ(acted, 1);
  EXPECT_FALSE(popupObject) << "the popup destroys itself";
  (void)silent;
}

TEST_F(SoundTest, SessionHudSetsTheListenerVolumeFromTheSetting) {
  // The listener volume is global. Ending on 0, which means sound on, leaves it at 1 for later
  // tests.
  for (int setting : {1, 0}) {
    store->setInt("Sound", setting);
    startSession();
    // Forgets the HUD of the previous round before the new world gets its own.
    game::ZombieUIManager::instance = nullptr;
    world->createObject("HUD")->addComponent<game::ZombieUIManager>();
    world->step(1.0f / 60);
    EXPECT_FLOAT_EQ(engine::audio::listenerVolume(), setting == 0 ? 1.0f : 0.0f);
  }
}
