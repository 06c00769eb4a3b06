// The game's own sounds (assets/data/sounds.json): every name the game plays is there, builds
// without an error and sounds like what it is meant to be, as far as levels can tell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "engine/audio/audio_clip.h"
#include "engine/audio/wav.h"
#include "engine/core/log.h"
#include "engine/scene/data_file.h"
#include "support/temp_dir.h"

namespace {
using engine::AudioClips;
using engine::ClipPtr;

struct Expected {
  const char* name;
  float minSeconds, maxSeconds;
};
// Every sound the game names, with the length it may have.
constexpr Expected kSounds[] = {
    {"music_play_intro", 8, 10.01f},
    {"music_play_verse", 8, 10.01f},
    {"music_play_verse_lead", 8, 10.01f},
    {"music_play_chorus", 8, 10.01f},
    {"music_play_chorus_drive", 8, 10.01f},
    {"music_play_break", 8, 10.01f},
    {"music_play_turn", 8, 10.01f},
    {"music_menu_intro", 11, 13.5f},
    {"music_menu_a", 11, 13.5f},
    {"music_menu_b", 11, 13.5f},
    {"music_menu_c", 11, 13.5f},
    {"ambience_farmyard", 8, 16},
    {"ambience_town_street", 8, 16},
    {"ambience_petrol_station", 8, 16},
    {"ambience_bonus_road", 8, 16},
    {"jingle_stage_complete", 1.5f, 8},
    {"jingle_mission_failed", 1.5f, 8},
    {"wave_warning", 2, 8},
    {"zombie_groan_1", 0.6f, 3},
    {"zombie_groan_2", 0.6f, 3},
    {"zombie_attack", 0.3f, 2},
    {"zombie_death", 0.6f, 3},
    {"hit_flesh", 0.05f, 0.8f},
    {"hit_head", 0.05f, 0.8f},
    {"hit_surface_concrete", 0.05f, 0.8f},
    {"hit_surface_metal", 0.1f, 1.2f},
    {"hit_surface_wood", 0.05f, 0.8f},
    {"shot_pistol", 0.15f, 2},
    {"shot_smg", 0.1f, 1.5f},
    {"shot_rifle", 0.2f, 2.5f},
    {"shot_shotgun", 0.3f, 3},
    {"shot_sniper", 0.5f, 4},
    {"shot_minigun", 0.03f, 0.5f},
    {"shot_revolver", 0.2f, 2.5f},
    {"shot_grenade_launcher", 0.2f, 2},
    {"rocket_launch", 0.5f, 3},
    {"reload_mag_out", 0.1f, 1},
    {"reload_mag_in", 0.1f, 1},
    {"reload_shell", 0.1f, 1},
    {"weapon_ready", 0.15f, 1},
    {"weapon_empty_click", 0.005f, 0.1f},
    {"melee_swing", 0.1f, 0.6f},
    {"pump_action", 0.25f, 1.2f},
    {"bolt_action", 0.4f, 1.5f},
    {"reload_round", 0.05f, 0.8f},
    {"cylinder_open", 0.15f, 1},
    {"cylinder_close", 0.15f, 1},
    {"belt_load", 0.4f, 1.8f},
    {"minigun_spin", 0.5f, 2},
    {"shield_guard", 0.2f, 1.5f},
    {"chainsaw_idle", 0.5f, 2},
    {"chainsaw_cut", 0.5f, 2},
    {"bat_swing", 0.15f, 0.8f},
    {"knife_swing", 0.06f, 0.5f},
    {"bow_draw", 0.3f, 1.5f},
    {"bow_release", 0.1f, 0.8f},
    {"crossbow_shot", 0.15f, 1},
    {"crossbow_reload", 0.4f, 1.8f},
    {"flame_loop", 0.5f, 3},
    {"pulse_shot", 0.15f, 1.5f},
    {"pulse_charge", 0.4f, 2},
    {"fire_burn", 0.5f, 4},
    {"barrel_break_open", 0.15f, 1.2f},
    {"step_walk", 0.03f, 0.4f},
    {"step_run", 0.03f, 0.4f},
    {"step_crouch", 0.03f, 0.4f},
    {"step_ladder", 0.05f, 0.8f},
    {"jump", 0.05f, 0.5f},
    {"land", 0.08f, 0.8f},
    {"hurt_1", 0.2f, 1.5f},
    {"hurt_2", 0.2f, 1.5f},
    {"explosion_big", 1.5f, 5},
    {"explosion_small", 0.8f, 3},
    {"grenade_throw", 0.15f, 1},
    {"weapon_switch", 0.08f, 0.8f},
    {"pickup", 0.1f, 1},
    {"button_click", 0.005f, 0.1f},
    {"rank_up", 0.5f, 3},
    {"popup_open", 0.08f, 0.6f},
    {"popup_click", 0.005f, 0.1f},
    {"coins", 0.2f, 1.5f},
    {"chest_open", 0.4f, 2.5f},
};

std::vector<float> floats(const engine::AudioClip& c) {
  std::vector<float> out(c.samples().size());
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<float>(c.samples()[i]) / 32768.0f;
  return out;
}

double level(const std::vector<float>& s, int rate, double hz, std::size_t count) {
  count = std::min(count, s.size());
  const double w = 2.0 * std::numbers::pi * hz / rate, k = 2.0 * std::cos(w);
  double q1 = 0, q2 = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const double q0 = k * q1 - q2 + s[i];
    q2 = q1;
    q1 = q0;
  }
  const double re = q1 - q2 * std::cos(w), im = q2 * std::sin(w);
  return 2.0 * std::sqrt(re * re + im * im) / static_cast<double>(count);
}

struct GameSounds : ::testing::Test {
  static void SetUpTestSuite() {
    engine::clearDataFileCache();
    AudioClips::instance().clear();
    engine::LogCapture log;
    failures = AudioClips::instance().loadFile("data/sounds.json");
    AudioClips::instance().buildAll();
    errors = log.count(engine::LogLevel::Warning);
  }
  static void TearDownTestSuite() { AudioClips::instance().clear(); }
  static inline int failures = 0, errors = 0;
};

TEST_F(GameSounds, EverySoundLoadsAndHasASaneLevelAndLength) {
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(errors, 0);
  for (const Expected& e : kSounds) {
    SCOPED_TRACE(e.name);
    ASSERT_TRUE(AudioClips::instance().contains(e.name));
    const ClipPtr clip = AudioClips::instance().find(e.name);
    ASSERT_TRUE(clip);
    EXPECT_GE(clip->length(), e.minSeconds);
    EXPECT_LE(clip->length(), e.maxSeconds);
    const auto& s = clip->samples();
    int peak = 0, run = 0, longestRun = 0;
    double sum = 0;
    for (std::int16_t v : s) {
      const int a = std::abs(static_cast<int>(v));
      peak = std::max(peak, a);
      run = a >= 32700 ? run + 1 : 0;  // flat tops: samples stuck at full scale
      longestRun = std::max(longestRun, run);
      sum += static_cast<double>(v) * v;
    }
    EXPECT_LT(peak, 32500);
    EXPECT_GT(peak, 3000);
    EXPECT_LT(longestRun, 2);
    EXPECT_GT(std::sqrt(sum / static_cast<double>(s.size())), 150.0);  // not silent (-47 dBFS)
  }
}

TEST_F(GameSounds, SoundsHaveTheirCharacter) {
  // A shot opens with its loudest moment: a sharp transient, then a tail.
  for (const char* name :
       {"shot_pistol", "shot_smg", "shot_rifle", "shot_shotgun", "shot_sniper", "shot_minigun", "shot_revolver"}) {
    SCOPED_TRACE(name);
    const auto s = floats(*AudioClips::instance().find(name));
    const int rate = AudioClips::instance().find(name)->sampleRate();
    float early = 0, all = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
      all = std::max(all, std::abs(s[i]));
      if (i < static_cast<std::size_t>(rate / 50)) early = std::max(early, std::abs(s[i]));
    }
    EXPECT_GE(early, 0.7f * all);
  }
  // An explosion is a low boom: far more energy at 60 Hz than at 4 kHz in its first half second.
  for (const char* name : {"explosion_big", "explosion_small"}) {
    SCOPED_TRACE(name);
    const ClipPtr c = AudioClips::instance().find(name);
    const auto s = floats(*c);
    const auto n = static_cast<std::size_t>(c->sampleRate() / 2);
    EXPECT_GT(level(s, c->sampleRate(), 60, n), 4 * level(s, c->sampleRate(), 4000, n));
  }
}

TEST_F(GameSounds, LoopsComeRoundWithoutAClick) {
  for (const char* name :
       {"wave_warning", "minigun_spin", "chainsaw_idle", "chainsaw_cut", "flame_loop", "fire_burn"}) {
    SCOPED_TRACE(name);
    const auto& s = AudioClips::instance().find(name)->samples();
    std::vector<int> steps;
    for (std::size_t i = 1; i < s.size(); ++i) steps.push_back(std::abs(s[i] - s[i - 1]));
    std::sort(steps.begin(), steps.end());
    const int seam = std::abs(s.front() - s.back());
    EXPECT_LE(seam, steps[steps.size() * 99 / 100]);
  }
  // The ambiences are beds of noise, whose slopes are steep here and there anyway: their
  // seam must be a step the bed takes (within its steepest thousandth) and no steeper than
  // the steps beside it, which a click would tower over.
  for (const char* name :
       {"ambience_farmyard", "ambience_town_street", "ambience_petrol_station", "ambience_bonus_road"}) {
    SCOPED_TRACE(name);
    const auto& s = AudioClips::instance().find(name)->samples();
    std::vector<int> steps;
    for (std::size_t i = 1; i < s.size(); ++i) steps.push_back(std::abs(s[i] - s[i - 1]));
    int beside = 0;
    for (std::size_t k = 0; k < 3; ++k) beside = std::max({beside, steps[k], steps[steps.size() - 1 - k]});
    std::sort(steps.begin(), steps.end());
    const int seam = std::abs(s.front() - s.back());
    EXPECT_LE(seam, steps[steps.size() * 999 / 1000]);
    EXPECT_LE(seam, 2 * beside);
  }
}

TEST_F(GameSounds, ExportWritesEveryClipAsAWavFile) {
  testing_support::TempDir dir;
  const int written = engine::audio::exportAllClips(dir / "sounds");
  EXPECT_EQ(written, static_cast<int>(AudioClips::instance().names().size()));
  for (const char* name : {"shot_pistol", "music_play_break", "ambience_farmyard", "button_click"}) {
    SCOPED_TRACE(name);
    std::string error;
    const auto wav = engine::audio::readWav(dir / "sounds" / (std::string(name) + ".wav"), &error);
    ASSERT_TRUE(wav) << error;
    const ClipPtr clip = AudioClips::instance().find(name);
    EXPECT_EQ(wav->channels, 1);
    EXPECT_EQ(wav->sampleRate, clip->sampleRate());
    EXPECT_EQ(wav->samples, floats(*clip));
  }
}

}  // namespace

// Built beside start-up: lookups made while the workers run (in another order than theirs)
// wait for just their clip, and every clip comes out sample for sample as a build in one go
// makes it.
TEST(GameSoundsBuiltBeside, LookupsDuringTheBuildGiveTheSameClips) {
  AudioClips& clips = AudioClips::instance();
  clips.clear();
  ASSERT_EQ(clips.loadFile("data/sounds.json"), 0);
  clips.buildAll();
  std::map<std::string, std::vector<std::int16_t>> whole;
  for (const std::string& name : clips.names()) whole[name] = clips.find(name)->samples();

  clips.clear();
  ASSERT_EQ(clips.loadFile("data/sounds.json"), 0);
  clips.startBuildAll();
  std::vector<std::string> names = clips.names();
  std::reverse(names.begin(), names.end());  // the workers take the dearest first
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const ClipPtr clip = clips.find(name);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->samples(), whole[name]);
  }
  EXPECT_GT(clips.waitForBuild(), 0.0);
  EXPECT_EQ(clips.names().size(), whole.size());
  clips.clear();
}

// Held back (a windowed run builds after its first frame): the music's lookup finds nothing
// until the build, and does not render the section itself; a plain lookup still renders its
// clip, and the build, once started, makes the rest as before.
TEST(GameSoundsBuiltBeside, AHeldBuildLeavesTheMusicWaiting) {
  AudioClips& clips = AudioClips::instance();
  clips.clear();
  ASSERT_EQ(clips.loadFile("data/sounds.json"), 0);
  clips.holdBuild();
  EXPECT_FALSE(clips.findIfReady("music_play_break"));
  EXPECT_FALSE(clips.findIfReady("music_play_break"));  // asking did not render it
  EXPECT_TRUE(clips.find("button_click"));
  EXPECT_TRUE(clips.findIfReady("button_click"));
  clips.startBuildAll();
  EXPECT_GT(clips.waitForBuild(), 0.0);
  EXPECT_TRUE(clips.findIfReady("music_play_break"));
  clips.clear();
}
