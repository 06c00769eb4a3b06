// Music arranged from sections: the forms in data/sounds.json play long enough before they
// come round and never repeat a section beyond what they allow; sections join sample for
// sample with the ring of one laid over the next; the music player keeps a section queued
// behind the one playing; bad music data is refused by name and plays nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/audio/arrangement.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/synth.h"
#include "engine/audio/wav.h"
#include "engine/core/log.h"
#include "engine/scene/data_file.h"
#include "engine/scene/world.h"
#include "support/temp_dir.h"

namespace {
using engine::AudioClip;
using engine::AudioClips;
using engine::ClipPtr;
namespace audio = engine::audio;
using nlohmann::json;

double seconds(const std::vector<std::string>& pass) {
  double s = 0;
  for (const std::string& n : pass) {
    const ClipPtr c = AudioClips::instance().find(n);
    s += static_cast<double>(c->bodyFrames()) / c->sampleRate();
  }
  return s;
}

// The longest run of one section back to back.
int longestRun(const std::vector<std::string>& seq) {
  int best = 0, run = 0;
  for (std::size_t i = 0; i < seq.size(); ++i) {
    run = i > 0 && seq[i] == seq[i - 1] ? run + 1 : 1;
    best = std::max(best, run);
  }
  return best;
}

struct GameMusic : ::testing::Test {
  static void SetUpTestSuite() {
    engine::clearDataFileCache();
    AudioClips::instance().clear();
    failures = AudioClips::instance().loadFile("data/sounds.json");
    AudioClips::instance().buildAll();
  }
  static void TearDownTestSuite() { AudioClips::instance().clear(); }
  static inline int failures = 0;
};

TEST_F(GameMusic, EveryPieceRunsAtLeastNinetySecondsBeforeItComesRoundAndKeepsItsRepeatLimit) {
  ASSERT_EQ(failures, 0);
  const std::vector<std::string> pieces = AudioClips::instance().arrangementNames();
  ASSERT_EQ(pieces, (std::vector<std::string>{"music_a", "music_b", "music_menu"}));
  for (const std::string& name : pieces) {
    SCOPED_TRACE(name);
    const audio::Arrangement& a = *AudioClips::instance().arrangement(name);
    std::set<std::vector<std::string>> distinct;
    for (std::uint64_t seed = 1; seed <= 60; ++seed) {
      // Four passes played on from one another, as a long survival run hears them.
      std::vector<std::string> heard;
      for (int pass = 0; pass < 4; ++pass) {
        const auto p = audio::arrangePass(a, seed, pass, heard.empty() ? "" : heard.back());
        EXPECT_GE(seconds(p), 90.0) << "seed " << seed << " pass " << pass;
        heard.insert(heard.end(), p.begin(), p.end());
        if (pass == 0) distinct.insert(p);
      }
      EXPECT_LE(longestRun(heard), a.maxRepeat) << "seed " << seed;
      // Later passes leave the intro out.
      EXPECT_EQ(std::count(heard.begin(), heard.end(), a.form[0].pick[0]), a.loopFrom == 0 ? 4 : 1);
    }
    EXPECT_GE(distinct.size(), 10u) << "seeds should give different arrangements";
  }
  // The play music is percussive and the menu's calm: the menu's sections are quieter.
  auto rms = [](const char* n) {
    const auto& s = AudioClips::instance().find(n)->samples();
    double sum = 0;
    for (std::int16_t v : s) sum += static_cast<double>(v) * v;
    return std::sqrt(sum / static_cast<double>(s.size()));
  };
  EXPECT_LT(rms("music_menu_a"), 0.8 * rms("music_play_verse"));
}

TEST_F(GameMusic, SectionsHaveTheirBarsAndAMatchingLevelAndJoinWithoutAClick) {
  for (const std::string& piece : AudioClips::instance().arrangementNames()) {
    SCOPED_TRACE(piece);
    const audio::Arrangement& a = *AudioClips::instance().arrangement(piece);
    for (const std::string& n : a.sectionNames()) {
      SCOPED_TRACE(n);
      const ClipPtr c = AudioClips::instance().find(n);
      EXPECT_GT(c->bodyFrames(), static_cast<std::size_t>(c->sampleRate()) * 4);
      EXPECT_LE(c->frameCount(), c->bodyFrames() + static_cast<std::size_t>(c->sampleRate()) * 2);
      int peak = 0;
      for (std::int16_t v : c->samples()) peak = std::max(peak, std::abs(static_cast<int>(v)));
      EXPECT_LT(peak, 32000);
      EXPECT_GT(peak, 6000);
    }
    const auto pass = audio::arrangePass(a, 7, 0);
    std::vector<ClipPtr> sections;
    std::size_t total = 0;
    for (const std::string& n : pass) {
      sections.push_back(AudioClips::instance().find(n));
      total += sections.back()->bodyFrames();
    }
    const ClipPtr whole = audio::renderPass(piece, sections);
    ASSERT_EQ(whole->frameCount(), total) << "no gap and no overlap in time";
    const auto& s = whole->samples();
    std::vector<int> steps;
    for (std::size_t i = 1; i < s.size(); ++i) steps.push_back(std::abs(s[i] - s[i - 1]));
    std::vector<int> sorted = steps;
    std::sort(sorted.begin(), sorted.end());
    const int usual = sorted[sorted.size() * 999 / 1000];
    std::size_t at = 0;
    for (std::size_t i = 0; i + 1 < sections.size(); ++i) {
      at += sections[i]->bodyFrames();
      SCOPED_TRACE("join after " + pass[i]);
      // The step across a join is one the music takes anyway, as are the steps around it.
      for (std::size_t k = at - 2; k <= at + 1; ++k) EXPECT_LE(steps[k - 1], usual);
    }
  }
}

TEST_F(GameMusic, ExportWritesEachPieceWholeAndItsLength) {
  testing_support::TempDir dir;
  const auto written = audio::exportMusic(dir.path());
  ASSERT_EQ(written.size(), 3u);
  for (const auto& m : written) {
    SCOPED_TRACE(m.name);
    EXPECT_GE(m.seconds, 90.0);
    std::string error;
    const auto wav = audio::readWav(dir / (m.name + ".wav"), &error);
    ASSERT_TRUE(wav) << error;
    EXPECT_NEAR(static_cast<double>(wav->frames()) / wav->sampleRate, m.seconds, 1e-3);
    EXPECT_NEAR(seconds(m.sections), m.seconds, 1e-3);
  }
}

}  // namespace

// ---- joins, the player and bad data, on small clips of our own ----

namespace {

// A section: bars of a steady tone with level `level`, then a ring of `ring` frames.
ClipPtr section(const std::string& name, std::size_t bars, std::size_t ring, float level) {
  std::vector<float> s(bars + ring);
  for (std::size_t i = 0; i < s.size(); ++i)
    s[i] = level * std::sin(2.0f * std::numbers::pi_v<float> * 220.0f * static_cast<float>(i) / 22050.0f) *
           (i < bars ? 1.0f : 1.0f - static_cast<float>(i - bars) / static_cast<float>(ring));
  return AudioClip::fromFloat(name, 22050, s, bars);
}

struct SmallMusic : ::testing::Test {
  void SetUp() override {
    AudioClips& clips = AudioClips::instance();
    clips.clear();
    clips.skipDefaultFile();
    audio::configure({});
  }
  void TearDown() override { AudioClips::instance().clear(); }
  static int load(const json& music) {
    json doc = {{"sounds", json::object()}, {"music", music}};
    for (const char* n : {"s_a", "s_b", "s_c"})
      doc["sounds"][n] = {
          {"rate", 22050},
          {"sequence",
           {{"tempo", 240},
            {"bars", 1},
            {"section", true},
            {"gain", 0.5},
            {"tracks", {{{"instrument", "i"}, {"notes", "A3 - - - - - - - - - - - - - - -"}}}},
            {"instruments",
             {{"i", {{"layers", {{{"wave", "sine"}, {"env", {{"sustain", 0.8}, {"release", 0.3}}}}}}}}}}}}};
    return AudioClips::instance().loadRecipes(doc, "data/test_sounds.json");
  }
};

TEST_F(SmallMusic, AJoinIsTheNextBarsWithThePreviousRingOverTheirStart) {
  const ClipPtr a = section("a", 2000, 300, 0.4f), b = section("b", 1500, 200, 0.3f);
  const ClipPtr joined = audio::joinSections(a.get(), *b);
  ASSERT_EQ(joined->frameCount(), 1500u);
  for (std::size_t i : {0u, 1u, 150u, 299u, 300u, 1499u}) {
    SCOPED_TRACE(i);
    const int ring = i < 300 ? a->samples()[2000 + i] : 0;
    EXPECT_EQ(joined->samples()[i], b->samples()[i] + ring);
  }
  // The ring of a longer section than the next bars is cut at them; alone, a section is its bars.
  EXPECT_EQ(audio::joinSections(a.get(), *section("short", 100, 0, 0.2f))->frameCount(), 100u);
  EXPECT_EQ(audio::joinSections(nullptr, *a)->samples(),
            std::vector<std::int16_t>(a->samples().begin(), a->samples().begin() + 2000));
}

TEST_F(SmallMusic, ASectionRecipeKeepsItsBarsItsRingAndItsGain) {
  ASSERT_EQ(load({{"m", {{"form", {{{"pick", {"s_a", "s_b"}}, {"times", 3}}}}}}}), 0);
  const ClipPtr c = AudioClips::instance().find("s_a");
  // One bar at 240 bpm is one second; the release rings on after it.
  EXPECT_EQ(c->bodyFrames(), 22050u);
  EXPECT_GT(c->frameCount(), 22050u + 22050u / 10);
  int peak = 0;
  for (std::int16_t v : c->samples()) peak = std::max(peak, std::abs(static_cast<int>(v)));
  EXPECT_NEAR(peak, 0.5 * 32767, 0.05 * 32767) << "a section is at its gain, not normalised";
}

TEST_F(SmallMusic, TheMusicPlayerKeepsOneSectionQueuedAndFollowsItsArrangement) {
  AudioClips& clips = AudioClips::instance();
  ASSERT_EQ(load({{"m",
                   {{"form", {{{"pick", {"s_c"}}}, {{"pick", {"s_a", "s_b"}}, {"times", {2, 3}}}}},
                    {"loopFrom", 1},
                    {"maxRepeat", 1}}}}),
            0);
  clips.buildAll();
  engine::World world(1);
  auto* src = world.createObject("Music")->addComponent<engine::AudioSource>();
  // Under ctest this is OpenAL's null output: its buffer queue must take every section.
  engine::LogCapture log;
  audio::MusicPlayer player;
  player.start(*src, std::make_shared<audio::Arrangement>(*clips.arrangement("m")), 42);
  ASSERT_TRUE(src->isPlaying());
  // Twelve seconds of one-second sections, one frame at a time.
  for (int f = 0; f < 720; ++f) {
    world.step(1.0f / 60);
    player.update();
    ASSERT_TRUE(src->isPlaying()) << "frame " << f;
    ASSERT_EQ(src->queuedCount(), 1) << "frame " << f;
  }
  const std::vector<std::string>& played = player.played();
  ASSERT_GE(played.size(), 12u);
  EXPECT_EQ(played[0], "s_c");
  EXPECT_EQ(std::count(played.begin(), played.end(), "s_c"), 1);
  EXPECT_EQ(longestRun(played), 1);
  // What was handed over is what the arrangement says, pass after pass.
  std::vector<std::string> expected;
  for (int pass = 0; expected.size() < played.size(); ++pass) {
    const auto p = audio::arrangePass(*clips.arrangement("m"), 42, pass, expected.empty() ? "" : expected.back());
    expected.insert(expected.end(), p.begin(), p.end());
  }
  expected.resize(played.size());
  EXPECT_EQ(played, expected);
  // 12 s in, the source is at the very start (or end) of a section: the clock ran on across
  // every join with nothing lost or gained.
  EXPECT_LT(std::min(src->time(), 1.0f - src->time()), 0.02f);

  player.stop();
  EXPECT_FALSE(src->isPlaying());
  EXPECT_EQ(src->queuedCount(), 0);
  EXPECT_EQ(log.count(engine::LogLevel::Warning), 0) << log.records().back().message;
}

TEST_F(SmallMusic, MalformedMusicIsRefusedByNameAndPlaysNothing) {
  struct Case {
    const char* what;
    json music;
    const char* pointer;
  };
  const Case cases[] = {
      {"no form", {{"m", {{"loopFrom", 0}}}}, "/music/m/form"},
      {"not an object", {{"m", 3}}, "/music/m"},
      {"empty pick", {{"m", {{"form", {{{"pick", json::array()}}}}}}}, "/music/m/form/0/pick"},
      {"too many times", {{"m", {{"form", {{{"pick", {"s_a", "s_b"}}, {"times", 40}}}}}}}, "/music/m/form/0/times"},
      {"a lone section played twice in a row",
       {{"m", {{"form", {{{"pick", {"s_a"}}, {"times", 2}}, {{"pick", {"s_b", "s_c"}}}}}}}},
       "/music/m/form/0/times"},
      {"a lone section after a slot that may end on it",
       {{"m", {{"form", {{{"pick", {"s_a", "s_b"}}}, {{"pick", {"s_a"}}}}}}}},
       "/music/m/form/1/pick"},
      {"loopFrom past the form",
       {{"m", {{"form", {{{"pick", {"s_a", "s_b"}}}}}, {"loopFrom", 3}}}},
       "/music/m/loopFrom"},
      {"unknown field", {{"m", {{"form", {{{"pick", {"s_a", "s_b"}}}}}, {"tempo", 3}}}}, "/music/m/tempo"},
      {"a section that is no sound", {{"m", {{"form", {{{"pick", {"s_a", "nope"}}}}}}}}, "/music/m"},
      {"a piece named as a sound", {{"s_a", {{"form", {{{"pick", {"s_b", "s_c"}}}}}}}}, "/music/s_a"},
      {"music not an object", json::array({1}), "/music"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AudioClips::instance().clear();
    AudioClips::instance().skipDefaultFile();
    engine::LogCapture log;
    EXPECT_EQ(load(c.music), 1);
    ASSERT_EQ(log.count(engine::LogLevel::Error), 1);
    const std::string line = log.records().back().message;
    EXPECT_NE(line.find(std::string("data/test_sounds.json: ") + c.pointer), std::string::npos) << line;
    EXPECT_EQ(AudioClips::instance().arrangement("m"), nullptr);
    // The sounds themselves still load.
    EXPECT_TRUE(AudioClips::instance().find("s_a"));
  }
  // A section recipe with a normalising peak or a loop, and a gain outside a section, are refused.
  const std::pair<const char*, const char*> recipes[] = {
      {"peak", R"({"peak": 0.8, "sequence": {"section": true, "tracks": [{"instrument": "kick", "steps": "x"}]}})"},
      {"sequence/loop",
       R"({"sequence": {"section": true, "loop": false, "tracks": [{"instrument": "kick", "steps": "x"}]}})"},
      {"sequence/gain", R"({"sequence": {"gain": 2, "tracks": [{"instrument": "kick", "steps": "x"}]}})"},
  };
  std::vector<std::string> errors;
  const audio::InstrumentLibrary kit =
      audio::parseInstruments({{"kick", {{"layers", {{{"wave", "sine"}}}}}}}, "f.json", "/instruments", errors);
  ASSERT_TRUE(errors.empty());
  for (const auto& [field, recipe] : recipes) {
    SCOPED_TRACE(field);
    try {
      audio::parseRecipe(json::parse(recipe), "f.json", "/sounds/x", kit);
      ADD_FAILURE() << "accepted";
    } catch (const engine::DataError& e) {
      EXPECT_NE(std::string(e.what()).find(std::string("f.json: /sounds/x/") + field + ":"), std::string::npos)
          << e.what();
    }
  }
}

}  // namespace
