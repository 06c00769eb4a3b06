// Sources keep their own state whatever the device, so these run on OpenAL's null output
// (ALSOFT_DRIVERS=null under ctest) or on the silent stand-in alike.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <nlohmann/json.hpp>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/world.h"

namespace {
using engine::AssetRef;
using engine::AudioClip;
using engine::AudioClips;
using engine::AudioListener;
using engine::AudioSource;
namespace audio = engine::audio;

std::shared_ptr<AudioClip> tone(const std::string& name, float seconds) {
  std::vector<float> s(static_cast<std::size_t>(seconds * 22050.0f));
  for (std::size_t i = 0; i < s.size(); ++i)
    s[i] = 0.5f * std::sin(2.0f * std::numbers::pi_v<float> * 330.0f * static_cast<float>(i) / 22050.0f);
  return AudioClip::fromFloat(name, 22050, s);
}

struct AudioSourceTest : ::testing::Test {
  engine::World world{1};
  engine::GameObject* camera = nullptr;

  void SetUp() override {
    AudioClips& clips = AudioClips::instance();
    clips.clear();
    clips.skipDefaultFile();
    clips.add(tone("one_second", 1.0f));
    clips.add(tone("half_second", 0.5f));
    clips.add(tone("tenth", 0.1f));
    audio::configure({});
    AudioListener::volume = 1.0f;
    camera = world.createObject("Camera");
    camera->addComponent<AudioListener>();
  }
  void TearDown() override { audio::resumeAll(); }

  AudioSource* source(const std::string& name, const std::string& clip = "", bool loop = false) {
    auto* s = world.createObject(name)->addComponent<AudioSource>();
    s->clip = {clip};
    s->loop = loop;
    return s;
  }
  void runSeconds(double seconds) { world.run(static_cast<int>(std::lround(seconds * 60.0))); }
};

TEST_F(AudioSourceTest, LoopedClipPlaysUntilStopped) {
  AudioSource* music = source("Music", "half_second", true);
  music->play();
  runSeconds(3.2);
  EXPECT_TRUE(music->isPlaying());
  EXPECT_NEAR(music->time(), 0.2f, 0.02f);  // 3.2 s into a 0.5 s loop
  EXPECT_EQ(audio::voicesInUse(), 1);

  music->stop();
  runSeconds(0.5);
  EXPECT_FALSE(music->isPlaying());
  EXPECT_EQ(audio::voicesInUse(), 0);
}

TEST_F(AudioSourceTest, NonLoopedClipStopsOnceItsLengthHasPlayedAtItsPitch) {
  struct Case {
    const char* clip;
    float pitch;
    double seconds;
  };
  for (const Case& c : {Case{"one_second", 1.0f, 1.0}, Case{"one_second", 2.0f, 0.5}, Case{"half_second", 0.5f, 1.0}}) {
    SCOPED_TRACE(std::string(c.clip) + " at pitch " + std::to_string(c.pitch));
    AudioSource* s = source("Shot", c.clip);
    s->pitch = c.pitch;
    s->play();
    runSeconds(c.seconds - 0.05);
    EXPECT_TRUE(s->isPlaying());
    runSeconds(0.1);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_FALSE(s->hasVoice());
  }
  EXPECT_EQ(audio::voicesInUse(), 0);
}

TEST_F(AudioSourceTest, SoundRunsAtTimeScaleZeroButHoldsWhenPaused) {
  world.time().timeScale = 0.0f;  // a pause menu: the game clock stands still
  AudioSource* s = source("Click", "one_second");
  s->play();
  runSeconds(0.5);
  EXPECT_EQ(world.time().time, 0.0);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(s->time(), 0.5f, 0.02f);

  s->pause();
  runSeconds(2.0);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(s->isPaused());
  EXPECT_NEAR(s->time(), 0.5f, 0.02f);
  s->unPause();
  runSeconds(0.3);
  EXPECT_NEAR(s->time(), 0.8f, 0.02f);

  // App pause holds every voice without pausing any source.
  audio::pauseAll();
  runSeconds(2.0);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(s->time(), 0.8f, 0.02f);
  audio::resumeAll();
  runSeconds(0.3);
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, OneShotsOverlapWithoutCuttingTheClip) {
  AudioSource* s = source("Rank", "one_second", true);
  s->play();
  runSeconds(0.25);
  s->playOneShot(AssetRef{"tenth"});
  s->playOneShot(AssetRef{"tenth"}, 0.5f);
  EXPECT_EQ(s->oneShotCount(), 2);
  EXPECT_EQ(audio::voicesInUse(), 3);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(s->time(), 0.25f, 0.02f);  // the clip ran on, it did not restart

  runSeconds(0.2);
  EXPECT_EQ(s->oneShotCount(), 0);
  EXPECT_EQ(audio::voicesInUse(), 1);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(s->time(), 0.45f, 0.02f);

  // stop() ends the clip and its one-shots together.
  s->playOneShot(AssetRef{"half_second"});
  s->stop();
  EXPECT_EQ(s->oneShotCount(), 0);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(audio::voicesInUse(), 0);
}

TEST_F(AudioSourceTest, PlayCutsTheLoopingClipAndStartsTheNewOneFromTheStart) {
  AudioSource* effects = source("Effects", "half_second", true);  // a looped warning
  effects->play();
  runSeconds(1.3);
  effects->volume = 1.0f;
  effects->setClip(AssetRef{"tenth"});
  effects->loop = false;
  effects->play();
  ASSERT_TRUE(effects->playingClip());
  EXPECT_EQ(effects->playingClip()->name(), "tenth");
  EXPECT_EQ(effects->time(), 0.0f);
  runSeconds(0.2);
  EXPECT_FALSE(effects->isPlaying());  // the warning does not come back

  // A different clip stops what plays; the same clip leaves it alone.
  effects->setClip(AssetRef{"one_second"});
  effects->play();
  effects->setClip(AssetRef{"one_second"});
  EXPECT_TRUE(effects->isPlaying());
  effects->setClip(AssetRef{"half_second"});
  EXPECT_FALSE(effects->isPlaying());
  // So does writing the field directly while it plays, from the next frame.
  effects->play();
  effects->clip = AssetRef{"tenth"};
  world.step(1.0f / 60.0f);
  EXPECT_FALSE(effects->isPlaying());
}

TEST_F(AudioSourceTest, FullPoolTakesTheOldestOneShotAndKeepsClipsRunning) {
  audio::configure({.voices = 3});
  AudioSource* music = source("Music", "one_second", true);
  AudioSource* fx = source("Fx");
  music->play();
  fx->playOneShot(AssetRef{"one_second"});
  fx->playOneShot(AssetRef{"tenth"});
  ASSERT_EQ(audio::voicesInUse(), 3);
  fx->playOneShot(AssetRef{"half_second"});  // takes the oldest one-shot's voice: the second-long one
  EXPECT_EQ(fx->oneShotCount(), 2);
  EXPECT_EQ(audio::voicesInUse(), 3);
  runSeconds(0.15);
  EXPECT_EQ(fx->oneShotCount(), 1);  // the tenth ended; the half second plays on
  runSeconds(0.4);
  EXPECT_EQ(fx->oneShotCount(), 0);  // and nothing of the second-long one is left
  EXPECT_TRUE(music->isPlaying());

  // Clips may take one-shot voices; when only clips hold voices a one-shot is dropped and a
  // clip runs on its clock without a voice until one frees.
  fx->playOneShot(AssetRef{"one_second"});
  AudioSource* a = source("A", "one_second", true);
  AudioSource* b = source("B", "one_second", true);
  a->play();  // the free voice
  EXPECT_EQ(fx->oneShotCount(), 1);
  b->play();  // the one-shot's
  EXPECT_EQ(fx->oneShotCount(), 0);
  EXPECT_TRUE(a->hasVoice());
  EXPECT_TRUE(b->hasVoice());
  AudioSource* c = source("C", "one_second", true);
  c->play();
  EXPECT_TRUE(c->isPlaying());
  EXPECT_FALSE(c->hasVoice());
  fx->playOneShot(AssetRef{"tenth"});
  EXPECT_EQ(fx->oneShotCount(), 0);

  runSeconds(0.3);
  music->stop();
  world.step(1.0f / 60.0f);
  EXPECT_TRUE(c->hasVoice());
  EXPECT_NEAR(c->time(), 0.32f, 0.03f);  // its clock ran while it waited
}

TEST_F(AudioSourceTest, SwitchedOffSourcesPlayNothing) {
  AudioSource* s = source("Zombie", "one_second", true);
  s->gameObject().setActive(false);
  s->play();
  s->playOneShot(AssetRef{"tenth"});
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(s->oneShotCount(), 0);

  s->gameObject().setActive(true);
  s->play();
  s->playOneShot(AssetRef{"tenth"});
  EXPECT_TRUE(s->isPlaying());
  s->gameObject().setActive(false);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(s->oneShotCount(), 0);
  EXPECT_EQ(audio::voicesInUse(), 0);

  // A destroyed source gives its voices back.
  AudioSource* t = source("Other", "one_second", true);
  t->play();
  world.step(1.0f / 60.0f);
  world.destroy(&t->gameObject());
  world.step(1.0f / 60.0f);
  EXPECT_EQ(audio::voicesInUse(), 0);
}

TEST_F(AudioSourceTest, UnknownClipPlaysNothingAndIsReportedOnce) {
  engine::LogCapture log;
  AudioSource* s = source("Typo", "no_such_sound");
  s->play();
  s->play();
  s->playOneShot(AssetRef{"no_such_sound"});
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(s->oneShotCount(), 0);
  EXPECT_EQ(log.count(engine::LogLevel::Warning, "no_such_sound"), 1);
}

TEST_F(AudioSourceTest, WorldSoundsFallOffWithDistanceFromTheListener) {
  struct Case {
    float blend, minDistance, maxDistance, distance, gain;
  };
  const Case cases[] = {
      {0.0f, 1.0f, 500.0f, 50.0f, 1.0f},   // 2D: the same everywhere
      {1.0f, 2.0f, 500.0f, 8.0f, 0.25f},   // minDistance / distance
      {1.0f, 2.0f, 500.0f, 1.0f, 1.0f},    // inside minDistance: full
      {1.0f, 1.0f, 10.0f, 40.0f, 0.1f},    // no further fall past maxDistance
      {0.5f, 2.0f, 500.0f, 8.0f, 0.625f},  // half way between 2D and 3D
  };
  camera->setPosition({0, 0, 5});
  camera->setRotation(engine::eulerDegrees({0, 90, 0}));  // turning does not change the distance
  for (const Case& c : cases) {
    SCOPED_TRACE("blend " + std::to_string(c.blend) + " at " + std::to_string(c.distance));
    AudioSource* s = source("Groan", "one_second", true);
    s->spatialBlend = c.blend;
    s->minDistance = c.minDistance;
    s->maxDistance = c.maxDistance;
    s->volume = 0.8f;
    s->gameObject().setPosition({c.distance, 0, 5});
    s->play();
    EXPECT_NEAR(s->effectiveGain(), 0.8f * c.gain, 1e-4f);
    s->stop();
  }
  // The pose is followed every frame: the listener walking up to the source.
  AudioSource* s = source("Near", "one_second", true);
  s->spatialBlend = 1.0f;
  s->minDistance = 1.0f;
  s->gameObject().setPosition({0, 0, 25});
  s->play();
  EXPECT_NEAR(s->effectiveGain(), 0.05f, 1e-4f);
  camera->setPosition({0, 0, 23});
  world.step(1.0f / 60.0f);
  EXPECT_NEAR(s->effectiveGain(), 0.5f, 1e-4f);
}

TEST_F(AudioSourceTest, SceneDataSetsTheFieldsAndPlayOnAwake) {
  const auto doc = nlohmann::json::parse(R"({"object": {"name": "ButtonClick", "behaviours": [
      {"type": "AudioSource", "fields": {"clip": "tenth", "volume": 0.5, "pitch": 1.5}},
      {"type": "AudioSource", "fields": {"clip": "half_second", "loop": true, "playOnAwake": true,
                                         "spatialBlend": 1, "minDistance": 3, "maxDistance": 30}}]}})");
  engine::GameObject* o = engine::instantiate(world, doc, "click.json");
  ASSERT_TRUE(o);
  const auto sources = o->getComponents<AudioSource>();
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_FALSE(sources[0]->isPlaying());  // playOnAwake is off unless the data asks
  EXPECT_EQ(sources[0]->volume, 0.5f);
  EXPECT_EQ(sources[0]->pitch, 1.5f);
  EXPECT_TRUE(sources[1]->isPlaying());
  EXPECT_TRUE(sources[1]->loop);
  EXPECT_EQ(sources[1]->minDistance, 3.0f);
  sources[0]->play();
  world.run(5);  // 0.1 s lasts 6 frames at pitch 1, 4 at pitch 1.5
  EXPECT_FALSE(sources[0]->isPlaying());

  // Out-of-range data is refused by the loader, naming the field.
  const auto bad = nlohmann::json::parse(
      R"({"object": {"name": "Loud", "behaviours": [{"type": "AudioSource", "fields": {"volume": 3}}]}})");
  engine::LogCapture log;
  EXPECT_FALSE(engine::instantiate(world, bad, "loud.json"));
  EXPECT_GE(log.count(engine::LogLevel::Error, "volume"), 1);
}

TEST_F(AudioSourceTest, ListenerVolumeReachesTheDevice) {
  audio::setListenerVolume(0.0f);
  EXPECT_EQ(audio::backendListenerGain(), 0.0f);
  AudioListener::volume = 1.0f;  // set directly: picked up at the end of the frame
  world.step(1.0f / 60.0f);
  EXPECT_EQ(audio::backendListenerGain(), 1.0f);
  // A reopened device is given the volume again.
  AudioListener::volume = 0.0f;
  audio::shutdown();
  EXPECT_EQ(audio::backendListenerGain(), 0.0f);
  audio::setListenerVolume(4.0f);
  EXPECT_EQ(audio::listenerVolume(), 1.0f);
}

}  // namespace
