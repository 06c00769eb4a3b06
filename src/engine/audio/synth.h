#pragma once
// The deterministic synthesiser that makes the game's sounds from recipes in data. A recipe
// is either layers of oscillators and noise (each with an envelope, pitch sweep, vibrato,
// tremolo and its own effects) mixed and run through effects, or a step sequence of notes,
// chords and drum hits played by instruments (which are layer sets themselves) at a tempo.
// Same recipe, same samples: noise comes from seeded generators of our own and nothing
// depends on the clock or the order clips are built in.
//
// Recipe shape (all times in seconds, frequencies in Hz; every clip is normalised to "peak"):
//   {"rate": 44100|22050, "peak": 0.9, "loop": false, "length": auto, "crossfade": 0.05, "gain": 1,
//    "layers": [{"wave": "sine|square|saw|triangle|noise|dust", "freq": 440 | "ratio": 1,
//                "noise": "white|pink|brown", "seed": 1, "density": 30, "duty": 0.5,
//                "detune": cents, "phase": 0..1, "delay": s, "gain": 1,
//                "sweep": {"to": Hz | "semitones": n, "time": s, "curve": "exp|linear"},
//                "vibrato": {"rate": Hz, "depth": semitones, "shape": "sine|random", "seed": 1},
//                "tremolo": {"rate": Hz, "depth": 0..1},
//                "env": {"attack", "decay", "sustain", "hold", "release", "curve": "exp|linear"},
//                "fx": [...]}],
//    "fx": [{"type": "lowpass|highpass", "cutoff": Hz, "to": Hz, "time": s, "q": 0.707},
//           {"type": "bandpass", "cutoff": Hz, "q": 2, "to": Hz, "time": s},
//           {"type": "distortion", "drive": 3, "mix": 1},
//           {"type": "delay", "time": s, "feedback": 0.3, "mix": 0.3},
//           {"type": "reverb", "room": 0.7, "damp": 0.4, "mix": 0.25}]}
//   or {"rate": 22050, "peak": 0.8, "sequence": {"tempo": bpm, "bars": 8, "beatsPerBar": 4,
//        "stepsPerBeat": 4, "swing": 0..0.5, "loop": true, "instruments": {name: {"layers",
//        "fx", "gain"}}, "tracks": [{"instrument": name, "gain": 1, "gate": 0.9,
//        "tokenSteps": 1, "barMask": "xx.x", "humanize": 0..1, "fx": [...],
//        "steps": "x..oX..." (drums) | "notes": "A2 - . C3+E3*0.7" | "chords": "Am - F E7",
//        "note": "C2" (drum pitch), "octave": 3, "arp": "up|down|updown", "arpSteps": 2,
//        "arpOctaves": 1}], "fx": [...], "section": false, "gain": 1}}
//   ("section": true makes one section of a piece: its bars plus what rings after, at the
//    fixed "gain" instead of normalised, for the music player to join to its neighbours)
//   or {"file": "sounds/x.wav"} for a recorded clip under the asset root.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace engine::audio {

struct Recipe;
struct Patch;

// Instruments defined once at the top of the sounds file, usable by every sequence.
using InstrumentLibrary = std::vector<std::pair<std::string, std::shared_ptr<const Patch>>>;

// Parses and checks one recipe; throws engine::DataError naming the file and the JSON pointer
// of the offending field.
std::shared_ptr<const Recipe> parseRecipe(const nlohmann::json& j, const std::string& file, const std::string& pointer,
                                          const InstrumentLibrary& shared);
// Parses the shared instruments of a sounds document ("instruments": {name: patch}). A bad
// instrument is left out and its error (file, pointer, what) added to errors.
InstrumentLibrary parseInstruments(const nlohmann::json& j, const std::string& file, const std::string& pointer,
                                   std::vector<std::string>& errors);

namespace detail {
void* takeWorkMemory(std::size_t bytes);
void giveWorkMemory(void* p, std::size_t bytes) noexcept;
// Bytes of freed mappings kept for reuse (see releaseWorkMemory).
std::size_t keptWorkBytes();
}  // namespace detail

// Synthesis buffers run to megabytes each and live only while a clip is built, on up to
// eight workers side by side. Large ones are mapped from the system rather than taken from
// the heap, where each worker's arena kept what it freed resident (and one freed large block
// raised the heap's threshold for mapping the next ones). A few megabytes of freed mappings
// are kept for the next buffers until releaseWorkMemory.
template <class T>
struct WorkAllocator {
  using value_type = T;
  WorkAllocator() = default;
  template <class U>
  WorkAllocator(const WorkAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(detail::takeWorkMemory(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { detail::giveWorkMemory(p, n * sizeof(T)); }
  friend bool operator==(const WorkAllocator&, const WorkAllocator&) { return true; }
};
using Samples = std::vector<float, WorkAllocator<float>>;
// Unmaps the freed working memory kept for reuse (a sound build does when it ends).
void releaseWorkMemory();

struct Rendered {
  int sampleRate = 44100;
  Samples samples;  // mono, peak at the recipe's "peak"
  bool loop = false;
  // A section's bars (the rest is its ring); 0 for every other clip.
  std::size_t bodyFrames = 0;
};

// A rough relative build cost (samples to make), so the longest recipes can start first.
double estimateCost(const Recipe& recipe);

// Renders a recipe. File recipes are read here; a missing or bad file throws DataError.
Rendered render(const Recipe& recipe);

}  // namespace engine::audio
