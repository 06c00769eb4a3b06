/*
 * Turns a music description in JSON into a repeatable run of short clips. parseArrangement checks
 * the form, arrangePass draws one pass of section names from it with a seeded generator, and
 * joinSections cuts a section to its bars and adds the tail of the one before. MusicPlayer chains
 * these once a frame: peekNext refills the plan a pass at a time, update joins the next ready
 * section and hands it to the source, and last_ and previous_ carry the latest name and its
 * unjoined clip forward. exportMusic sends a first pass through the same steps into a WAV file.
 */
#include "engine/audio/arrangement.h"

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/audio/audio_source.h"
#include "engine/audio/wav.h"
#include "engine/core/log.h"
#include "engine/scene/data_file.h"

namespace engine::audio {

// Names come out in the order the form first mentions them; loadRecipes uses the list to refuse
// music that names an unknown sound.
std::vector<std::string> Arrangement::sectionNames() const {
  std::vector<std::string> out;
  for (const Slot& s : form)
    for (const std::string& n : s.pick)
      if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
  return out;
}

namespace {

// Accepts JSON integers only: 2 passes, while 2.0 is stored as a float and is refused. The range
// is checked on the long long, before the value is narrowed to int.
int readCount(const nlohmann::json& j, const std::string& file, const std::string& pointer, int lo, int hi) {
  if (!j.is_number_integer() || j.get<long long>() < lo || j.get<long long>() > hi)
    throw DataError(file, pointer,
                    "expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + ", got " +
                        describeJson(j));
  return j.get<int>();
}

// SplitMix64: small, and the same on every standard library.
std::uint64_t mix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

// Stops at the first problem found. The slots are read first, because the range of loopFrom and
// the repeat check at the end both need the finished form. The name is left empty for the caller
// to fill in.
Arrangement parseArrangement(const nlohmann::json& j, const std::string& file, const std::string& pointer) {
  if (!j.is_object()) throw DataError(file, pointer, "expected an object with \"form\", got " + describeJson(j));
  Arrangement a;
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "form" && it.key() != "loopFrom" && it.key() != "maxRepeat")
      throw DataError(file, pointer + "/" + escapeJsonPointer(it.key()), "unknown field");
  auto form = j.find("form");
  // An empty form has to be refused here: loopFrom would have no legal value (0 to -1) and a pass
  // would have nothing to play.
  if (form == j.end() || !form->is_array() || form->empty())
    throw DataError(file, pointer + "/form", "expected a list of slots ({\"pick\": [sections], \"times\": n})");
  for (std::size_t i = 0; i < form->size(); ++i) {
    const std::string at = pointer + "/form/" + std::to_string(i);
    const nlohmann::json& s = (*form)[i];
    if (!s.is_object()) throw DataError(file, at, "expected a slot object, got " + describeJson(s));
    Arrangement::Slot slot;
    for (auto it = s.begin(); it != s.end(); ++it)
      if (it.key() != "pick" && it.key() != "times")
        throw DataError(file, at + "/" + escapeJsonPointer(it.key()), "unknown field");
    auto pick = s.find("pick");
    if (pick == s.end() || !pick->is_array() || pick->empty())
      throw DataError(file, at + "/pick", "expected a list of section names");
    for (std::size_t k = 0; k < pick->size(); ++k) {
      const nlohmann::json& n = (*pick)[k];
      if (!n.is_string() || n.get<std::string>().empty())
        throw DataError(file, at + "/pick/" + std::to_string(k), "expected a section name, got " + describeJson(n));
      // Duplicates are dropped so that ["a", "a"] counts as one section in the repeat check below,
      // and so that each section has the same chance in a draw.
      if (std::find(slot.pick.begin(), slot.pick.end(), n.get<std::string>()) == slot.pick.end())
        slot.pick.push_back(n.get<std::string>());
    }
    if (auto times = s.find("times"); times != s.end()) {
      if (times->is_array()) {
        if (times->size() != 2) throw DataError(file, at + "/times", "expected n or [least, most]");
        slot.minTimes = readCount((*times)[0], file, at + "/times/0", 1, 16);
        // The least count is the lower bound for the most, so [3, 2] is refused. arrangePass
        // relies on this: its modulus, maxTimes - minTimes + 1, is then at least 1.
        slot.maxTimes = readCount((*times)[1], file, at + "/times/1", slot.minTimes, 16);
      } else {
        slot.minTimes = slot.maxTimes = readCount(*times, file, at + "/times", 1, 16);
      }
    }
    a.form.push_back(std::move(slot));
  }
  if (auto it = j.find("loopFrom"); it != j.end())
    a.loopFrom = readCount(*it, file, pointer + "/loopFrom", 0, static_cast<int>(a.form.size()) - 1);
  if (auto it = j.find("maxRepeat"); it != j.end()) a.maxRepeat = readCount(*it, file, pointer + "/maxRepeat", 1, 16);

  // A slot with two or more sections can always avoid the one before it. A slot of one section
  // can avoid a repeat only if it never plays it more than maxRepeat times and the slot before
  // it (the last one, before a later pass's first) cannot end on it.
  const int n = static_cast<int>(a.form.size());
  for (int i = 0; i < n; ++i) {
    const Arrangement::Slot& s = a.form[static_cast<std::size_t>(i)];
    if (s.pick.size() != 1) continue;
    const std::string at = pointer + "/form/" + std::to_string(i);
    if (s.maxTimes > a.maxRepeat)
      throw DataError(file, at + "/times",
                      "\"" + s.pick[0] + "\" alone would play more than maxRepeat (" + std::to_string(a.maxRepeat) +
                          ") times in a row; give the slot a second section");
    // The slots that can play just before this one. In a form of three slots with loopFrom 1, slot
    // 1 follows slot 0 in the first pass and slot 2 in later ones, so both are checked.
    std::vector<int> before;
    if (i > 0) before.push_back(i - 1);
    if (i == a.loopFrom) before.push_back(n - 1);
    for (int b : before) {
      const auto& prev = a.form[static_cast<std::size_t>(b)].pick;
      if (b != i && std::find(prev.begin(), prev.end(), s.pick[0]) != prev.end())
        throw DataError(file, at + "/pick",
                        "\"" + s.pick[0] + "\" may already have ended slot " + std::to_string(b) +
                            ", so it could repeat; give one of the two slots another section");
    }
  }
  return a;
}

std::vector<std::string> arrangePass(const Arrangement& a, std::uint64_t seed, int pass, const std::string& previous) {
  // The state is built from seed and pass alone, so any pass can be worked out without drawing the
  // earlier ones. The unsigned arithmetic may wrap, which is well defined.
  std::uint64_t state = seed * 0x100000001B3ull + static_cast<std::uint64_t>(pass) * 0x9E3779B97F4A7C15ull;
  std::vector<std::string> out;
  std::string last = previous;
  int run = previous.empty() ? 0 : 1;
  const std::size_t first = pass == 0 ? 0 : static_cast<std::size_t>(a.loopFrom);
  for (std::size_t i = first; i < a.form.size(); ++i) {
    const Arrangement::Slot& slot = a.form[i];
    // For times [1, 3] the modulus is 3, so the draw gives 0 to 2 and the slot plays 1 to 3
    // sections.
    const int times =
        slot.minTimes + static_cast<int>(mix(state) % static_cast<std::uint64_t>(slot.maxTimes - slot.minTimes + 1));
    for (int t = 0; t < times; ++t) {
      // The sections that may come next. With maxRepeat 1 and "a" just played, run is 1, so a pick
      // of [a, b] leaves only b; with maxRepeat 2 both stay free until run reaches 2.
      std::vector<const std::string*> free;
      for (const std::string& s : slot.pick)
        if (s != last || run < a.maxRepeat) free.push_back(&s);
      // The parser refuses forms that can run out of choices; this only guards against a bug.
      if (free.empty()) free.push_back(&slot.pick.front());
      const std::string& pick = *free[mix(state) % free.size()];
      run = pick == last ? run + 1 : 1;
      last = pick;
      out.push_back(pick);
    }
  }
  return out;
}

ClipPtr joinSections(const AudioClip* prev, const AudioClip& next) {
  // Only the bars are copied. The ring of next is left out here and comes in when next is passed
  // as prev for the section after it.
  const std::size_t body = next.bodyFrames();
  std::vector<std::int16_t> out(next.samples().begin(), next.samples().begin() + static_cast<std::ptrdiff_t>(body));
  if (prev && prev->sampleRate() == next.sampleRate()) {
    const auto& p = prev->samples();
    const std::size_t from = prev->bodyFrames();
    // A ring longer than the new section is cut at its end: 1500 frames of ring over 1000 frames
    // of bars lose the last 500.
    const std::size_t ring = std::min(p.size() - from, out.size());
    for (std::size_t i = 0; i < ring; ++i) {
      // The sum is made in int, because two 16-bit samples can exceed the range: 30000 + 10000 is
      // held at 32767 instead of wrapping to a negative value.
      const int v = out[i] + p[from + i];
      out[i] = static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
    }
  }
  return std::make_shared<AudioClip>(next.name(), next.sampleRate(), std::move(out));
}

ClipPtr renderPass(const std::string& name, const std::vector<ClipPtr>& sections) {
  std::vector<std::int16_t> out;
  int rate = sections.empty() || !sections.front() ? 22050 : sections.front()->sampleRate();
  const AudioClip* prev = nullptr;
  for (const ClipPtr& s : sections) {
    if (!s) continue;
    const ClipPtr joined = joinSections(prev, *s);
    out.insert(out.end(), joined->samples().begin(), joined->samples().end());
    // The original section is kept, not the joined clip, which has already lost its ring. The ring
    // of the final section is therefore not part of the result.
    prev = s.get();
  }
  return std::make_shared<AudioClip>(name, rate, std::move(out));
}

std::vector<ExportedMusic> exportMusic(const std::filesystem::path& dir) {
  std::vector<ExportedMusic> out;
  std::error_code ec;
  // The error code is not examined: if the folder could not be made, writeWav fails below and the
  // piece is left out of the returned list.
  std::filesystem::create_directories(dir, ec);
  AudioClips& clips = AudioClips::instance();
  for (const std::string& name : clips.arrangementNames()) {
    const Arrangement* a = clips.arrangement(name);
    ExportedMusic e{name, 0.0, arrangePass(*a, 1, 0)};
    std::vector<ClipPtr> sections;
    for (const std::string& s : e.sections) sections.push_back(clips.find(s));
    const ClipPtr whole = renderPass(name, sections);
    e.seconds = whole->length();
    if (writeWav(dir / (name + ".wav"), whole->sampleRate(), whole->samples())) out.push_back(std::move(e));
  }
  return out;
}

// ---- MusicPlayer ----

void MusicPlayer::start(AudioSource& source, std::shared_ptr<const Arrangement> arrangement, std::uint64_t seed) {
  stop();
  source_ = &source;
  arrangement_ = std::move(arrangement);
  seed_ = seed;
  // Starts the music in this same call if the first section is already built; otherwise later
  // calls to update keep trying.
  update();
}

void MusicPlayer::stop() {
  // The source may have ended before the player, so the handle is checked. A source this player
  // has not started is left alone.
  if (AudioSource* s = source_.get(); s && started_) s->stop();
  source_ = {};
  arrangement_.reset();
  plan_.clear();
  last_.clear();
  previous_.reset();
  played_.clear();
  pass_ = 0;
  started_ = false;
}

// Returns the next name without removing it, so a section that is not ready is asked for again
// next frame and no draw is lost. The pointer leads into plan_ and holds only until update pops
// the front. arrangement_ must be set.
const std::string* MusicPlayer::peekNext() {
  if (plan_.empty()) {
    for (std::string& s : arrangePass(*arrangement_, seed_, pass_, last_)) plan_.push_back(std::move(s));
    ++pass_;
  }
  return plan_.empty() ? nullptr : &plan_.front();
}

void MusicPlayer::update() {
  AudioSource* source = source_.get();
  if (!arrangement_ || !source) return;
  if (started_ && !source->isPlaying()) {
    // Stopped from outside, or the next section was not built in time: begin afresh with it,
    // without the old ring (it would land out of time).
    started_ = false;
    previous_.reset();
  }
  // One section waiting is enough. When the playing one ends and the queued one takes over, the
  // count falls to 0 and the next is queued behind it.
  if (started_ && source->queuedCount() > 0) return;
  const std::string* name = peekNext();
  if (!name) return;
  const ClipPtr section = AudioClips::instance().findIfReady(*name);
  if (!section) return;
  const ClipPtr joined = joinSections(previous_.get(), *section);
  if (!started_) {
    source->loop = false;
    source->playClip(joined);
    // If the source did not start, nothing below has run yet, so the plan is unchanged and the
    // same section is tried again next frame.
    if (!source->isPlaying()) return;
    started_ = true;
  } else {
    source->queue(joined);
  }
  // name points at the front of plan_, so it has to be copied before pop_front destroys the
  // string.
  played_.push_back(*name);
  last_ = *name;
  previous_ = section;
  plan_.pop_front();
}

}  // namespace engine::audio
