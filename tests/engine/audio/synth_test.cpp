/*
 * Renders small JSON sound recipes and checks the samples by measurement: the strength of one
 * frequency, the peak, or the RMS over a window. Recipe text passes through parseRecipe and render
 * in one helper, while the tests on bad input call the parser directly or go through the shared
 * clip store and count logged errors. The clip store, asset root and data file cache are
 * process-wide, so the tests that touch them clean up before they finish. Sample offsets are times
 * multiplied by the recipe's rate, which is 44100 where a recipe gives none.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <span>

#include <nlohmann/json.hpp>

#include "engine/audio/audio_clip.h"
#include "engine/audio/synth.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/scene/data_file.h"
#include "support/temp_dir.h"

namespace {
namespace audio = engine::audio;
using nlohmann::json;

// A rejected recipe throws DataError out of parseRecipe, so the calling test fails instead of
// measuring empty output.
audio::Rendered renderText(const std::string& text, const audio::InstrumentLibrary& shared = {}) {
  return audio::render(*audio::parseRecipe(json::parse(text), "test.json", "/sounds/x", shared));
}

// Amplitude of the hz component over [from, from + count), by the Goertzel recurrence.
double level(std::span<const float> s, int rate, double hz, std::size_t from, std::size_t count) {
  // The inner min keeps the unsigned subtraction from wrapping when from lies past the end: with
  // 100 samples and from 150 it leaves 100 - 100 = 0, and the result is 0. A window that only
  // overhangs the end is shortened, and the scaling below uses the shortened count.
  count = std::min(count, s.size() - std::min(from, s.size()));
  if (count == 0) return 0.0;
  const double w = 2.0 * std::numbers::pi * hz / rate;
  const double k = 2.0 * std::cos(w);
  double q1 = 0.0, q2 = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    // q1 and q2 hold the last two outputs of a resonator tuned to hz, so one pass measures one
    // frequency without a full transform.
    const double q0 = k * q1 - q2 + s[from + i];
    q2 = q1;
    q1 = q0;
  }
  // The final two states give the real and imaginary parts of the sum at hz. Scaling by 2 / count
  // turns the magnitude into an amplitude: a steady sine of amplitude 0.5 reads about 0.5 when the
  // window holds many cycles.
  const double re = q1 - q2 * std::cos(w), im = q2 * std::sin(w);
  return 2.0 * std::sqrt(re * re + im * im) / static_cast<double>(count);
}

double peak(std::span<const float> s) {
  double p = 0.0;
  for (float v : s) p = std::max(p, static_cast<double>(std::abs(v)));
  return p;
}

// n counts the samples really read, so a window that overhangs the end is averaged over what
// exists, and one wholly past the end gives 0 instead of a division by zero.
double rmsOf(std::span<const float> s, std::size_t from, std::size_t count) {
  double sum = 0.0;
  std::size_t n = 0;
  for (std::size_t i = from; i < std::min(s.size(), from + count); ++i, ++n) sum += s[i] * s[i];
  return n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
}

// The recipes combine noise, dust, random vibrato, humanized timing and effects that carry state.
// Each is parsed and rendered twice from scratch, so state leaking from one render into the next
// would show up as a difference.
TEST(Synth, SameRecipeGivesTheSameSamples) {
  const char* recipes[] = {
      R"({"layers": [{"wave": "noise", "noise": "pink", "env": {"decay": 0.3}, "fx": [{"type": "bandpass", "cutoff": 900, "to": 3000}]},
                     {"wave": "saw", "freq": 90, "vibrato": {"rate": 7, "depth": 1, "shape": "random"},
                      "sweep": {"to": 60, "time": 0.4}, "env": {"attack": 0.05, "decay": 0.4}},
                     {"wave": "dust", "density": 200, "env": {"decay": 0.3}}],
          "fx": [{"type": "distortion", "drive": 4}, {"type": "delay", "time": 0.1, "feedback": 0.4},
                 {"type": "reverb", "room": 0.6}]})",
      R"({"sequence": {"tempo": 130, "bars": 1, "instruments": {"p": {"layers": [{"wave": "square", "duty": 0.3}]},
                       "hit": {"layers": [{"wave": "noise", "env": {"decay": 0.05}}]}},
          "tracks": [{"instrument": "p", "chords": "Am - F E7", "tokenSteps": 4, "arp": "updown", "humanize": 0.5},
                     {"instrument": "hit", "steps": "x.o.X..x", "humanize": 0.3}], "fx": [{"type": "reverb"}]}})",
      R"({"loop": true, "length": 1.0, "layers": [{"wave": "saw", "freq": 500, "vibrato": {"rate": 0.7, "depth": 5},
                                                    "env": {"sustain": 1}}], "fx": [{"type": "reverb"}]})",
  };
  for (const char* r : recipes) {
    SCOPED_TRACE(r);
    const audio::Rendered a = renderText(r), b = renderText(r);
    // Two empty or silent renders would also compare equal; the size and peak checks rule that
    // out.
    ASSERT_GT(a.samples.size(), 1000u);
    EXPECT_EQ(a.samples, b.samples);
    EXPECT_GT(peak(a.samples), 0.5);
  }
  // The seed is what picks the noise.
  const auto n1 = renderText(R"({"layers": [{"wave": "noise", "seed": 1}]})");
  const auto n2 = renderText(R"({"layers": [{"wave": "noise", "seed": 2}]})");
  EXPECT_NE(n1.samples, n2.samples);
}

TEST(Synth, ToneHasItsPitchEnvelopeAndPeak) {
  // At 22050 Hz the attack ends at sample 2205, the decay at 4410, the hold at 11025 and the
  // release near 15435. The measuring windows below are placed by these edges.
  const auto t = renderText(R"({"rate": 22050, "peak": 0.5, "layers": [{"wave": "sine", "freq": 440,
      "env": {"attack": 0.1, "decay": 0.1, "sustain": 0.5, "hold": 0.3, "release": 0.2}}]})");
  EXPECT_EQ(t.sampleRate, 22050);
  EXPECT_NEAR(static_cast<double>(t.samples.size()) / 22050.0, 0.7, 0.01);  // attack + decay + hold + release
  EXPECT_NEAR(peak(t.samples), 0.5, 1e-4);
  const std::size_t w = 2205;  // 0.1 s windows
  // 494 Hz is about a whole tone above 440, so a pitch that is off by that much fails. The window
  // starts at 4410, where the hold begins and the level is steady.
  EXPECT_GT(level(t.samples, 22050, 440, 4410, w), 10 * level(t.samples, 22050, 494, 4410, w));
  // Rises through the attack, settles at half the peak level while held, dies in the release.
  EXPECT_LT(rmsOf(t.samples, 0, 220), 0.25 * rmsOf(t.samples, 2000, 220));
  // Samples 2155 to 2254 straddle the top of the attack, and 5000 to 7204 lie inside the hold, so
  // the ratio is the sustain level of 0.5. The tolerance allows for the slopes on both sides of
  // the top.
  EXPECT_NEAR(rmsOf(t.samples, 5000, 2205) / rmsOf(t.samples, 2155, 100), 0.5, 0.06);
  EXPECT_LT(rmsOf(t.samples, t.samples.size() - 200, 200), 0.05 * rmsOf(t.samples, 5000, 2205));

  // A sweep goes where it is told.
  const auto s =
      renderText(R"({"rate": 22050, "layers": [{"wave": "sine", "freq": 200, "sweep": {"to": 800, "time": 0.5},
      "env": {"attack": 0, "decay": 0, "sustain": 1, "hold": 1}}]})");
  // The first 441 samples are 20 ms, in which the pitch has already begun to move, hence the
  // modest factor of 4. Sample 15000 is at 0.68 s, after the 0.5 s sweep has finished, so the
  // second check can ask for 20.
  EXPECT_GT(level(s.samples, 22050, 200, 0, 441), 4 * level(s.samples, 22050, 800, 0, 441));
  EXPECT_GT(level(s.samples, 22050, 800, 15000, 2205), 20 * level(s.samples, 22050, 200, 15000, 2205));
}

TEST(Synth, FiltersShapeTheSpectrum) {
  // pass and stop are frequencies in Hz, one that the filter should let through and one that it
  // should cut. The bandpass is listed twice so that both sides of its band are checked.
  struct Case {
    const char* fx;
    double pass, stop;
  };
  const Case cases[] = {
      {R"({"type": "lowpass", "cutoff": 500})", 200, 8000},
      {R"({"type": "lowpass", "cutoff": 500, "q": 0.9})", 200, 4000},
      {R"({"type": "highpass", "cutoff": 3000})", 9000, 150},
      {R"({"type": "bandpass", "cutoff": 1000, "q": 4})", 1000, 4000},
      {R"({"type": "bandpass", "cutoff": 1000, "q": 4})", 1000, 250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fx);
    const auto r = renderText(std::string(R"({"peak": 0.9, "layers": [{"wave": "noise", "env": {"attack": 0, "decay": 0,
        "sustain": 1, "hold": 1}, "fx": [)") +
                              c.fx + "]}]}");
    // Noise: average the levels over many short windows.
    double pass = 0, stop = 0;
    // The level of noise in a single window is random, so 41 windows are summed before comparing.
    // Starting at 2000 leaves out the first 45 ms.
    for (std::size_t at = 2000; at + 1024 < 44100; at += 1024) {
      pass += level(r.samples, 44100, c.pass, at, 1024);
      stop += level(r.samples, 44100, c.stop, at, 1024);
    }
    EXPECT_GT(pass, 5 * stop);
  }
}

TEST(Synth, SequencesPlayOnTheBeatAndLoopExactly) {
  // The four-step pattern covers a single beat and is repeated to fill the bar, which is why a
  // click is expected on all four beats.
  const auto r = renderText(R"({"rate": 22050, "sequence": {"tempo": 120, "bars": 1,
      "instruments": {"click": {"layers": [{"wave": "noise", "env": {"attack": 0, "decay": 0.01}}]}},
      "tracks": [{"instrument": "click", "steps": "x..."}]}})");
  ASSERT_EQ(r.samples.size(), 44100u);  // one bar of four beats at 120 bpm is exactly 2 s
  // The recipe does not ask for a loop: a sequence loops unless it says "loop": false, as the next
  // test does.
  EXPECT_TRUE(r.loop);
  for (int beat = 0; beat < 4; ++beat) {
    // A beat lasts 0.5 s, or 11025 samples. The loud window covers the first 9 ms of the click;
    // the quiet one runs from 2000 to 10000 samples after the beat, so it ends before the next
    // click.
    const auto at = static_cast<std::size_t>(beat * 11025);
    EXPECT_GT(rmsOf(r.samples, at, 200), 0.05) << "beat " << beat;
    EXPECT_LT(rmsOf(r.samples, at + 2000, 8000), 0.005) << "after beat " << beat;
  }
}

TEST(Synth, NotesAndChordsPlayTheirPitches) {
  // At tempo 60 with one step per beat, each token lasts one second, or 22050 samples. The head
  // leaves the tracks array open for each case to complete.
  const std::string head = R"({"rate": 22050, "sequence": {"tempo": 60, "bars": 1, "stepsPerBeat": 1, "loop": false,
      "instruments": {"s": {"layers": [{"wave": "sine", "env": {"attack": 0.01, "decay": 0, "sustain": 1}}]}},
      "tracks": [)";
  // Am at octave 3 and the stack A3+C4+E4 should sound the same three pitches, so both are
  // measured against one list.
  const auto chord = renderText(head + R"({"instrument": "s", "chords": "Am - - -", "octave": 3}]}})");
  const auto stack = renderText(head + R"({"instrument": "s", "notes": "A3+C4+E4 - - -"}]}})");
  for (const auto* r : {&chord, &stack}) {
    const std::size_t from = 11025, n = 22050;
    const double a = level(r->samples, 22050, 220.0, from, n), c = level(r->samples, 22050, 261.63, from, n),
                 e = level(r->samples, 22050, 329.63, from, n);
    // B3 and D4 lie between the chord tones. They are the nearest wrong notes of the scale, and
    // strong levels there would mean a misread chord.
    const double b = level(r->samples, 22050, 246.94, from, n), d = level(r->samples, 22050, 293.66, from, n);
    EXPECT_GT(std::min({a, c, e}), 10 * std::max(b, d));
  }
  // An arpeggio walks up the chord, one note per beat.
  const auto arp = renderText(head + R"({"instrument": "s", "chords": "Am - - -", "octave": 3, "arp": "up"}]}})");
  // Three chord tones spread over four beats, so the fourth beat wraps back to the root.
  const double notes[] = {220.0, 261.63, 329.63, 220.0};
  for (int beat = 0; beat < 4; ++beat) {
    // The window opens 4000 samples into the beat and closes at 15025, clear of the changes of
    // note at 0 and 22050.
    const std::size_t from = static_cast<std::size_t>(beat) * 22050 + 4000;
    const double want = level(arp.samples, 22050, notes[beat], from, 11025);
    for (double other : {220.0, 261.63, 329.63})
      if (other != notes[beat]) {
        EXPECT_GT(want, 10 * level(arp.samples, 22050, other, from, 11025)) << "beat " << beat;
      }
  }
}

TEST(Synth, LoopsComeRoundWithoutAStep) {
  // A note on the last step rings past the end: its tail sounds again at the start.
  const auto seq = renderText(R"({"rate": 22050, "sequence": {"tempo": 120, "bars": 1,
      "instruments": {"s": {"layers": [{"wave": "sine", "env": {"attack": 0.005, "decay": 0.05, "sustain": 1, "release": 0.8}}]}},
      "tracks": [{"instrument": "s", "notes": ". . . . . . . . . . . . . . . A4"}]}})");
  ASSERT_EQ(seq.samples.size(), 44100u);
  // The A4 is token 16 of 16, so it starts at 1.875 s of a 2 s loop and its 0.8 s release runs
  // past the end. The first 15 steps are rests, so any sound in the opening 2000 samples must be
  // that wrapped tail. The length stays at exactly one bar.
  EXPECT_GT(rmsOf(seq.samples, 0, 2000), 0.1);
  // A free-running loop is crossfaded into its own start.
  const auto siren = renderText(R"({"loop": true, "length": 0.77, "layers": [{"wave": "saw", "freq": 530,
      "vibrato": {"rate": 0.9, "depth": 6}, "env": {"sustain": 1}}]})");
  ASSERT_EQ(siren.samples.size(), static_cast<std::size_t>(std::lround(0.77 * 44100)));
  std::vector<float> steps;
  for (std::size_t i = 1; i < siren.samples.size(); ++i)
    steps.push_back(std::abs(siren.samples[i] - siren.samples[i - 1]));
  std::sort(steps.begin(), steps.end());
  // A saw has large jumps of its own, so a fixed limit would not suit it. The jump from the last
  // sample back to the first is held to the 99th percentile of the jumps inside the clip.
  const float seam = std::abs(siren.samples.front() - siren.samples.back());
  EXPECT_LE(seam, steps[steps.size() * 99 / 100]);
}

TEST(Synth, MalformedRecipesNameTheFieldAtFault) {
  // pointer must match the error's JSON pointer exactly, including the "/sounds/x" prefix given to
  // the parser; what need only occur somewhere in the message.
  struct Case {
    const char* recipe;
    const char* pointer;
    const char* what;
  };
  // A missing field is reported at the path where it should have been, as with cutoff and length.
  // A clash between layers and sequence points at the recipe itself, and errors inside a note
  // string point at the whole string and name the token, counted from 1.
  const Case cases[] = {
      {R"({"layers": [{"wave": "sinus"}]})", "/sounds/x/layers/0/wave", "sinus"},
      {R"({"layers": [{"wave": "sine", "frequency": 300}]})", "/sounds/x/layers/0/frequency", "unknown field"},
      {R"({"layers": [{"wave": "sine", "freq": -5}]})", "/sounds/x/layers/0/freq", "outside [1, 20000]"},
      {R"({"layers": [{"wave": "sine", "freq": "high"}]})", "/sounds/x/layers/0/freq", "expected a number"},
      {R"({"layers": [{"wave": "sine", "ratio": 2}]})", "/sounds/x/layers/0/ratio", "instrument"},
      {R"({"layers": [{"wave": "noise", "freq": 200}]})", "/sounds/x/layers/0/freq", "no pitch"},
      {R"({"layers": [{"wave": "sine", "env": {"attack": 0.1, "sustain": 2}}]})", "/sounds/x/layers/0/env/sustain",
       "outside [0, 1]"},
      {R"({"layers": [{"wave": "sine", "fx": [{"type": "flanger"}]}]})", "/sounds/x/layers/0/fx/0/type", "flanger"},
      {R"({"layers": [{"wave": "sine"}], "fx": [{"type": "lowpass"}]})", "/sounds/x/fx/0/cutoff", "missing"},
      {R"({"layers": []})", "/sounds/x/layers", "at least one"},
      {R"({"rate": 48000, "layers": [{"wave": "sine"}]})", "/sounds/x/rate", "22050 or 44100"},
      {R"({"loop": true, "layers": [{"wave": "sine"}]})", "/sounds/x/length", "loop length"},
      {R"({"peak": 1.5, "layers": [{"wave": "sine"}]})", "/sounds/x/peak", "outside"},
      {R"({"layers": [{"wave": "sine"}], "sequence": {}})", "/sounds/x", "exactly one"},
      {R"({"sequence": {"tracks": [{"instrument": "organ", "notes": "A4"}]}})",
       "/sounds/x/sequence/tracks/0/instrument", "organ"},
      {R"({"sequence": {"instruments": {"s": {"layers": [{"wave": "sine"}]}}, "tracks": [{"instrument": "s", "notes": "A4 H3"}]}})",
       "/sounds/x/sequence/tracks/0/notes", "token 2 \"H3\""},
      {R"({"sequence": {"instruments": {"s": {"layers": [{"wave": "sine"}]}}, "tracks": [{"instrument": "s", "chords": "Am Xm"}]}})",
       "/sounds/x/sequence/tracks/0/chords", "Xm"},
      {R"({"sequence": {"instruments": {"s": {"layers": [{"wave": "sine"}]}}, "tracks": [{"instrument": "s", "steps": "x.y."}]}})",
       "/sounds/x/sequence/tracks/0/steps", "'y'"},
      {R"({"sequence": {"tempo": 500, "tracks": []}})", "/sounds/x/sequence/tempo", "outside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recipe);
    try {
      // The shared library is empty, so an instrument such as "organ" can only come from the
      // recipe itself. Reaching the next line means that nothing was thrown.
      audio::parseRecipe(json::parse(c.recipe), "data/sounds.json", "/sounds/x", {});
      ADD_FAILURE() << "accepted";
    } catch (const engine::DataError& e) {
      EXPECT_EQ(e.pointer(), c.pointer) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
      EXPECT_EQ(e.file(), "data/sounds.json");
    }
  }
}

TEST(Synth, MalformedSoundIsLoggedAndGoesSilentWhileTheRestLoad) {
  engine::AudioClips& clips = engine::AudioClips::instance();
  clips.clear();
  engine::LogCapture log;
  // "groan" is faulty in itself, while "other" is well formed but plays the broken instrument, so
  // one bad instrument also costs the sounds that use it. "beep" and "tune" must be untouched by
  // either.
  const auto doc = json::parse(R"({
      "instruments": {"good": {"layers": [{"wave": "sine"}]}, "broken": {"layers": [{"wave": "sine", "gain": -1}]}},
      "sounds": {"beep": {"layers": [{"wave": "sine", "freq": 880, "env": {"decay": 0.1}}]},
                 "groan": {"layers": [{"wave": "saw", "env": {"decay": "long"}}]},
                 "tune": {"sequence": {"bars": 1, "tracks": [{"instrument": "good", "notes": "A4"}]}},
                 "other": {"sequence": {"bars": 1, "tracks": [{"instrument": "broken", "notes": "A4"}]}}}})");
  EXPECT_EQ(clips.loadRecipes(doc, "data/sounds.json"), 3);
  EXPECT_EQ(log.count(engine::LogLevel::Error, "sound \"groan\""), 1);
  EXPECT_EQ(log.count(engine::LogLevel::Error, "/sounds/groan/layers/0/env/decay"), 1);
  EXPECT_EQ(log.count(engine::LogLevel::Error, "instrument \"broken\""), 1);
  EXPECT_EQ(log.count(engine::LogLevel::Error, "/instruments/broken/layers/0/gain"), 1);
  EXPECT_EQ(log.count(engine::LogLevel::Error, "sound \"other\""), 1);

  // A faulty sound still yields a clip with its own name and a positive length, so code that looks
  // it up gets something playable rather than null.
  for (const char* name : {"groan", "other"}) {
    const engine::ClipPtr silent = clips.find(name);
    ASSERT_TRUE(silent) << name;
    EXPECT_EQ(silent->name(), name);
    EXPECT_GT(silent->length(), 0.0f);
    EXPECT_TRUE(std::all_of(silent->samples().begin(), silent->samples().end(), [](std::int16_t v) { return v == 0; }));
  }
  for (const char* name : {"beep", "tune"}) {
    const engine::ClipPtr clip = clips.find(name);
    ASSERT_TRUE(clip) << name;
    // Samples are 16-bit, so 1000 is about 3% of full scale, well above rounding noise.
    EXPECT_TRUE(std::any_of(clip->samples().begin(), clip->samples().end(), [](std::int16_t v) { return v > 1000; }));
  }
  // A file recipe whose file is missing goes silent at build time, with the file named.
  clips.loadRecipes(json::parse(R"({"sounds": {"voice": {"file": "sounds/missing.wav"}}})"), "data/sounds.json");
  const engine::ClipPtr voice = clips.find("voice");
  ASSERT_TRUE(voice);
  EXPECT_EQ(log.count(engine::LogLevel::Error, "sounds/missing.wav"), 1);
  clips.clear();
}

// A sounds file that cannot be read at all is named in the log; the game goes on without
// its sounds instead of stopping or going quiet with no word why.
TEST(Synth, AnUnreadableSoundsFileIsNamedAndTheGameGoesOnWithoutSounds) {
  testing_support::TempDir dir;
  std::filesystem::create_directories(dir / "data");
  const struct {
    const char* contents;  // null: no file
    const char* message;
  } cases[] = {
      {R"({"sounds": {"beep": {"layers": [{"wave": "sine", "freq": 3E366}]}}})",
       "data/sounds.json: /sounds/beep/layers/0/freq: number out of range"},
      {R"({"sounds": {"beep": )", "data/sounds.json: /sounds/beep: malformed JSON"},
      {nullptr, "data/sounds.json: /: no such file"},
  };
  engine::AudioClips& clips = engine::AudioClips::instance();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    if (c.contents)
      std::ofstream(dir / "data/sounds.json") << c.contents;
    else
      std::filesystem::remove(dir / "data/sounds.json");
    // All three resets are needed for each case: the root points at the temporary directory, the
    // cache must not serve the previous case's text, and the emptied store makes the next lookup
    // read the file again.
    engine::setAssetRoot(dir.path());
    engine::clearDataFileCache();
    clips.clear();
    engine::LogCapture log;
    // Unlike a single malformed sound, which becomes a silent clip, a file that cannot be read
    // leaves the name unknown and the lookup returns null.
    EXPECT_EQ(clips.find("beep"), nullptr);  // the first lookup reads the file
    EXPECT_EQ(log.count(engine::LogLevel::Error, c.message), 1);
    EXPECT_EQ(log.count(engine::LogLevel::Error, "the game runs without them"), 1);
  }
  clips.clear();
  // Later tests must not look for assets in the temporary directory, which is about to go away.
  engine::setAssetRoot({});
  engine::clearDataFileCache();
}

}  // namespace
