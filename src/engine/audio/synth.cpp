/*
 * Turns sound recipes written as JSON into finished mono sample buffers. parseInstruments and
 * parseRecipe read the JSON through a strict Reader into plain structs, and any fault is reported
 * with its place in the file. render then works from those structs alone: layers are synthesised
 * into patches, patches are played as the notes of a sequence or as a single sound, and the result
 * is trimmed, faded and levelled. Noise comes from seeds held in the recipe or fixed here, so the
 * same recipe renders the same samples each time. The state shared between calls is a locked pool
 * of large memory mappings, which releaseWorkMemory empties.
 */
#include "engine/audio/synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <new>
#include <numbers>
#include <set>
#include <span>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#endif

#include <nlohmann/json.hpp>

#include "engine/audio/wav.h"
#include "engine/core/paths.h"
#include "engine/scene/data_file.h"

namespace engine::audio {

// ---------------------------------------------------------------------------------------
// Working memory
// ---------------------------------------------------------------------------------------

namespace detail {
namespace {
// Below this the heap's own bins serve well and a mapping's page rounding would waste.
constexpr std::size_t kMappedFrom = 64 * 1024;

#if defined(__unix__) || defined(__APPLE__)
// Mapping sizes are rounded up to a multiple of this.
constexpr std::size_t kPage = 4096;
// Each mapping starts with its size; the samples follow, still 64-byte aligned.
constexpr std::size_t kHeader = 64;

// Mappings freed while clips build, kept for the next buffers: a clip builds hundreds of
// notes, and a fresh mapping each would cost a system call and a page fault per page. One
// store for every worker (a few hundred takes a build, so the lock costs little), with a
// ceiling on what it keeps; emptied when a build ends.
class MapPool {
 public:
  // Hands over a kept mapping of at least size bytes, or null when none fits and the caller has to
  // map a new one. A fit may exceed the request by a quarter plus 64 KiB: a request for 100 KiB
  // accepts up to 189 KiB, so a small buffer does not tie up a huge mapping.
  void* take(std::size_t size) {
    std::lock_guard lock(mutex_);
    // The smallest kept mapping that fits, if it is not much larger.
    auto best = free_.end();
    for (auto it = free_.begin(); it != free_.end(); ++it)
      if (it->second >= size && it->second <= size + size / 4 + kMappedFrom &&
          (best == free_.end() || it->second < best->second))
        best = it;
    if (best == free_.end()) return nullptr;
    void* p = best->first;
    // The mapping's own size is taken off, not the size asked for, or kept_ would drift away from
    // the sum of the list.
    kept_ -= best->second;
    free_.erase(best);
    return p;
  }
  // Takes over the mapping at p. The size has to be that of the whole mapping, because it is later
  // passed to munmap and compared with new requests.
  void give(void* p, std::size_t size) {
    std::lock_guard lock(mutex_);
    // A mapping above the ceiling could not be kept even with the list empty. Sending it back here
    // also guarantees that the loop below stops: once free_ is empty, kept_ is 0 and any remaining
    // size fits.
    if (size > kKeep) {
      munmap(p, size);
      return;
    }
    // The oldest go first: the ones just freed are likeliest to fit what comes next.
    while (kept_ + size > kKeep) {
      munmap(free_.front().first, free_.front().second);
      kept_ -= free_.front().second;
      // The list is in the order the mappings were given back, so the front is the oldest.
      free_.erase(free_.begin());
    }
    free_.emplace_back(p, size);
    kept_ += size;
  }
  // Takes the lock because other threads may be changing the total.
  std::size_t kept() {
    std::lock_guard lock(mutex_);
    return kept_;
  }
  // Unmaps what lies on the free list. Mappings still lent out are not on it, so they stay valid
  // and may be given back afterwards.
  void release() {
    std::lock_guard lock(mutex_);
    for (auto [p, size] : free_) munmap(p, size);
    free_.clear();
    kept_ = 0;
  }
  ~MapPool() { release(); }

 private:
  // Ceiling on the idle bytes kept, 4 MiB. Memory in use by buffers does not count towards it.
  static constexpr std::size_t kKeep = 4 * 1024 * 1024;
  std::mutex mutex_;
  // Base address and full size of each idle mapping, oldest first. kept_ is the sum of these
  // sizes, and both change only under mutex_.
  std::vector<std::pair<void*, std::size_t>> free_;
  std::size_t kept_ = 0;
};
MapPool g_pool;
#endif
}  // namespace

// Requests of 64 KiB and more get a mapping, smaller ones come from the heap. The byte count alone
// decides which, so giveWorkMemory has to be called with the same count.
void* takeWorkMemory(std::size_t bytes) {
#if defined(__unix__) || defined(__APPLE__)
  if (bytes >= kMappedFrom) {
    // Rounds the request plus its header up to whole pages: 65536 bytes need 65600 with the header
    // and become 17 pages, 69632 bytes.
    const std::size_t size = (bytes + kHeader + kPage - 1) / kPage * kPage;
    // A kept mapping may be larger than asked for: its header keeps its own size.
    void* p = g_pool.take(size);
    if (!p) {
      p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      // mmap reports failure with MAP_FAILED, not null. Throwing bad_alloc makes both paths fail
      // in the same way as operator new.
      if (p == MAP_FAILED) throw std::bad_alloc();
      *static_cast<std::size_t*>(p) = size;
    }
    // The caller sees the address just past the header; giveWorkMemory steps back by the same
    // amount to find the mapping's start.
    return static_cast<char*>(p) + kHeader;
  }
#endif
  return ::operator new(bytes);
}

// Returns memory from takeWorkMemory. bytes must be the count it was requested with, since it
// selects between the pool and the heap; a different count could send a heap pointer to the pool.
void giveWorkMemory(void* p, std::size_t bytes) noexcept {
#if defined(__unix__) || defined(__APPLE__)
  if (bytes >= kMappedFrom) {
    void* base = static_cast<char*>(p) - kHeader;
    // The size is read from the header, not worked out from bytes, because a reused mapping can be
    // larger than this request needed.
    g_pool.give(base, *static_cast<std::size_t*>(base));
    return;
  }
#endif
  ::operator delete(p);
}

// Bytes idle in the pool at this moment; 0 on platforms that have no pool.
std::size_t keptWorkBytes() {
#if defined(__unix__) || defined(__APPLE__)
  return g_pool.kept();
#else
  return 0;
#endif
}
}  // namespace detail

// Gives the idle mappings back to the system. It may run while buffers are still in use, as those
// are not in the pool, and later requests simply map again.
void releaseWorkMemory() {
#if defined(__unix__) || defined(__APPLE__)
  detail::g_pool.release();
#endif
}

// ---------------------------------------------------------------------------------------
// Recipe model
// ---------------------------------------------------------------------------------------

enum class Wave { Sine, Square, Saw, Triangle, Noise, Dust };
// White has equal power at every frequency, pink falls by about 3 dB per octave and brown by about
// 6.
enum class NoiseColour { White, Pink, Brown };
// Exp falls quickly and then levels out, Linear falls evenly. For a pitch sweep, Exp means even
// steps in semitones and Linear even steps in Hz.
enum class Curve { Exp, Linear };
enum class FxType { LowPass, HighPass, BandPass, Distortion, Delay, Reverb };
// Sine follows directly from the time; Random glides from one random value to the next, once per
// cycle.
enum class LfoShape { Sine, Random };
// The order in which a chord's notes are played one by one. None leaves the chord sounding
// together.
enum class Arp { None, Up, Down, UpDown };

// Times are in seconds, sustain is a level from 0 to 1. hold counts only for sounds without a note
// length, where attack + decay + hold stands in for the time the key is down. With sustain 0 the
// sound is over after attack + decay, 0.202 s with these defaults.
struct Envelope {
  float attack = 0.002f, decay = 0.2f, sustain = 0.0f, hold = 0.0f, release = 0.02f;
  Curve curve = Curve::Exp;
};

// One struct serves every effect, and each type reads just its own fields. For filters, to = 0
// means the cutoff stays put, and time = 0 means a sweep lasts for the whole buffer.
struct Fx {
  FxType type = FxType::LowPass;
  float cutoff = 1000.0f, to = 0.0f, time = 0.0f, q = 0.0f;  // filters; q 0 = one-pole
  float drive = 2.0f;                                        // distortion
  float mix = 1.0f;                                          // distortion, delay, reverb
  float delay = 0.25f, feedback = 0.3f;                      // delay
  float room = 0.7f, damp = 0.4f;                            // reverb
};

// One oscillator or noise source with its own pitch movement, envelope and effects. When relative
// is set the pitch is the note's frequency times ratio; otherwise it is freq whatever note is
// played. detune is in cents, phase in cycles, delay in seconds.
struct Layer {
  Wave wave = Wave::Sine;
  NoiseColour noise = NoiseColour::White;
  std::uint32_t seed = 1;
  float density = 30.0f;  // dust impulses per second
  bool relative = false;  // frequency follows the note
  float freq = 440.0f, ratio = 1.0f;
  float duty = 0.5f, detune = 0.0f, phase = 0.0f, delay = 0.0f, gain = 1.0f;
  bool sweep = false;
  // Selects which target holds: sweepTo in Hz, or sweepSemis counted from the start pitch.
  bool sweepToHz = false;
  float sweepTo = 0.0f, sweepSemis = 0.0f, sweepTime = 0.1f;
  Curve sweepCurve = Curve::Exp;
  // Rates are in Hz. vibDepth is the swing in semitones to either side; tremDepth is the share of
  // the level taken away at the deepest point.
  float vibRate = 0.0f, vibDepth = 0.0f;
  LfoShape vibShape = LfoShape::Sine;
  std::uint32_t vibSeed = 1;
  float tremRate = 0.0f, tremDepth = 0.0f;
  Envelope env;
  std::vector<Fx> fx;
};

// Layers that sound together, then effects over their sum, then a gain. It serves both as an
// instrument and as the body of a layered sound.
struct Patch {
  std::vector<Layer> layers;
  std::vector<Fx> fx;
  float gain = 1.0f;
};

// A note or chord placed on the step grid. The time it is really held is lengthSteps times the
// track's gate.
struct Event {
  int startStep = 0;
  int lengthSteps = 1;
  std::vector<int> notes;  // MIDI numbers; A4 = 69 = 440 Hz
  float velocity = 1.0f;
};

// The instrument is shared and const, so several tracks can use one patch. A gate above 1 holds a
// note beyond its steps, into the next one.
struct Track {
  std::shared_ptr<const Patch> instrument;
  float gain = 1.0f, gate = 0.9f, humanize = 0.0f;
  std::vector<Fx> fx;
  std::vector<Event> events;
};

// Length and tempo of a piece with its tracks. The track effects run on each track alone, fx runs
// on the sum.
struct Sequence {
  float tempo = 100.0f;
  int bars = 4, beatsPerBar = 4, stepsPerBeat = 4;
  float swing = 0.0f;
  bool loop = true;
  // A section of a longer piece: its bars, then whatever rings on, which the music player
  // lays over the start of the section that follows. Kept at its own level (gain), not
  // normalised, so that sections played side by side match.
  bool section = false;
  float gain = 1.0f;
  std::vector<Track> tracks;
  std::vector<Fx> fx;
  // With the defaults 4 * 4 * 4 = 64 steps.
  int totalSteps() const { return bars * beatsPerBar * stepsPerBeat; }
  // Seconds per step in double, so that positions late in a piece do not gather rounding error.
  // Tempo 100 with 4 steps per beat gives 0.15 s, and 64 steps last 9.6 s.
  double stepSeconds() const { return 60.0 / tempo / stepsPerBeat; }
};

// A parsed sound. Exactly one source is filled: file when it is not empty, else sequence when it
// is not null, else patch; render tests them in that order. For a sequence, loop is a copy of the
// sequence's own flag. rate is 0 for a file, which brings its own.
struct Recipe {
  int rate = 44100;
  float peak = 0.9f;
  bool loop = false;
  float length = 0.0f;  // 0: as long as the layers and effect tails
  float crossfade = 0.05f;
  Patch patch;
  std::unique_ptr<Sequence> sequence;
  std::string file;
  bool normalise = true;
};

// ---------------------------------------------------------------------------------------
// Strict reading of recipe objects: every member is checked, unknown members are errors.
// ---------------------------------------------------------------------------------------
namespace {

// A recipe object: each member read is marked, and finish() reports any left unread. Values
// are checked by DataNode, so sounds.json faults read like those of every other data file.
class Reader {
 public:
  // Refuses anything but an object at once, so the member lookups below can rely on having one.
  Reader(const nlohmann::json& j, const std::string& file, std::string pointer) : node_(j, file, std::move(pointer)) {
    if (!node_.isObject()) node_.fail("expected an object, got " + describeJson(j));
  }

  const std::string& pointer() const { return node_.pointer(); }
  const std::string& file() const { return node_.file(); }
  std::string at(const std::string& key) const { return node_.pointerOf(key); }
  bool has(const char* key) const { return node_.has(key); }

  // An empty key puts the blame on the object itself, for faults that concern several members
  // together.
  [[noreturn]] void fail(const std::string& key, const std::string& what) const {
    throw DataError(file(), key.empty() ? pointer() : at(key), what);
  }

  // Looks a member up and marks it as used; null when it is absent. has() does not mark, so a
  // member that is merely tested still counts as unknown in finish().
  const nlohmann::json* get(const char* key) {
    auto it = node_.json().find(key);
    if (it == node_.json().end()) return nullptr;
    used_.insert(key);
    return &*it;
  }

  // The range applies to a value that is present; a default is returned as it is. That lets a
  // default lie outside the range as a sign for "not given", such as 0 for a filter's "to" with a
  // range from 10.
  float number(const char* key, float def, float lo, float hi) { return get(key) ? node_[key].number(lo, hi) : def; }
  int integer(const char* key, int def, int lo, int hi) { return get(key) ? node_[key].integer(lo, hi) : def; }
  bool flag(const char* key, bool def) { return get(key) ? node_[key].boolean() : def; }
  std::string text(const char* key, const std::string& def) { return get(key) ? node_[key].string() : def; }

  template <class E, std::size_t N>
  E choice(const char* key, E def, const std::array<std::pair<const char*, E>, N>& names) {
    return get(key) ? node_[key].choice(names) : def;
  }

  // Opens a required object member. The parent counts it as read, while its own members are
  // checked only when finish() is called on the child.
  Reader child(const char* key) {
    const nlohmann::json* v = get(key);
    if (!v) fail(key, "missing");
    return Reader(*v, file(), at(key));
  }

  // The elements are the caller's to check; this proves only that the member exists and is a list.
  const nlohmann::json& array(const char* key) {
    const nlohmann::json* v = get(key);
    if (!v) fail(key, "missing");
    if (!v->is_array()) fail(key, "expected a list, got " + describeJson(*v));
    return *v;
  }

  // Unknown members are most often typos; silently ignoring them hides the mistake.
  void finish() const {
    // Call this after the last read, as a member that has not been read yet looks the same as an
    // unknown one.
    for (auto it = node_.json().begin(); it != node_.json().end(); ++it)
      if (!used_.count(it.key())) fail(it.key(), "unknown field");
  }

 private:
  DataNode node_;
  // Names read through get() so far.
  std::set<std::string, std::less<>> used_;
};

constexpr std::array<std::pair<const char*, Curve>, 2> kCurves{{{"exp", Curve::Exp}, {"linear", Curve::Linear}}};
// Upper limit for the single times in a recipe, such as envelope parts, layer delays and sweeps.
constexpr float kMaxSeconds = 30.0f;

// Members left out keep the defaults of Envelope, so "env": {} is the same as no env.
Envelope readEnvelope(Reader r) {
  Envelope e;
  e.attack = r.number("attack", e.attack, 0, kMaxSeconds);
  e.decay = r.number("decay", e.decay, 0, kMaxSeconds);
  e.sustain = r.number("sustain", e.sustain, 0, 1);
  e.hold = r.number("hold", e.hold, 0, kMaxSeconds);
  e.release = r.number("release", e.release, 0, kMaxSeconds);
  e.curve = r.choice("curve", e.curve, kCurves);
  r.finish();
  return e;
}

// Reads the type first because it decides which other members are allowed and what their defaults
// are.
Fx readFx(Reader r) {
  Fx fx;
  const nlohmann::json* type = r.get("type");
  if (!type) r.fail("type", "missing (lowpass, highpass, bandpass, distortion, delay or reverb)");
  constexpr std::array<std::pair<const char*, FxType>, 6> kTypes{{{"lowpass", FxType::LowPass},
                                                                  {"highpass", FxType::HighPass},
                                                                  {"bandpass", FxType::BandPass},
                                                                  {"distortion", FxType::Distortion},
                                                                  {"delay", FxType::Delay},
                                                                  {"reverb", FxType::Reverb}}};
  // fail() does not return, so the lambda yields a known type or throws. There is no default
  // effect to fall back on.
  fx.type = [&] {
    if (type->is_string())
      for (const auto& [name, value] : kTypes)
        if (type->get<std::string>() == name) return value;
    r.fail("type", "unknown effect " + describeJson(*type) +
                       " (expected lowpass, highpass, bandpass, distortion, delay or reverb)");
  }();
  switch (fx.type) {
    case FxType::LowPass:
    case FxType::HighPass:
    case FxType::BandPass: {
      // Tested on its own because number() would quietly put 1000 in place of a missing cutoff.
      const nlohmann::json* c = r.get("cutoff");
      if (!c) r.fail("cutoff", "missing");
      fx.cutoff = r.number("cutoff", 1000, 10, 20000);
      // Stays 0 when absent, which sweepCutoff reads as a fixed cutoff.
      fx.to = r.number("to", 0, 10, 20000);
      fx.time = r.number("time", 0, 0, kMaxSeconds);
      // A band pass is built as a biquad and needs a resonance, so its q defaults to 2 and starts
      // at 0.3. The other two accept 0, which makeProcessor turns into a one-pole filter.
      fx.q = r.number("q", fx.type == FxType::BandPass ? 2.0f : 0.0f, fx.type == FxType::BandPass ? 0.3f : 0.0f, 30);
      if (fx.q > 0 && fx.q < 0.3f) r.fail("q", "resonance below 0.3 (use 0 for a one-pole filter)");
      break;
    }
    case FxType::Distortion:
      fx.drive = r.number("drive", 2, 0.1f, 100);
      fx.mix = r.number("mix", 1, 0, 1);
      break;
    case FxType::Delay:
      // For a delay the member "time" is the echo spacing and goes to fx.delay; for a filter the
      // same name is the sweep time in fx.time.
      fx.delay = r.number("time", 0.25f, 0.001f, 2);
      // Kept below 1 so that the echoes die away and fxTail can work out how many repeats are
      // heard.
      fx.feedback = r.number("feedback", 0.3f, 0, 0.95f);
      fx.mix = r.number("mix", 0.3f, 0, 1);
      break;
    case FxType::Reverb:
      fx.room = r.number("room", 0.7f, 0, 1);
      fx.damp = r.number("damp", 0.4f, 0, 1);
      fx.mix = r.number("mix", 0.25f, 0, 1);
      break;
  }
  // Since the switch reads just the members of the chosen type, a "drive" on a low pass is refused
  // here.
  r.finish();
  return fx;
}

// A missing list means no effects. The order in the list is the order of processing. Each entry
// gets its own pointer, such as .../fx/0, for error messages.
std::vector<Fx> readFxList(Reader& r, const char* key) {
  std::vector<Fx> out;
  if (!r.has(key)) return out;
  const nlohmann::json& list = r.array(key);
  for (std::size_t i = 0; i < list.size(); ++i)
    out.push_back(readFx(Reader(list[i], r.file(), r.at(key) + "/" + std::to_string(i))));
  return out;
}

// Reads one layer. inInstrument decides whether the layer follows a played note when it gives no
// pitch of its own; index is its place in the list and varies the default seeds.
Layer readLayer(Reader r, bool inInstrument, std::uint32_t index) {
  Layer l;
  constexpr std::array<std::pair<const char*, Wave>, 6> kWaves{{{"sine", Wave::Sine},
                                                                {"square", Wave::Square},
                                                                {"saw", Wave::Saw},
                                                                {"triangle", Wave::Triangle},
                                                                {"noise", Wave::Noise},
                                                                {"dust", Wave::Dust}}};
  // Checked first, since choice() would otherwise take a missing wave for a sine.
  if (!r.has("wave")) r.fail("wave", "missing (sine, square, saw, triangle, noise or dust)");
  l.wave = r.choice("wave", Wave::Sine, kWaves);
  const bool pitched = l.wave != Wave::Noise && l.wave != Wave::Dust;
  constexpr std::array<std::pair<const char*, NoiseColour>, 3> kNoise{
      {{"white", NoiseColour::White}, {"pink", NoiseColour::Pink}, {"brown", NoiseColour::Brown}}};
  if (r.has("noise") && l.wave != Wave::Noise) r.fail("noise", "only a noise layer has a noise colour");
  l.noise = r.choice("noise", l.noise, kNoise);
  // Default seeds differ per layer so two noise layers of one sound are not the same noise.
  l.seed = static_cast<std::uint32_t>(r.integer("seed", static_cast<int>(index + 1), 0, 1 << 30));
  if (r.has("density") && l.wave != Wave::Dust) r.fail("density", "only a dust layer has a density");
  l.density = r.number("density", l.density, 0.1f, 20000);
  if (r.has("freq") && r.has("ratio")) r.fail("ratio", "give either freq (fixed) or ratio (of the note), not both");
  // Three cases: ratio follows the note, freq is fixed, and neither means the note itself in an
  // instrument (ratio 1) or 440 Hz elsewhere.
  if (r.has("ratio")) {
    if (!inInstrument) r.fail("ratio", "ratio follows a note, so it belongs in an instrument; use freq here");
    l.relative = true;
    l.ratio = r.number("ratio", 1, 0.01f, 64);
  } else if (r.has("freq")) {
    l.freq = r.number("freq", 440, 1, 20000);
  } else {
    l.relative = inInstrument;  // an instrument layer plays the note unless told otherwise
  }
  if ((r.has("freq") || r.has("ratio")) && !pitched)
    r.fail(r.has("freq") ? "freq" : "ratio", "noise has no pitch; shape it with a bandpass effect");
  l.duty = r.number("duty", l.duty, 0.01f, 0.99f);
  l.detune = r.number("detune", 0, -2400, 2400);
  l.phase = r.number("phase", 0, 0, 1);
  l.delay = r.number("delay", 0, 0, kMaxSeconds);
  l.gain = r.number("gain", 1, 0, 16);
  if (r.has("sweep")) {
    Reader s = r.child("sweep");
    l.sweep = true;
    // The two answers are equal when both members are given or both are missing, and either case
    // is an error.
    if (s.has("to") == s.has("semitones")) s.fail("", "give exactly one of to (Hz) or semitones");
    if (s.has("to")) {
      l.sweepToHz = true;
      l.sweepTo = s.number("to", 440, 1, 20000);
    } else {
      l.sweepSemis = s.number("semitones", 0, -96, 96);
    }
    // The lower limit is above zero because the renderer divides by this time.
    l.sweepTime = s.number("time", 0.1f, 0.0005f, kMaxSeconds);
    l.sweepCurve = s.choice("curve", Curve::Exp, kCurves);
    s.finish();
  }
  if (r.has("vibrato")) {
    Reader v = r.child("vibrato");
    l.vibRate = v.number("rate", 5, 0.01f, 200);
    l.vibDepth = v.number("depth", 0.3f, 0, 48);
    constexpr std::array<std::pair<const char*, LfoShape>, 2> kShapes{
        {{"sine", LfoShape::Sine}, {"random", LfoShape::Random}}};
    l.vibShape = v.choice("shape", LfoShape::Sine, kShapes);
    // The default differs per layer so that random vibratos in one sound do not move in step.
    l.vibSeed = static_cast<std::uint32_t>(v.integer("seed", static_cast<int>(index + 7), 0, 1 << 30));
    v.finish();
  }
  if (r.has("tremolo")) {
    Reader t = r.child("tremolo");
    l.tremRate = t.number("rate", 5, 0.01f, 200);
    l.tremDepth = t.number("depth", 0.5f, 0, 1);
    t.finish();
  }
  if (r.has("env")) l.env = readEnvelope(r.child("env"));
  l.fx = readFxList(r, "fx");
  r.finish();
  return l;
}

// Takes the reader by reference and leaves finish() to the caller: a sound recipe keeps rate, peak
// and others in the same object, and they are still to be checked.
Patch readPatch(Reader& r, bool inInstrument) {
  Patch p;
  const nlohmann::json& layers = r.array("layers");
  // A patch without layers would have nothing to render.
  if (layers.empty()) r.fail("layers", "needs at least one layer");
  for (std::size_t i = 0; i < layers.size(); ++i)
    p.layers.push_back(readLayer(Reader(layers[i], r.file(), r.at("layers") + "/" + std::to_string(i)), inInstrument,
                                 static_cast<std::uint32_t>(i)));
  p.fx = readFxList(r, "fx");
  p.gain = r.number("gain", 1, 0, 16);
  return p;
}

// --- notes and chords ---

// "A4" = 69, "C#3", "Bb1"; false when the text is no note name.
bool parseNote(std::string_view s, int& midi) {
  // Semitones above C, indexed from A because the letters start there.
  static constexpr int kPitchClass[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  // The shortest name is a letter and a digit; the length test also makes s[1] below a valid read.
  if (s.size() < 2 || s[0] < 'A' || s[0] > 'G') return false;
  int pc = kPitchClass[s[0] - 'A'];
  std::size_t i = 1;
  if (s[i] == '#') {
    ++pc;
    ++i;
  } else if (s[i] == 'b') {
    --pc;
    ++i;
  }
  // Catches a name that ends after its accidental, such as "A#".
  if (i >= s.size()) return false;
  bool negative = false;
  if (s[i] == '-') {
    negative = true;
    ++i;
  }
  // Exactly one octave digit has to remain, as the last character.
  if (i + 1 != s.size() || s[i] < '0' || s[i] > '9') return false;
  const int octave = (s[i] - '0') * (negative ? -1 : 1);
  // Octave -1 starts at 0, so A4 is 12 * 5 + 9 = 69. An accidental may cross the octave: Cb4 has
  // pitch class -1 and gives 59, the same as B3.
  midi = 12 * (octave + 1) + pc;
  // midi is written even when the note is out of range, so callers must go by the result.
  return midi >= 0 && midi <= 127;
}

// "Am", "F", "E7", "Dm7", "Cmaj7", "Bdim", "Gsus4", "A5", "Cadd9" at an octave.
bool parseChord(std::string_view s, int octave, std::vector<int>& notes) {
  static constexpr int kPitchClass[7] = {9, 11, 0, 2, 4, 5, 7};
  if (s.empty() || s[0] < 'A' || s[0] > 'G') return false;
  int root = kPitchClass[s[0] - 'A'];
  std::size_t i = 1;
  if (i < s.size() && (s[i] == '#' || s[i] == 'b')) {
    root += s[i] == '#' ? 1 : -1;
    ++i;
  }
  struct Quality {
    std::string_view name;
    std::vector<int> intervals;
  };
  // Semitones above the root, each list in rising order, which the range check below depends on.
  // The empty name is the plain major chord.
  static const Quality kQualities[] = {{"", {0, 4, 7}},       {"m", {0, 3, 7}},        {"7", {0, 4, 7, 10}},
                                       {"m7", {0, 3, 7, 10}}, {"maj7", {0, 4, 7, 11}}, {"dim", {0, 3, 6}},
                                       {"aug", {0, 4, 8}},    {"sus2", {0, 2, 7}},     {"sus4", {0, 5, 7}},
                                       {"5", {0, 7}},         {"add9", {0, 4, 7, 14}}, {"madd9", {0, 3, 7, 14}},
                                       {"m6", {0, 3, 7, 9}},  {"dim7", {0, 3, 6, 9}},  {"m9", {0, 3, 7, 10, 14}}};
  // All that follows the root must equal a name in full, so the order of the table does not matter
  // and "m7" is not mistaken for "m".
  const std::string_view q = s.substr(i);
  for (const Quality& k : kQualities)
    if (k.name == q) {
      notes.clear();
      // "Am" at octave 3 has root 9 and gives 57, 60 and 64.
      for (int iv : k.intervals) notes.push_back(12 * (octave + 1) + root + iv);
      // With rising intervals the front is the lowest note and the back the highest, so these two
      // tests cover the chord.
      return notes.front() >= 0 && notes.back() <= 127;
    }
  return false;
}

// Splits at white space. A bar line is dropped when it stands alone as a token, so it can be used
// freely to make patterns readable.
std::vector<std::string> tokens(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string t;
  while (in >> t)
    if (t != "|") out.push_back(t);
  return out;
}

// What a track needs from its surroundings. It holds references, so it may not outlive them, and
// the sequence's bars and step counts have to be read before a track is.
struct TrackReadContext {
  const Sequence& seq;
  const std::map<std::string, std::shared_ptr<const Patch>>& local;
  const InstrumentLibrary& shared;
};

// Reads one track and expands its pattern over the whole sequence into events. Patterns shorter
// than the sequence start over, so render needs no notion of a pattern.
Track readTrack(Reader r, const TrackReadContext& ctx) {
  Track t;
  const std::string name = r.text("instrument", "");
  if (name.empty()) r.fail("instrument", "missing");
  // The sequence's own instruments come first, so one of them can replace a shared instrument of
  // the same name.
  if (auto it = ctx.local.find(name); it != ctx.local.end()) {
    t.instrument = it->second;
  } else {
    for (const auto& [n, p] : ctx.shared)
      if (n == name) t.instrument = p;
  }
  if (!t.instrument) r.fail("instrument", "no instrument named \"" + name + "\"");
  t.gain = r.number("gain", 1, 0, 16);
  t.gate = r.number("gate", 0.9f, 0.05f, 4);
  t.humanize = r.number("humanize", 0, 0, 1);
  t.fx = readFxList(r, "fx");
  const int tokenSteps = r.integer("tokenSteps", 1, 1, 256);
  const std::string barMask = r.text("barMask", "");
  for (char c : barMask)
    if (c != 'x' && c != '.') r.fail("barMask", "use x (play) and . (rest), one per bar");

  // Each has() counts as 0 or 1, so the sum is the number of pattern kinds given.
  const int kinds = r.has("steps") + r.has("notes") + r.has("chords");
  if (kinds != 1) r.fail("", "give exactly one of steps, notes or chords");
  const int stepsPerBar = ctx.seq.beatsPerBar * ctx.seq.stepsPerBeat;
  const int total = ctx.seq.totalSteps();
  // The mask is cycled over the bars. With 16 steps per bar and mask "x.", step 20 is in bar 1 and
  // rests, while step 32 is in bar 2 and plays. An empty mask plays every bar.
  auto barPlays = [&](int step) {
    return barMask.empty() || barMask[static_cast<std::size_t>(step / stepsPerBar) % barMask.size()] == 'x';
  };

  if (r.has("steps")) {
    // Drum hits: one character per step, cycled over the sequence.
    const std::string steps = r.text("steps", "");
    std::string hits;
    for (char c : steps) {
      if (c == ' ' || c == '|') continue;
      if (c != 'x' && c != 'X' && c != 'o' && c != '.' && c != '-')
        r.fail("steps", std::string("unknown step '") + c + "' (x hit, X accent, o ghost, . rest)");
      hits += c;
    }
    if (hits.empty()) r.fail("steps", "empty pattern");
    // C4 unless a note is named; it matters for layers that follow the note.
    int midi = 60;
    if (r.has("note")) {
      const std::string n = r.text("note", "");
      if (!parseNote(n, midi)) r.fail("note", "\"" + n + "\" is not a note name (like C2 or F#3)");
    }
    // p counts pattern characters, step the position in the sequence. "x..." with tokenSteps 1
    // hits on steps 0, 4, 8 and so on to the end.
    for (int p = 0; p * tokenSteps < total; ++p) {
      const char c = hits[static_cast<std::size_t>(p) % hits.size()];
      const int step = p * tokenSteps;
      if (c == '.' || c == '-' || !barPlays(step)) continue;
      // An accent plays at 1.3 and a ghost note at 0.45 of the normal level.
      t.events.push_back({step, tokenSteps, {midi}, c == 'X' ? 1.3f : c == 'o' ? 0.45f : 1.0f});
    }
    // finish() would refuse these too, but as unknown fields; this message says where they belong.
    if (r.has("octave") || r.has("arp")) r.fail(r.has("octave") ? "octave" : "arp", "only for a chords track");
    r.finish();
    return t;
  }

  const bool chords = r.has("chords");
  const char* key = chords ? "chords" : "notes";
  const std::vector<std::string> toks = tokens(r.text(key, ""));
  if (toks.empty()) r.fail(key, "empty pattern");
  const int octave = r.integer("octave", 3, -1, 9);
  if (!chords && r.has("octave")) r.fail("octave", "only for a chords track (notes carry their own octave)");
  constexpr std::array<std::pair<const char*, Arp>, 3> kArps{
      {{"up", Arp::Up}, {"down", Arp::Down}, {"updown", Arp::UpDown}}};
  const Arp arp = r.choice("arp", Arp::None, kArps);
  const int arpSteps = r.integer("arpSteps", 1, 1, 64);
  const int arpOctaves = r.integer("arpOctaves", 1, 1, 4);
  // Without arp these two would have no effect, so giving them alone is taken for a mistake.
  if (arp == Arp::None && (r.has("arpSteps") || r.has("arpOctaves"))) r.fail("arp", "missing (arpSteps needs arp)");

  // Parse each distinct token once, with its position for messages.
  struct Tok {
    // A rest ends the note before it, a hold makes it longer, and play starts a new one.
    enum Kind { Rest, Hold, Play } kind;
    std::vector<int> notes;
    float velocity = 1.0f;
  };
  std::vector<Tok> parsed;
  for (std::size_t i = 0; i < toks.size(); ++i) {
    const std::string& s = toks[i];
    Tok tk;
    if (s == ".") {
      tk.kind = Tok::Rest;
    } else if (s == "-") {
      tk.kind = Tok::Hold;
    } else {
      tk.kind = Tok::Play;
      std::string body = s;
      // A velocity after * applies to all notes of the token: "A3+C4*0.5" plays both at half
      // level.
      if (auto star = s.find('*'); star != std::string::npos) {
        body = s.substr(0, star);
        char* end = nullptr;
        const std::string v = s.substr(star + 1);
        tk.velocity = std::strtof(v.c_str(), &end);
        // strtof reads an empty text as 0, hence the separate test, and *end finds trailing
        // characters. Written as a negated range the check also turns away "nan", for which both
        // comparisons are false.
        if (v.empty() || *end != '\0' || !(tk.velocity >= 0.0f && tk.velocity <= 4.0f))
          r.fail(key, "token " + std::to_string(i + 1) + " \"" + s + "\": velocity after * must be 0..4");
      }
      if (chords) {
        if (!parseChord(body, octave, tk.notes))
          r.fail(key, "token " + std::to_string(i + 1) + " \"" + s + "\": not a chord (like Am, F, E7, Dm7, Gsus4)");
      } else {
        std::size_t from = 0;
        // The end position itself is still visited, so that a trailing plus as in "A4+" yields an
        // empty name and is refused by parseNote.
        while (from <= body.size()) {
          const std::size_t plus = body.find('+', from);
          const std::string one = body.substr(from, plus == std::string::npos ? std::string::npos : plus - from);
          int midi = 0;
          if (!parseNote(one, midi))
            r.fail(key, "token " + std::to_string(i + 1) + " \"" + s + "\": \"" + one +
                            "\" is not a note name (like A2 or C#4; . rest, - hold)");
          tk.notes.push_back(midi);
          if (plus == std::string::npos) break;
          from = plus + 1;
        }
      }
    }
    parsed.push_back(std::move(tk));
  }

  // Expand the cycled pattern into notes with lengths.
  std::vector<Event> raw;
  // True while the last event in raw may still be lengthened by a hold.
  bool open = false;
  for (int p = 0; p * tokenSteps < total; ++p) {
    const Tok& tk = parsed[static_cast<std::size_t>(p) % parsed.size()];
    const int step = p * tokenSteps;
    // A hold after a rest, after a masked bar's note or at the very start has nothing to lengthen
    // and passes as a rest. Holds are not checked against the bar mask, so a note held into a
    // masked bar rings on.
    if (tk.kind == Tok::Hold) {
      if (open) raw.back().lengthSteps += tokenSteps;
      continue;
    }
    open = false;
    if (tk.kind == Tok::Rest || !barPlays(step)) continue;
    // The length is cut at the sequence's end when tokenSteps does not divide the total evenly.
    raw.push_back({step, std::min(tokenSteps, total - step), tk.notes, tk.velocity});
    open = true;
  }

  if (arp == Arp::None) {
    t.events = std::move(raw);
  } else {
    // Each chord becomes a run of single notes over its own length, and the run starts again at
    // its first note with every chord.
    for (const Event& e : raw) {
      std::vector<int> up;
      for (int o = 0; o < arpOctaves; ++o)
        for (int n : e.notes) up.push_back(n + 12 * o);
      std::sort(up.begin(), up.end());
      std::vector<int> order = up;
      if (arp == Arp::Down) std::reverse(order.begin(), order.end());
      // The way back leaves out the top and the bottom note, which would otherwise sound twice in
      // a row. Am at octave 3 gives 57, 60, 64, 60 and then repeats.
      if (arp == Arp::UpDown)
        for (int i = static_cast<int>(up.size()) - 2; i >= 1; --i) order.push_back(up[static_cast<std::size_t>(i)]);
      int k = 0;
      for (int s = 0; s < e.lengthSteps; s += arpSteps, ++k) {
        const int n = order[static_cast<std::size_t>(k) % order.size()];
        // Added octaves can go past the MIDI range. Such a note is skipped but keeps its time, as
        // s and k still advance.
        if (n > 127) continue;
        // The last note is shortened so that the run does not reach past its chord.
        t.events.push_back({e.startStep + s, std::min(arpSteps, e.lengthSteps - s), {n}, e.velocity});
      }
    }
  }
  r.finish();
  return t;
}

// Reads the timing first, then the instruments, then the tracks: tracks expand over totalSteps()
// and look instruments up by name.
std::unique_ptr<Sequence> readSequence(Reader r, const InstrumentLibrary& shared) {
  auto seq = std::make_unique<Sequence>();
  seq->tempo = r.number("tempo", 100, 20, 400);
  seq->bars = r.integer("bars", 4, 1, 256);
  seq->beatsPerBar = r.integer("beatsPerBar", 4, 1, 16);
  seq->stepsPerBeat = r.integer("stepsPerBeat", 4, 1, 16);
  seq->swing = r.number("swing", 0, 0, 0.5f);
  seq->section = r.flag("section", false);
  if (seq->section && r.has("loop")) r.fail("loop", "a section does not loop on its own (the music player joins it)");
  // Without the member a plain sequence loops and a section does not.
  seq->loop = r.flag("loop", !seq->section);
  if (r.has("gain") && !seq->section) r.fail("gain", "only a section has a fixed gain (other clips are normalised)");
  seq->gain = r.number("gain", 1, 0, 16);
  // Limits render time and memory. At tempo 100 in 4/4 a bar lasts 2.4 s, so 26 bars come to 62.4
  // s and are refused.
  if (seq->totalSteps() * seq->stepSeconds() > 60.0) r.fail("bars", "sequence longer than 60 seconds");
  std::map<std::string, std::shared_ptr<const Patch>> local;
  if (r.has("instruments")) {
    const nlohmann::json& list = *r.get("instruments");
    if (!list.is_object()) r.fail("instruments", "expected an object of name: instrument");
    for (auto it = list.begin(); it != list.end(); ++it) {
      // Names are free text, so they are escaped before they become part of the pointer in
      // messages.
      Reader ir(it.value(), r.file(), r.at("instruments") + "/" + escapeJsonPointer(it.key()));
      auto p = std::make_shared<Patch>(readPatch(ir, true));
      ir.finish();
      local[it.key()] = std::move(p);
    }
  }
  const nlohmann::json& tracks = r.array("tracks");
  if (tracks.empty()) r.fail("tracks", "needs at least one track");
  // Refers to local and *seq, both of which live through the loop. The tracks keep shared
  // ownership of their patches, so these survive when local goes.
  const TrackReadContext ctx{*seq, local, shared};
  for (std::size_t i = 0; i < tracks.size(); ++i)
    seq->tracks.push_back(readTrack(Reader(tracks[i], r.file(), r.at("tracks") + "/" + std::to_string(i)), ctx));
  seq->fx = readFxList(r, "fx");
  r.finish();
  return seq;
}

}  // namespace

// Builds a complete recipe or throws DataError at the first fault. Members that do not go with the
// chosen source are refused, not ignored.
std::shared_ptr<const Recipe> parseRecipe(const nlohmann::json& j, const std::string& file, const std::string& pointer,
                                          const InstrumentLibrary& shared) {
  Reader r(j, file, pointer);
  auto recipe = std::make_shared<Recipe>();
  const int kinds = r.has("layers") + r.has("sequence") + r.has("file");
  if (kinds != 1) r.fail("", "give exactly one of layers, sequence or file");
  if (r.has("file")) {
    recipe->file = r.text("file", "");
    if (recipe->file.empty()) r.fail("file", "empty file name");
    // A file plays at its recorded level unless the recipe asks for a peak.
    recipe->normalise = r.has("peak");
    recipe->rate = 0;
  } else {
    // The wide range lets a wrong rate through to the next check, whose message names the two that
    // are supported. Sequences default to the lower rate, which halves their samples.
    recipe->rate = r.integer("rate", r.has("sequence") ? 22050 : 44100, 0, 1 << 20);
    if (recipe->rate != 22050 && recipe->rate != 44100)
      r.fail("rate", "sample rate " + std::to_string(recipe->rate) + " (use 22050 or 44100)");
  }
  // The top limit leaves a little room below full scale.
  recipe->peak = r.number("peak", 0.9f, 0.01f, 0.98f);
  recipe->loop = r.flag("loop", false);
  recipe->length = r.number("length", 0, 0, 60);
  recipe->crossfade = r.number("crossfade", 0.05f, 0, 2);
  if (r.has("layers")) {
    recipe->patch = readPatch(r, false);
    // A single sound ends by itself, but nothing in the layers says where a loop should turn
    // round.
    if (recipe->loop && recipe->length <= 0) r.fail("length", "a looping sound needs its loop length");
    if (recipe->loop && recipe->crossfade * 2 > recipe->length) r.fail("crossfade", "longer than half the loop");
  } else if (r.has("sequence")) {
    if (r.has("length")) r.fail("length", "a sequence is as long as its bars");
    if (r.has("loop")) r.fail("loop", "set loop inside the sequence");
    recipe->sequence = readSequence(r.child("sequence"), shared);
    // render looks at the recipe's flag, so the two have to agree.
    recipe->loop = recipe->sequence->loop;
    if (recipe->sequence->section) {
      if (r.has("peak")) r.fail("peak", "a section keeps the level of its sequence's gain; peak does not apply");
      // Bringing each section to the same peak would undo the level set by its gain.
      recipe->normalise = false;
    }
  }
  r.finish();
  return recipe;
}

// Faults are collected, not thrown: a broken instrument is left out with a message, and the others
// still load.
InstrumentLibrary parseInstruments(const nlohmann::json& j, const std::string& file, const std::string& pointer,
                                   std::vector<std::string>& errors) {
  InstrumentLibrary out;
  if (!j.is_object()) {
    errors.push_back(DataError(file, pointer, "expected an object of name: instrument, got " + describeJson(j)).what());
    return out;
  }
  for (auto it = j.begin(); it != j.end(); ++it) {
    try {
      Reader r(it.value(), file, pointer + "/" + escapeJsonPointer(it.key()));
      auto p = std::make_shared<Patch>(readPatch(r, true));
      r.finish();
      out.emplace_back(it.key(), std::move(p));
    } catch (const DataError& e) {
      errors.push_back(std::string("instrument \"") + it.key() + "\": " + e.what());
    }
  }
  return out;
}

// ---------------------------------------------------------------------------------------
// Rendering
// ---------------------------------------------------------------------------------------
namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// A small generator of our own: std's distributions differ between library versions.
class Noise {
 public:
  // Mixes the seed thoroughly so that neighbouring seeds such as 1 and 2 start at unrelated
  // points. The final | 1 keeps the state from being 0, where the shifts in next() would stay for
  // good.
  explicit Noise(std::uint32_t seed) {
    std::uint64_t z = seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    state_ = static_cast<std::uint32_t>(z ^ (z >> 31)) | 1u;
  }
  // A xorshift step. The sequence depends on the seed alone, so both the seed and the number of
  // draws affect what is heard.
  std::uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // The top 24 bits fit a float exactly, so the result cannot round up to 1.
  float unit() { return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f); }  // [0, 1)
  float bipolar() { return unit() * 2.0f - 1.0f; }

 private:
  std::uint32_t state_;
};

// Twelve semitones double the frequency: 69 gives 440 Hz, 57 gives 220 and 81 gives 880.
float midiToHz(int midi) { return 440.0f * std::exp2((static_cast<float>(midi) - 69.0f) / 12.0f); }

// Exponential segments reach their target exactly at the segment's end (unlike a plain
// exponential, which never does and would leave a click where it is cut).
float shapeFall(float x, Curve c) {
  x = std::clamp(x, 0.0f, 1.0f);
  if (c == Curve::Linear) return 1.0f - x;
  constexpr float k = 5.0f;
  static const float kEnd = std::exp(-k);
  // Shifted and scaled to run from exactly 1 at x = 0 to exactly 0 at x = 1. Halfway it is down to
  // about 0.076, where the linear curve is at 0.5.
  return (std::exp(-k * x) - kEnd) / (1.0f - kEnd);
}

// An envelope tied to a key time. levelAt gives the level at any time from 0, and end() tells when
// it has become silent for good.
struct EnvelopeShape {
  Envelope e;
  float gate;  // seconds the key is held
  float levelAt(float t) const {
    // After the key is let go, held stays at gate, so level is what the envelope had reached at
    // that moment. The release falls from there, without a jump even when the key goes up during
    // the attack.
    const float held = std::min(t, gate);
    float level;
    if (held < e.attack)
      level = e.attack > 0 ? held / e.attack : 1.0f;
    else if (held < e.attack + e.decay)
      level = e.sustain + (1.0f - e.sustain) * shapeFall((held - e.attack) / e.decay, e.curve);
    else
      level = e.sustain;
    if (t <= gate) return level;
    if (e.release <= 0) return 0.0f;
    return level * shapeFall((t - gate) / e.release, e.curve);
  }
  float end() const {
    // With no sustain the sound is over after the decay, however long the key is held. If the key
    // is let go earlier, the release still follows.
    if (e.sustain <= 0.0f && gate >= e.attack + e.decay) return e.attack + e.decay;
    return gate + e.release;
  }
};

// PolyBLEP removes most of the aliasing of the naive saw and square at little cost.
float polyBlep(float t, float dt) {
  // t is the phase in cycles and dt its advance per sample. The correction is nonzero within one
  // sample of the wrap: -1 just after it and close to +1 just before, which rounds off the step.
  // Callers subtract it at a falling edge and add it at a rising one.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0f;
  }
  if (t > 1.0f - dt) {
    t = (t - 1.0f) / dt;
    return t * t + t + t + 1.0f;
  }
  return 0.0f;
}

// sin(2 pi x) from a table: the oscillators' hot path, exact enough (error < 1e-5).
float sineCycle(float x) {
  // The extra entry repeats the start of the cycle, so kTable[i + 1] exists for the last index
  // too.
  static const std::array<float, 4097> kTable = [] {
    std::array<float, 4097> t{};
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<float>(std::sin(2.0 * std::numbers::pi * i / 4096.0));
    return t;
  }();
  // Folds any phase into one cycle, negative ones included.
  x -= std::floor(x);
  const float f = x * 4096.0f;
  // A tiny negative x can round to exactly 1 after the folding, which would give index 4096; the
  // limit keeps the read inside the table.
  const auto i = std::min<std::size_t>(static_cast<std::size_t>(f), 4095);
  const float frac = f - static_cast<float>(i);
  return kTable[i] + (kTable[i + 1] - kTable[i]) * frac;
}

// A rational soft clip shaped like tanh, flat beyond |x| = 3, at a fraction of the cost.
float softClip(float x) {
  // The formula reaches 1 at x = 3, as 3 * 36 / 108, so the flat part joins without a step.
  if (x >= 3.0f) return 1.0f;
  if (x <= -3.0f) return -1.0f;
  const float x2 = x * x;
  return x * (27.0f + x2) / (27.0f + 9.0f * x2);
}

// --- effect processors (stateful, so a loop can be run twice to reach its steady state) ---

class Processor {
 public:
  virtual ~Processor() = default;
  // Processes n samples in place. State carries over from one call to the next; offset is the
  // position of x[0] in the whole buffer, which sweeping filters use to find their cutoff.
  virtual void run(float* x, std::size_t n, std::size_t offset) = 0;
};

// The cutoff moves by equal ratios in equal times: from 200 to 800 Hz over 1 s it passes 400 Hz at
// 0.5 s. After the sweep it stays at the target. total is used as the span when the effect gives
// no time.
float sweepCutoff(const Fx& fx, double t, double total) {
  if (fx.to <= 0) return fx.cutoff;
  const double span = fx.time > 0 ? fx.time : total;
  const double x = span > 0 ? std::clamp(t / span, 0.0, 1.0) : 1.0;
  return static_cast<float>(fx.cutoff * std::pow(static_cast<double>(fx.to) / fx.cutoff, x));
}

// A gentle filter without resonance, 6 dB per octave. The high pass is the input minus the
// low-passed signal.
class OnePole : public Processor {
 public:
  OnePole(const Fx& fx, int rate, std::size_t total) : fx_(fx), rate_(rate), total_(total) {}
  void run(float* x, std::size_t n, std::size_t offset) override {
    const bool high = fx_.type == FxType::HighPass;
    float y = y_;
    float a = coeff(offset);
    for (std::size_t i0 = 0; i0 < n; i0 += 16) {
      // A sweep needs a new coefficient for each block of 16 samples; a fixed cutoff keeps the one
      // computed before the loop.
      if (i0 > 0 && fx_.to > 0) a = coeff(offset + i0);
      const std::size_t end = std::min(n, i0 + 16);
      if (high) {
        for (std::size_t i = i0; i < end; ++i) {
          y += a * (x[i] - y);
          x[i] -= y;
        }
      } else {
        for (std::size_t i = i0; i < end; ++i) {
          y += a * (x[i] - y);
          x[i] = y;
        }
      }
    }
    y_ = y;
  }

 private:
  float coeff(std::size_t at) const {
    // Held below half the sample rate. A recipe may ask for 20000 Hz, but at 22050 samples per
    // second the limit is 9922.5 Hz.
    const float fc = std::clamp(sweepCutoff(fx_, static_cast<double>(at) / rate_, static_cast<double>(total_) / rate_),
                                10.0f, 0.45f * rate_);
    return 1.0f - std::exp(-kTwoPi * fc / rate_);
  }
  Fx fx_;
  int rate_;
  std::size_t total_;
  float y_ = 0.0f;
};

// The usual biquad cookbook forms: resonant low/high pass and constant-peak band pass.
class Biquad : public Processor {
 public:
  Biquad(const Fx& fx, int rate, std::size_t total) : fx_(fx), rate_(rate), total_(total) {}
  void run(float* x, std::size_t n, std::size_t offset) override {
    // The last two inputs and outputs carry over between calls, so splitting a signal into several
    // runs leaves no seam.
    float x1 = x1_, x2 = x2_, y1 = y1_, y2 = y2_;
    for (std::size_t i0 = 0; i0 < n; i0 += 16) {
      // The coefficients of a sweeping filter move every 16 samples.
      if (i0 == 0 || fx_.to > 0) design(offset + i0);
      const float b0 = b0_, b1 = b1_, b2 = b2_, a1 = a1_, a2 = a2_;
      const std::size_t end = std::min(n, i0 + 16);
      for (std::size_t i = i0; i < end; ++i) {
        const float in = x[i];
        const float out = b0 * in + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        // The older values move first; the other way round both would hold the newest one.
        x2 = x1;
        x1 = in;
        y2 = y1;
        y1 = out;
        x[i] = out;
      }
    }
    x1_ = x1;
    x2_ = x2;
    y1_ = y1;
    y2_ = y2;
  }

 private:
  // Computes the coefficients for the cutoff at sample position at, leaving the filter's memory
  // alone, so a sweep goes on without a break.
  void design(std::size_t at) {
    const float fc = std::clamp(sweepCutoff(fx_, static_cast<double>(at) / rate_, static_cast<double>(total_) / rate_),
                                10.0f, 0.45f * rate_);
    const float w = kTwoPi * fc / rate_;
    const float cw = std::cos(w), sw = std::sin(w);
    const float q = fx_.q > 0 ? fx_.q : 0.707f;
    const float alpha = sw / (2.0f * q);
    const float a0 = 1.0f + alpha;
    float b0, b1, b2;
    switch (fx_.type) {
      case FxType::LowPass:
        b0 = (1.0f - cw) * 0.5f;
        b1 = 1.0f - cw;
        b2 = b0;
        break;
      case FxType::HighPass:
        b0 = (1.0f + cw) * 0.5f;
        b1 = -(1.0f + cw);
        b2 = b0;
        break;
      // Band pass: gain 1 at the centre frequency, whatever the q.
      default:
        b0 = alpha;
        b1 = 0.0f;
        b2 = -alpha;
        break;
    }
    // Dividing by a0 here saves the division in the sample loop.
    b0_ = b0 / a0;
    b1_ = b1 / a0;
    b2_ = b2 / a0;
    a1_ = -2.0f * cw / a0;
    a2_ = (1.0f - alpha) / a0;
  }
  Fx fx_;
  int rate_;
  std::size_t total_;
  float b0_ = 0, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  float x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

class Distortion : public Processor {
 public:
  // norm_ brings an input of 1 back to 1 after clipping. At drive 2, softClip gives 62/63, so
  // norm_ is about 1.016. The smallest drive a recipe can give is 0.1, which keeps the divisor
  // above zero.
  explicit Distortion(const Fx& fx) : fx_(fx), norm_(1.0f / softClip(fx.drive)) {}
  void run(float* x, std::size_t n, std::size_t) override {
    for (std::size_t i = 0; i < n; ++i) {
      const float wet = softClip(fx_.drive * x[i]) * norm_;
      x[i] += fx_.mix * (wet - x[i]);
    }
  }

 private:
  Fx fx_;
  float norm_;
};

class Echo : public Processor {
 public:
  // The line is as long as the delay, 11025 samples for 0.25 s at 44100, and has at least one
  // sample so that the ring index stays valid.
  Echo(const Fx& fx, int rate)
      : fx_(fx), line_(std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(fx.delay * rate))), 0.0f) {}
  void run(float* x, std::size_t n, std::size_t) override {
    float* line = line_.data();
    const std::size_t len = line_.size();
    std::size_t pos = pos_;
    const float fb = fx_.feedback, mix = fx_.mix;
    for (std::size_t i = 0; i < n; ++i) {
      // Reading before writing makes the delay exactly the length of the line. The first echo
      // comes back at mix, each later one weaker by the feedback.
      const float d = line[pos];
      line[pos] = x[i] + d * fb;
      if (++pos == len) pos = 0;
      x[i] += mix * d;
    }
    pos_ = pos;
  }

 private:
  Fx fx_;
  Samples line_;
  std::size_t pos_ = 0;
};

// Four damped combs into two all-passes: enough room for a moody loop or a rumble tail.
class Reverb : public Processor {
 public:
  // The four comb lengths are spread so that their echoes do not fall together. They scale with
  // the sample rate and the room size; the added 1 keeps every line from being empty.
  Reverb(const Fx& fx, int rate) : fx_(fx) {
    static constexpr int kComb[4] = {1116, 1188, 1277, 1356};
    static constexpr int kAll[2] = {556, 441};
    const float scale = static_cast<float>(rate) / 44100.0f * (0.6f + 0.6f * fx.room);
    for (int i = 0; i < 4; ++i) combs_[i].line.assign(static_cast<std::size_t>(kComb[i] * scale) + 1, 0.0f);
    for (int i = 0; i < 2; ++i) all_[i].line.assign(static_cast<std::size_t>(kAll[i] * scale) + 1, 0.0f);
    // At most 0.97 for room 1, so the combs lose energy on every pass.
    feedback_ = 0.7f + 0.27f * fx.room;
  }
  // Seconds until the longest comb has fallen by 60 dB.
  static float tail(const Fx& fx, int rate) {
    // These two values repeat the constructor's formulas and have to change together with them, or
    // the buffers would be sized for the wrong tail.
    const float scale = static_cast<float>(rate) / 44100.0f * (0.6f + 0.6f * fx.room);
    const float g = 0.7f + 0.27f * fx.room;
    // Counts the passes until the level is at 0.001, times the length of a pass. For room 0.7 the
    // feedback is 0.889, about 59 passes of 31 ms, so roughly 1.8 s. The sample rate cancels out.
    return 1356.0f * scale / rate * std::log(0.001f) / std::log(g);
  }
  void run(float* x, std::size_t n, std::size_t) override {
    // State in locals: x could alias the members, which would otherwise be stored every sample.
    float* line[4];
    std::size_t len[4], pos[4];
    float store[4];
    for (int c = 0; c < 4; ++c) {
      line[c] = combs_[c].line.data();
      len[c] = combs_[c].line.size();
      pos[c] = combs_[c].pos;
      store[c] = combs_[c].store;
    }
    float* ap[2] = {all_[0].line.data(), all_[1].line.data()};
    std::size_t apLen[2] = {all_[0].line.size(), all_[1].line.size()};
    std::size_t apPos[2] = {all_[0].pos, all_[1].pos};
    // The factor 0.25 averages the four combs.
    const float fb = feedback_, damp = fx_.damp, keep = 1.0f - fx_.damp, gain = 0.25f * fx_.mix;
    for (std::size_t i = 0; i < n; ++i) {
      const float in = x[i];
      float wet = 0.0f;
      for (int c = 0; c < 4; ++c) {
        const float d = line[c][pos[c]];
        // A one-pole low pass inside the feedback path: high tones fade sooner than low ones, the
        // more so the larger damp is.
        store[c] = d * keep + store[c] * damp;
        line[c][pos[c]] = in + store[c] * fb;
        if (++pos[c] == len[c]) pos[c] = 0;
        wet += d;
      }
      for (int k = 0; k < 2; ++k) {
        const float d = ap[k][apPos[k]];
        // Stored before wet is replaced below, since the line needs the value that came in. These
        // stages blur the separate comb echoes into a denser tail.
        ap[k][apPos[k]] = wet + d * 0.5f;
        if (++apPos[k] == apLen[k]) apPos[k] = 0;
        wet = d - wet;
      }
      // The dry signal keeps its full level; mix only sets how much reverb is added.
      x[i] = in + gain * wet;
    }
    for (int c = 0; c < 4; ++c) {
      combs_[c].pos = pos[c];
      combs_[c].store = store[c];
    }
    all_[0].pos = apPos[0];
    all_[1].pos = apPos[1];
  }

 private:
  // One delay line with its ring position and the memory of its damping filter.
  struct Comb {
    Samples line;
    std::size_t pos = 0;
    float store = 0.0f;
  };
  struct AllPass {
    Samples line;
    std::size_t pos = 0;
  };
  Fx fx_;
  Comb combs_[4];
  AllPass all_[2];
  float feedback_;
};

// total is the length in samples of the buffer to be processed, which a filter sweep without a
// time of its own stretches over.
std::unique_ptr<Processor> makeProcessor(const Fx& fx, int rate, std::size_t total) {
  switch (fx.type) {
    case FxType::LowPass:
    case FxType::HighPass:
      if (fx.q <= 0) return std::make_unique<OnePole>(fx, rate, total);
      return std::make_unique<Biquad>(fx, rate, total);
    case FxType::BandPass:
      return std::make_unique<Biquad>(fx, rate, total);
    case FxType::Distortion:
      return std::make_unique<Distortion>(fx);
    case FxType::Delay:
      return std::make_unique<Echo>(fx, rate);
    case FxType::Reverb:
      return std::make_unique<Reverb>(fx, rate);
  }
  return nullptr;
}

float fxTail(const std::vector<Fx>& list, int rate) {
  float tail = 0.0f;
  for (const Fx& fx : list) {
    if (fx.type == FxType::Delay) {
      const float repeats = fx.feedback > 0.001f ? std::ceil(std::log(0.001f) / std::log(fx.feedback)) : 1.0f;
      tail += std::min(4.0f, fx.delay * (repeats + 1.0f));
    } else if (fx.type == FxType::Reverb) {
      tail += std::min(6.0f, Reverb::tail(fx, rate));
    }
  }
  return tail;
}

// The buffer keeps its length, so callers first extend it with zeros by fxTail if the ringing is
// to be heard.
void applyFx(const std::vector<Fx>& list, Samples& buf, int rate) {
  for (const Fx& fx : list) makeProcessor(fx, rate, buf.size())->run(buf.data(), buf.size(), 0);
}

// A loop's effects first run over its last stretch (as long as the effect rings) to reach
// the state they would be in when the loop comes round, so echoes and reverb that ring over
// the seam come back in at the start as they do when the loop repeats.
void applyFxLooped(const std::vector<Fx>& list, Samples& buf, int rate) {
  for (const Fx& fx : list) {
    auto p = makeProcessor(fx, rate, buf.size());
    // Distortion treats every sample on its own and has no state to prepare.
    if (fx.type != FxType::Distortion) {
      const float ring = fx.type == FxType::Delay || fx.type == FxType::Reverb ? fxTail({fx}, rate) : 0.05f;
      const std::size_t warm = std::min(buf.size(), static_cast<std::size_t>(std::ceil(ring * rate)));
      // A copy, so the warm-up leaves the buffer itself untouched; just the processor's state is
      // carried into the real run. The offset places a sweep where it stands at the end of the
      // loop.
      Samples lead(buf.end() - static_cast<std::ptrdiff_t>(warm), buf.end());
      p->run(lead.data(), lead.size(), buf.size() - warm);
    }
    p->run(buf.data(), buf.size(), 0);
  }
}

// --- layers and patches ---

// One oscillator's running state; block() makes up to 16 samples with pitch and level ramped
// linearly, one copy per waveform so the inner loop carries no branch on it.
struct Osc {
  // References to the layer and its noise source, both of which must outlive the oscillator. phase
  // is in cycles, inv is the length of a sample in seconds.
  const Layer& l;
  Noise& noise;
  double phase;
  float inv;
  float b0 = 0, b1 = 0, b2 = 0, brown = 0;  // coloured noise state

  template <Wave W>
  void block(float* out, std::size_t len, float hz0, float hz1, float amp0, float amp1) {
    // Ramps are defined over a full block of 16, so a shorter last block simply stops partway
    // along them.
    constexpr float kStep = 1.0f / 16.0f;
    const float dustChance = l.density * inv;
    // Locals, not members: out may alias them as far as the compiler knows.
    double ph = phase;
    float c0 = b0, c1 = b1, c2 = b2, br = brown;
    for (std::size_t j = 0; j < len; ++j) {
      const float frac = static_cast<float>(j) * kStep;
      const float amp = amp0 + (amp1 - amp0) * frac;
      float s;
      if constexpr (W == Wave::Noise) {
        const float w = noise.bipolar();
        if (l.noise == NoiseColour::White) {
          s = w;
        } else if (l.noise == NoiseColour::Pink) {
          // Pink noise: three low passes with different corners are summed, which comes close to a
          // slope of 3 dB per octave.
          c0 = 0.99765f * c0 + w * 0.0990460f;
          c1 = 0.96300f * c1 + w * 0.2965164f;
          c2 = 0.57000f * c2 + w * 1.0526913f;
          s = (c0 + c1 + c2 + w * 0.1848f) * 0.22f;
        } else {
          // Brown noise sums up the white noise with a slight leak that keeps it from wandering
          // off; the factor after it makes up for the low level.
          br = (br + 0.02f * w) / 1.02f;
          s = br * 3.5f;
        }
      } else if constexpr (W == Wave::Dust) {
        // Each sample has a chance of density / rate to be an impulse, 30 in 44100 by default,
        // with a random height and sign.
        s = noise.unit() < dustChance ? noise.bipolar() : 0.0f;
      } else {
        const float hz = hz0 + (hz1 - hz0) * frac;
        // Limited to half a cycle per sample, the highest pitch the rate can carry. It also means
        // one subtraction is enough to bring the phase back below 1.
        const float dt = std::min(hz * inv, 0.5f);
        const float p = static_cast<float>(ph);
        if constexpr (W == Wave::Sine) {
          s = sineCycle(p);
        } else if constexpr (W == Wave::Saw) {
          s = 2.0f * p - 1.0f - polyBlep(p, dt);
        } else if constexpr (W == Wave::Square) {
          // q is the phase counted from the falling edge: at p = duty it wraps to 0. Each of the
          // two edges then gets its own correction.
          float q = p + 1.0f - l.duty;
          if (q >= 1.0f) q -= 1.0f;
          s = (p < l.duty ? 1.0f : -1.0f) + polyBlep(p, dt) - polyBlep(q, dt);
        } else {
          // The quarter-cycle shift makes the triangle start at 0 and rise, like the sine.
          float q = p + 0.25f;
          if (q >= 1.0f) q -= 1.0f;
          s = 1.0f - 4.0f * std::abs(q - 0.5f);
        }
        ph += dt;
        if (ph >= 1.0) ph -= 1.0;
      }
      out[j] = s * amp;
    }
    phase = ph;
    b0 = c0;
    b1 = c1;
    b2 = c2;
    brown = br;
  }
};

// Lengthens v to n samples (zeros) in storage of exactly n: the vector's own growth would
// double a long buffer's storage just to add its tail.
void growTo(Samples& v, std::size_t n) {
  // Only lengthens; a shorter n leaves the samples alone.
  if (n <= v.size()) return;
  if (n > v.capacity()) v.reserve(n);
  v.resize(n, 0.0f);
}

EnvelopeShape envelopeOf(const Layer& l, float gate) {
  // A negative gate marks a sound without a key, which is then held for attack + decay + hold.
  return {l.env, gate >= 0 ? gate : l.env.attack + l.env.decay + l.env.hold};
}

// Samples one layer renders: its envelope and what its effects ring on.
std::size_t layerFrames(const Layer& l, int rate, float gate) {
  return static_cast<std::size_t>(std::ceil((envelopeOf(l, gate).end() + fxTail(l.fx, rate)) * rate));
}

// Delay in whole samples. Sizing and mixing both use this function, so they agree on where a layer
// starts.
std::size_t layerDelay(const Layer& l, int rate) { return static_cast<std::size_t>(std::lround(l.delay * rate)); }

// Samples renderPatch makes, worked out beforehand so that its buffer (and the track's bus
// it goes into) is taken once at its full size rather than grown note by note.
std::size_t patchFrames(const Patch& p, int rate, std::size_t notes, float gate) {
  // Layers sound at the same time, so the longest one counts, not the sum. A layer of no length is
  // left out along with its delay, as renderLayer returns early for it as well.
  std::size_t frames = 0;
  if (notes > 0)
    for (const Layer& l : p.layers)
      if (const std::size_t n = layerFrames(l, rate, gate); n > 0) frames = std::max(frames, layerDelay(l, rate) + n);
  return frames + static_cast<std::size_t>(std::ceil(fxTail(p.fx, rate) * rate));
}

// Adds one layer into out (which it grows as needed). noteHz 0 outside instruments; gate < 0
// for a one-shot sound, whose envelope then holds for attack + decay + hold.
// buf is where the layer renders before it is mixed in (its storage reused note after note).
void renderLayer(const Layer& l, int rate, float noteHz, float gate, Samples& out, Samples& buf) {
  EnvelopeShape env = envelopeOf(l, gate);
  const auto n = layerFrames(l, rate, gate);
  if (n == 0) return;
  buf.assign(n, 0.0f);
  // The oscillator runs up to the envelope's end; the rest of buf stays zero and gives the layer's
  // effects room to ring.
  const auto active = static_cast<std::size_t>(std::ceil(env.end() * rate));

  // 1200 cents make an octave, so a detune of 1200 doubles the pitch.
  const float base = (l.relative ? noteHz * l.ratio : l.freq) * std::exp2(l.detune / 1200.0f);
  // Both kinds of sweep are turned into semitones: from 440 to 220 Hz is -12. The floor under base
  // avoids a division by zero.
  const float sweepSemis = !l.sweep      ? 0.0f
                           : l.sweepToHz ? 12.0f * std::log2(l.sweepTo / std::max(base, 1e-3f))
                                         : l.sweepSemis;
  const float sweepEndHz = base * std::exp2(sweepSemis / 12.0f);
  // New generators for every call, so a note sounds exactly the same each time it is rendered;
  // renderSequence's note cache depends on this.
  Noise noise(l.seed);
  Noise lfoNoise(l.vibSeed);
  float lfoFrom = lfoNoise.bipolar(), lfoTo = lfoNoise.bipolar();
  double lfoPhase = 0.0;
  float lastT = 0.0f;
  // Pitch, envelope and tremolo move slowly next to the waveform: they are worked out every
  // kBlock samples and ramped in between, which keeps long pads and loops cheap to build.
  auto pitchAt = [&](float t) {
    // Pitch in Hz at time t. With random vibrato it advances the LFO by the time since the last
    // call, so it has to be called once per point and in rising order.
    float hz = base;
    if (l.sweep) {
      const float x = std::min(t / l.sweepTime, 1.0f);
      // After sweepTime x stays at 1 and the pitch rests on the target.
      hz = l.sweepCurve == Curve::Exp ? base * std::exp2(sweepSemis * x / 12.0f) : base + (sweepEndHz - base) * x;
    }
    if (l.vibDepth > 0.0f) {
      float v;
      if (l.vibShape == LfoShape::Sine) {
        v = sineCycle(l.vibRate * t);
      } else {
        lfoPhase += l.vibRate * (t - lastT);
        while (lfoPhase >= 1.0) {
          lfoPhase -= 1.0;
          lfoFrom = lfoTo;
          lfoTo = lfoNoise.bipolar();
        }
        // Half a cosine eases from 0 to 1 over the cycle, so the pitch glides through each random
        // value without a corner.
        const float s = 0.5f - 0.5f * sineCycle(0.25f + 0.5f * static_cast<float>(lfoPhase));
        v = lfoFrom + (lfoTo - lfoFrom) * s;
      }
      hz *= std::exp2(l.vibDepth * v / 12.0f);
    }
    lastT = t;
    return hz;
  };
  auto ampAt = [&](float t) {
    float amp = env.levelAt(t);
    // Starts at full level and dips to 1 - tremDepth half a cycle later; it never raises the
    // level.
    if (l.tremDepth > 0.0f) amp *= 1.0f - l.tremDepth * (0.5f - 0.5f * sineCycle(0.25f + l.tremRate * t));
    return amp;
  };
  Osc osc{l, noise, l.phase, 1.0f / static_cast<float>(rate)};
  const float inv = osc.inv;
  const std::size_t count = std::min(active, n);
  constexpr std::size_t kBlock = 16;
  float hzEnd = pitchAt(0.0f), ampEnd = ampAt(0.0f);
  for (std::size_t i0 = 0; i0 < count; i0 += kBlock) {
    // Each block starts from the values the last one ended on, which keeps pitch and level free of
    // steps.
    const float hzStart = hzEnd, ampStart = ampEnd;
    // Taken a full block ahead even when fewer samples remain, because Osc::block spreads its ramp
    // over 16.
    const float tEnd = static_cast<float>(i0 + kBlock) * inv;
    hzEnd = pitchAt(tEnd);
    ampEnd = ampAt(tEnd);
    const std::size_t len = std::min(kBlock, count - i0);
    float* o = buf.data() + i0;
    // The waveform is chosen once per block, outside the sample loop.
    switch (l.wave) {
      case Wave::Sine:
        osc.block<Wave::Sine>(o, len, hzStart, hzEnd, ampStart, ampEnd);
        break;
      case Wave::Saw:
        osc.block<Wave::Saw>(o, len, hzStart, hzEnd, ampStart, ampEnd);
        break;
      case Wave::Square:
        osc.block<Wave::Square>(o, len, hzStart, hzEnd, ampStart, ampEnd);
        break;
      case Wave::Triangle:
        osc.block<Wave::Triangle>(o, len, hzStart, hzEnd, ampStart, ampEnd);
        break;
      case Wave::Noise:
        osc.block<Wave::Noise>(o, len, hzStart, hzEnd, ampStart, ampEnd);
        break;
      case Wave::Dust:
        osc.block<Wave::Dust>(o, len, hzStart, hzEnd, ampStart, ampEnd);
        break;
    }
  }
  // Effects come before the layer's gain, so changing the gain does not change how hard a
  // distortion is driven.
  applyFx(l.fx, buf, rate);

  const std::size_t start = layerDelay(l, rate);
  growTo(out, start + n);
  for (std::size_t i = 0; i < n; ++i) out[start + i] += buf[i] * l.gain;
}

// Every note of a chord goes through one set of the patch's effects, as through one filter
// of a paraphonic synth: a third of the cost of filtering each note, and it sounds the same.
// out is emptied first (its storage kept); scratch is where each layer renders.
void renderPatchInto(const Patch& p, int rate, std::span<const float> notesHz, float gate, Samples& out,
                     Samples& scratch) {
  // clear() keeps the storage, which makes a reused buffer cheap.
  out.clear();
  out.reserve(patchFrames(p, rate, notesHz.size(), gate));
  for (float hz : notesHz)
    for (const Layer& l : p.layers) renderLayer(l, rate, hz, gate, out, scratch);
  const float tail = fxTail(p.fx, rate);
  // Room for the patch's effects to ring out, added before they run.
  growTo(out, out.size() + static_cast<std::size_t>(std::ceil(tail * rate)));
  applyFx(p.fx, out, rate);
  if (p.gain != 1.0f)
    for (float& s : out) s *= p.gain;
}

// --- sequences ---

Samples renderSequence(const Sequence& seq, int rate, Samples& scratch) {
  const double stepSec = seq.stepSeconds();
  // Length of the bars in samples: 9.6 s at 22050 is 211680.
  const auto loopLen = static_cast<std::size_t>(std::lround(seq.totalSteps() * stepSec * rate));
  // Key time in whole samples, so that equal notes compare equal as cache keys. Four steps of 0.15
  // s at gate 0.9 and 22050 give 11907.
  auto gateOf = [&](const Track& t, const Event& e) { return std::lround(e.lengthSteps * stepSec * t.gate * rate); };
  auto startOf = [&](const Event& e) {
    double start = e.startStep * stepSec;
    // Swing delays every second step by a share of a step: at 0.5 with steps of 0.15 s, odd steps
    // come 0.075 s late.
    if (e.startStep % 2 == 1) start += seq.swing * stepSec;
    return static_cast<std::size_t>(std::lround(start * rate));
  };
  // A track's bus and the mix are taken at their full lengths at once, not grown as notes
  // ring past the end (each growth a copy of the whole).
  auto busFrames = [&](const Track& t) {
    std::size_t n = loopLen;
    // In a loop whatever rings past the end is wrapped round, so the bus stays at the loop's
    // length.
    if (seq.loop) return n;
    for (const Event& e : t.events) {
      const float gate = static_cast<float>(gateOf(t, e)) / rate;
      n = std::max(n, startOf(e) + patchFrames(*t.instrument, rate, e.notes.size(), gate));
    }
    return n + static_cast<std::size_t>(std::ceil(fxTail(t.fx, rate) * rate));
  };
  std::size_t mixFrames = loopLen;
  for (const Track& t : seq.tracks) mixFrames = std::max(mixFrames, busFrames(t));
  if (!seq.loop) mixFrames += static_cast<std::size_t>(std::ceil(fxTail(seq.fx, rate) * rate));
  Samples mix;
  mix.reserve(mixFrames);
  // Starts with the full bars, so that silent steps at the end still take up their time.
  mix.resize(loopLen, 0.0f);
  std::uint32_t trackIndex = 0;
  for (const Track& t : seq.tracks) {
    // The same instrument, notes and length sound the same every time: render them once, and
    // let each go after its last use. Kept per track, since tracks play their own instruments:
    // a long section's notes would otherwise all stay in memory until its last track is done.
    using Key = std::pair<std::vector<int>, long>;
    struct Note {
      // Events that still need this rendering; at 0 the samples are freed.
      int usesLeft = 0;
      Samples samples;
    };
    std::map<Key, Note> cache;
    // A first pass counts the uses, so that the loop below knows at each event whether the note
    // comes again.
    for (const Event& e : t.events) ++cache[Key(e.notes, gateOf(t, e))].usesLeft;
    Samples bus;
    bus.reserve(busFrames(t));
    bus.resize(loopLen, 0.0f);
    // Seeded by the track's number, so each track varies in its own way and the same way in every
    // build.
    Noise human(0x5eed0000u + trackIndex++);
    // A note played once is rendered into a buffer kept for the next such note.
    Samples once;
    for (const Event& e : t.events) {
      const long gateSamples = gateOf(t, e);
      const float gate = static_cast<float>(gateSamples) / rate;
      // Velocity is applied while mixing, not in the cached samples, so loud and soft hits can
      // share one rendering.
      float vel = e.velocity * t.gain;
      // Only ever makes a note softer: 0.2 gives a factor between 0.8 and 1.
      if (t.humanize > 0) vel *= 1.0f - t.humanize * human.unit();
      const std::size_t at = startOf(e);
      const auto it = cache.find(Key(e.notes, gateSamples));
      Note& note = it->second;
      // True when the note comes again or was rendered earlier. A note used once fails both tests
      // and goes through the shared buffer.
      const bool kept = note.usesLeft > 1 || !note.samples.empty();
      Samples& b = kept ? note.samples : once;
      if (!kept || note.samples.empty()) {
        std::vector<float> hz;
        for (int n : e.notes) hz.push_back(midiToHz(n));
        renderPatchInto(*t.instrument, rate, hz, gate, b, scratch);
      }
      if (!seq.loop) {
        growTo(bus, at + b.size());
        for (std::size_t i = 0; i < b.size(); ++i) bus[at + i] += b[i] * vel;
      } else {
        // What rings past the end of a loop sounds again at its start.
        std::size_t from = 0, to = at % loopLen;
        while (from < b.size()) {
          // Copies up to the end of the loop, then goes on from its start. A sound longer than the
          // loop goes round several times.
          const std::size_t run = std::min(b.size() - from, loopLen - to);
          for (std::size_t i = 0; i < run; ++i) bus[to + i] += b[from + i] * vel;
          from += run;
          to = 0;
        }
      }
      // note and b may refer into the erased entry, so nothing after this may use them.
      if (--note.usesLeft == 0) cache.erase(it);
    }
    // The track's effects need their tail in the buffer before they run. A loop gets none, as its
    // ring returns at the start.
    if (!seq.loop) growTo(bus, bus.size() + static_cast<std::size_t>(std::ceil(fxTail(t.fx, rate) * rate)));
    if (seq.loop)
      applyFxLooped(t.fx, bus, rate);
    else
      applyFx(t.fx, bus, rate);
    // Tracks that are not looped can end at different times; the mix grows to the longest.
    growTo(mix, bus.size());
    for (std::size_t i = 0; i < bus.size(); ++i) mix[i] += bus[i];
  }
  if (seq.loop) {
    applyFxLooped(seq.fx, mix, rate);
  } else {
    growTo(mix, mix.size() + static_cast<std::size_t>(std::ceil(fxTail(seq.fx, rate) * rate)));
    applyFx(seq.fx, mix, rate);
  }
  return mix;
}

// --- finishing ---

void trimSilentEnd(Samples& s) {
  // The threshold follows the sound's own peak, so quiet sounds are not cut short. At least one
  // sample stays, even when all are zero.
  float peak = 0.0f;
  for (float v : s) peak = std::max(peak, std::abs(v));
  const float floor = peak * 1e-4f;  // -80 dB
  std::size_t end = s.size();
  while (end > 1 && std::abs(s[end - 1]) <= floor) --end;
  s.resize(end);
}

void removeDc(Samples& s, bool loop) {
  if (s.empty()) return;
  if (loop) {
    // A filter would leave a step at the seam; the mean is the loop's own DC.
    double sum = 0.0;
    for (float v : s) sum += v;
    const auto mean = static_cast<float>(sum / static_cast<double>(s.size()));
    for (float& v : s) v -= mean;
    return;
  }
  // A DC blocker, a high pass with its corner at about 3.5 Hz at 44100 samples per second, well
  // below what is heard.
  float x1 = 0.0f, y1 = 0.0f;
  for (float& v : s) {
    const float y = v - x1 + 0.9995f * y1;
    x1 = v;
    y1 = y;
    v = y;
  }
}

void normalise(Samples& s, float peak) {
  float max = 0.0f;
  for (float v : s) max = std::max(max, std::abs(v));
  // Near silence is left as it is; scaling it up would divide by almost nothing and boost noise.
  if (max < 1e-9f) return;
  const float g = peak / max;
  for (float& v : s) v *= g;
}

}  // namespace

// A rough measure of the work in samples to compute, for comparing recipes with each other. A file
// counts as 0. A sequence counts its length once per instrument layer on each track, however many
// notes are played.
double estimateCost(const Recipe& recipe) {
  if (!recipe.file.empty()) return 0.0;
  if (recipe.sequence) {
    const Sequence& q = *recipe.sequence;
    double layers = 0.0;
    for (const Track& t : q.tracks) layers += static_cast<double>(t.instrument->layers.size());
    return q.totalSteps() * q.stepSeconds() * recipe.rate * layers;
  }
  double seconds = 0.0;
  for (const Layer& l : recipe.patch.layers) {
    // A loop holds its keys for the loop's length, any other sound for its envelope, much as
    // render does.
    const EnvelopeShape env{l.env, recipe.loop ? recipe.length : l.env.attack + l.env.decay + l.env.hold};
    seconds += env.end() + fxTail(l.fx, recipe.rate);
  }
  return (seconds + fxTail(recipe.patch.fx, recipe.rate)) * recipe.rate;
}

// Produces the finished samples: make the raw sound, set its length, remove DC, fade the end, then
// set the level. Throws DataError when a file cannot be read.
Rendered render(const Recipe& recipe) {
  Rendered out;
  out.loop = recipe.loop;
  if (!recipe.file.empty()) {
    std::string error;
    const auto wav = readWav(assetRoot() / recipe.file, &error);
    if (!wav) throw DataError(recipe.file, "", error);
    out.sampleRate = wav->sampleRate;
    // Channels are mixed down to one. A file returns from here with its own sample rate; length,
    // trimming and fades are not applied to it.
    const std::vector<float> mono = wav->mono();
    out.samples.assign(mono.begin(), mono.end());
    if (recipe.normalise) normalise(out.samples, recipe.peak);
    return out;
  }
  const int rate = recipe.rate;
  out.sampleRate = rate;
  // Each layer renders into this before it is mixed in: one buffer for every note, not one each.
  Samples scratch;

  if (recipe.sequence) {
    out.samples = renderSequence(*recipe.sequence, rate, scratch);
    if (recipe.sequence->section) {
      const Sequence& q = *recipe.sequence;
      // The same formula as renderSequence's loop length, so it marks the exact sample where the
      // ring begins.
      out.bodyFrames = static_cast<std::size_t>(std::lround(q.totalSteps() * q.stepSeconds() * rate));
      for (float& v : out.samples) v *= q.gain;
    }
  } else if (recipe.loop) {
    const auto len = static_cast<std::size_t>(std::lround(recipe.length * rate));
    const auto fade = static_cast<std::size_t>(std::lround(recipe.crossfade * rate));
    Samples dry;
    // In a loop every layer's key is held for the whole loop.
    const float gate = static_cast<float>(len + fade) / static_cast<float>(rate);
    for (const Layer& l : recipe.patch.layers) renderLayer(l, rate, 0.0f, gate, dry, scratch);
    // Sets the length to exactly the loop plus its crossfade, padding layers that end early and
    // cutting those that ring longer.
    growTo(dry, len + fade);
    dry.resize(len + fade);
    // The part past the loop's end fades out over the start as the start fades in, so the
    // last sample of the loop runs on into the first without a step.
    for (std::size_t i = 0; i < fade; ++i) {
      const float x = (static_cast<float>(i) + 0.5f) / static_cast<float>(fade);
      // Sine and cosine have squares that add up to 1, which keeps the loudness even where the two
      // parts are unrelated.
      const float in = std::sin(0.5f * std::numbers::pi_v<float> * x);
      const float outGain = std::cos(0.5f * std::numbers::pi_v<float> * x);
      dry[i] = dry[i] * in + dry[len + i] * outGain;
    }
    dry.resize(len);
    // Run after the crossfade, on the final loop length, so that echoes come round at the right
    // distance.
    applyFxLooped(recipe.patch.fx, dry, rate);
    if (recipe.patch.gain != 1.0f)
      for (float& s : dry) s *= recipe.patch.gain;
    out.samples = std::move(dry);
  } else {
    // Notes are what renderPatchInto iterates over, so a sound without one passes a single entry.
    // Its pitch is not used, as layers outside an instrument have fixed frequencies.
    const float none = 0.0f;
    renderPatchInto(recipe.patch, rate, std::span<const float>(&none, 1), -1.0f, out.samples, scratch);
  }

  if (!recipe.loop) {
    trimSilentEnd(out.samples);
    // A given length is exact: a longer sound is cut and a shorter one padded with silence, even
    // after the trim above.
    if (recipe.length > 0) {
      const auto len = static_cast<std::size_t>(std::lround(recipe.length * rate));
      growTo(out.samples, len);
      out.samples.resize(len);
    }
    // A section's bars stay whole however quiet their end is; its ring is kept to two
    // seconds (faded over its last quarter), which is all that is heard over the next bars.
    growTo(out.samples, out.bodyFrames);
    const auto maxRing = static_cast<std::size_t>(2 * rate);
    if (recipe.sequence && recipe.sequence->section && out.samples.size() > out.bodyFrames + maxRing) {
      out.samples.resize(out.bodyFrames + maxRing);
      const std::size_t fade = maxRing / 4;
      for (std::size_t i = 0; i < fade; ++i)
        out.samples[out.samples.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
    }
  }
  // Comes before the last fade, because the filter can leave the final samples away from zero.
  removeDc(out.samples, recipe.loop);
  if (!recipe.loop) {
    // A short fade at the very end: a cut-off tail would click. A section fades only its
    // ring, never its bars, whose last sample meets the next section.
    const std::size_t room = out.samples.size() - std::min(out.bodyFrames, out.samples.size());
    // 4 ms, which is 176 samples at 44100. A section without any ring has no room and gets no
    // fade.
    const std::size_t fade = std::min<std::size_t>(room, static_cast<std::size_t>(rate / 250));
    for (std::size_t i = 0; i < fade; ++i) out.samples[out.samples.size() - 1 - i] *= static_cast<float>(i) / fade;
  }
  // Last, because the steps before it change the peak.
  if (recipe.normalise) normalise(out.samples, recipe.peak);
  return out;
}

}  // namespace engine::audio
