/*
 * Keeps sounds by name, first as recipes and then as 16-bit clips once rendered. loadRecipes fills
 * the entries and the arrangements; startBuildAll renders the recipes on background threads, while
 * find renders one on demand if the build has not reached it. Both go through renderEntry, whose
 * once flag lets them meet on the same entry. The map itself has no lock, so the code that changes
 * it calls waitForBuild first, which also logs the errors the workers left behind. A broken recipe
 * becomes a short silence, so its name still resolves.
 */
#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <nlohmann/json.hpp>

#include "engine/audio/arrangement.h"
#include "engine/audio/mixer.h"
#include "engine/audio/synth.h"
#include "engine/audio/wav.h"
#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/scene/data_file.h"

namespace engine {
namespace {
// Atomic because build workers create clips at the same time. Counting starts at 1, which leaves
// 0, the starting value of VoiceReport::clip, unused by the first clips.
std::atomic<std::uint64_t> g_nextClipId{1};
constexpr int kSilentRate = 22050;
constexpr float kSilentSeconds = 0.25f;
}  // namespace

// ---- AudioClip ----

AudioClip::AudioClip(std::string name, int sampleRate, std::vector<std::int16_t> samples, std::size_t bodyFrames)
    : name_(std::move(name)),
      sampleRate_(sampleRate),
      samples_(std::move(samples)),
      bodyFrames_(bodyFrames),
      id_(g_nextClipId++) {}

// Reports the id rather than the clip, so that whatever is held under it can be let go while the
// object itself is going away.
AudioClip::~AudioClip() { audio::detail::clipReleased(id_); }

std::shared_ptr<AudioClip> AudioClip::fromFloat(std::string name, int sampleRate, std::span<const float> samples,
                                                std::size_t bodyFrames) {
  std::vector<std::int16_t> pcm(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // NaN and infinity become silence, since converting them to an integer would be undefined.
    const float v = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.0f, 1.0f) : 0.0f;
    // Rounds to nearest, halves away from zero: 0.5 gives 16383.5 + 0.5 = 16384. Full scale is
    // symmetric, 1 to 32767 and -1 to -32767.
    pcm[i] = static_cast<std::int16_t>(v * 32767.0f + (v >= 0.0f ? 0.5f : -0.5f));
  }
  return std::make_shared<AudioClip>(std::move(name), sampleRate, std::move(pcm), bodyFrames);
}

std::shared_ptr<AudioClip> AudioClip::silent(std::string name, int sampleRate, float seconds) {
  // A negative length gives an empty clip. The fraction is dropped: 0.25 s at 22050 is 5512
  // frames.
  const auto n = static_cast<std::size_t>(std::max(0.0f, seconds) * static_cast<float>(sampleRate));
  return std::make_shared<AudioClip>(std::move(name), sampleRate, std::vector<std::int16_t>(n, 0));
}

// ---- AudioClips ----

struct AudioClips::Entry {
  // Set from the start for added clips and for recipes that failed to parse; otherwise written by
  // renderEntry.
  ClipPtr clip;
  // Dropped once rendered, so a null recipe also means there is nothing left to build.
  std::shared_ptr<const audio::Recipe> recipe;
  // Rendering runs once, on whichever thread comes first (a build's worker or a lookup); the
  // others wait for it and then see clip. error is logged on the main thread.
  std::once_flag rendered;
  // Set after clip is written, so findIfReady can test it while a worker is still rendering and
  // does not have to wait.
  std::atomic<bool> ready{false};
  std::string error;
};

AudioClips::AudioClips() = default;
// A std::thread destroyed while still joinable ends the program, so a running build is waited for.
AudioClips::~AudioClips() {
  if (builder_.joinable()) builder_.join();
}

AudioClips& AudioClips::instance() {
  static AudioClips clips;
  return clips;
}

// Returns the number of problems found, each of them logged. Entries of the same name are replaced
// and others stay, so several documents can be loaded one after another.
int AudioClips::loadRecipes(const nlohmann::json& doc, const std::string& file) {
  waitForBuild();  // the workers hold entries that may be replaced
  // Keeps a later find from loading the default file on top of these recipes.
  defaultTried_ = true;
  if (!doc.is_object()) {
    log::error("audio", DataError(file, "", "expected an object with \"sounds\"").what());
    return 1;
  }
  int failures = 0;
  std::vector<std::string> errors;
  // Has to be filled before the sounds are read, because parseRecipe is given it to resolve
  // against.
  audio::InstrumentLibrary instruments;
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (it.key() != "sounds" && it.key() != "instruments" && it.key() != "music") {
      log::error("audio", DataError(file, "/" + escapeJsonPointer(it.key()), "unknown field").what());
      ++failures;
    }
  if (auto it = doc.find("instruments"); it != doc.end())
    instruments = audio::parseInstruments(*it, file, "/instruments", errors);
  for (const std::string& e : errors) log::error("audio", e);
  failures += static_cast<int>(errors.size());

  auto sounds = doc.find("sounds");
  if (sounds == doc.end() || !sounds->is_object()) {
    log::error("audio", DataError(file, "/sounds", "expected an object of name: recipe").what());
    return failures + 1;
  }
  for (auto it = sounds->begin(); it != sounds->end(); ++it) {
    auto entry = std::make_unique<Entry>();
    try {
      entry->recipe = audio::parseRecipe(it.value(), file, "/sounds/" + escapeJsonPointer(it.key()), instruments);
    } catch (const DataError& e) {
      // The game goes on: the name still resolves, to silence.
      log::error("audio", "sound \"" + it.key() + "\" is silent: " + e.what());
      entry->clip = AudioClip::silent(it.key(), kSilentRate, kSilentSeconds);
      entry->ready = true;
      ++failures;
    }
    entries_[it.key()] = std::move(entry);
  }
  // Read after the sounds because each section name is looked up among the entries. A sound that
  // failed to parse still counts, as its silent entry is there.
  if (auto music = doc.find("music"); music != doc.end()) {
    if (!music->is_object()) {
      log::error("audio", DataError(file, "/music", "expected an object of name: arrangement").what());
      return failures + 1;
    }
    for (auto it = music->begin(); it != music->end(); ++it) {
      try {
        auto a = std::make_shared<audio::Arrangement>(
            audio::parseArrangement(it.value(), file, "/music/" + escapeJsonPointer(it.key())));
        a->name = it.key();
        if (contains(it.key()))
          throw DataError(file, "/music/" + escapeJsonPointer(it.key()), "a sound has this name too; rename one");
        for (const std::string& s : a->sectionNames())
          if (!contains(s))
            throw DataError(file, "/music/" + escapeJsonPointer(it.key()), "no sound named \"" + s + "\"");
        arrangements_[it.key()] = std::move(a);
      } catch (const DataError& e) {
        // No arrangement of that name: the music player plays nothing for it.
        log::error("audio", "music \"" + it.key() + "\" is silent: " + e.what());
        // An arrangement of this name from an earlier load goes too, so a failed reload does not
        // leave the old music playing under it.
        arrangements_.erase(it.key());
        ++failures;
      }
    }
  }
  return failures;
}

int AudioClips::loadFile(const std::string& relativePath) {
  // Set before reading, so a missing or broken file is reported once and not read again at each
  // lookup.
  defaultTried_ = true;
  try {
    // Read past the data file cache: once the recipes are parsed the document is not needed,
    // and the cache would keep it for the whole run.
    std::string why;
    const auto text = readAsset(relativePath, &why);
    if (!text) throw DataError(relativePath, "", why + " (" + assetLocation(relativePath) + ")");
    return loadRecipes(parseDataText(*text, relativePath), relativePath);
  } catch (const std::exception& e) {
    log::error("audio", std::string("sounds not loaded, the game runs without them: ") + e.what());
    return 1;
  }
}

namespace {
// Renders one recipe; a failure gives a silent clip and its message (logged by the caller,
// on the main thread).
ClipPtr renderRecipe(const std::string& name, const audio::Recipe& recipe, std::string& error) {
  try {
    audio::Rendered r = audio::render(recipe);
    // bodyFrames marks where the bars end and the ring begins; joinSections needs it to lay that
    // ring over the next section.
    return AudioClip::fromFloat(name, r.sampleRate, r.samples, r.bodyFrames);
  } catch (const std::exception& ex) {
    error = "sound \"" + name + "\" is silent: " + ex.what();
    return AudioClip::silent(name, kSilentRate, kSilentSeconds);
  }
}
}  // namespace

void AudioClips::renderEntry(const std::string& name, Entry& e) {
  // call_once makes late callers wait until the first has finished, and its synchronisation lets
  // them read clip and error afterwards without a lock. For an entry that already has a clip it
  // only sets ready.
  std::call_once(e.rendered, [&] {
    if (!e.clip && e.recipe) {
      e.clip = renderRecipe(name, *e.recipe, e.error);
      e.recipe.reset();
    }
    e.ready = true;
  });
}

// May render on the calling thread, or wait for the worker that is rendering this entry. Clearing
// the error keeps waitForBuild from logging it again.
ClipPtr AudioClips::clipOf(const std::string& name, Entry& e) {
  renderEntry(name, e);
  if (!e.error.empty()) {
    log::error("audio", e.error);
    e.error.clear();
  }
  return e.clip;
}

double AudioClips::buildAll() {
  startBuildAll();
  return waitForBuild();
}

void AudioClips::startBuildAll() {
  held_ = false;
  // The thread stays joinable after its work is done, until waitForBuild joins it, so a second
  // call before that starts nothing new.
  if (builder_.joinable()) return;
  const auto t0 = std::chrono::steady_clock::now();
  struct Job {
    const std::string* name;
    Entry* entry;
  };
  // Jobs point at the map's own keys and entries, which is why the map must stay unchanged until
  // the build has been joined.
  std::vector<Job> jobs;
  for (auto& [name, e] : entries_)
    if (!e->clip && e->recipe) jobs.push_back({&name, e.get()});
  // Longest first, so that a big job does not start last and run alone. With two workers, costs 8,
  // 4, 4 finish at 8; in the order 4, 4, 8 they would finish at 12. This has to happen before the
  // threads start, because rendering drops the recipes.
  std::stable_sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) {
    return audio::estimateCost(*a.entry->recipe) > audio::estimateCost(*b.entry->recipe);
  });
  // Recipes only read their own data, so they build side by side and come out the same as
  // one after another; a phone's few cores take the start time down by about as many times.
  // The map is not changed while they run (loadRecipes, add and clear wait for the build).
  builder_ = std::thread([this, t0, jobs = std::move(jobs)] {
    // hardware_concurrency may return 0 when the count is unknown.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const auto workers = static_cast<std::size_t>(std::min<unsigned>(cores, 8));
    std::atomic<std::size_t> next{0};
    auto work = [&] {
      // The atomic increment gives each index to one worker, so whoever finishes early takes the
      // next job.
      for (std::size_t i = next++; i < jobs.size(); i = next++) renderEntry(*jobs[i].name, *jobs[i].entry);
    };
    std::vector<std::thread> pool;
    // Counts from 1 because the builder thread works as well: 4 cores with 10 jobs add 3 threads,
    // and a single job adds none.
    for (std::size_t w = 1; w < std::min(workers, jobs.size()); ++w) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    // What the workers freed and the synthesis kept for reuse goes back to the system.
    audio::releaseWorkMemory();
#if defined(__GLIBC__)
    // The synthesis's smaller buffers were freed across every worker's heap arena, and glibc
    // keeps such memory resident until asked.
    malloc_trim(0);
#endif
    buildSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  });
}

// With no build pending this returns the time of the last one. buildSeconds_ is written by the
// builder thread, so it may be read only after the join.
double AudioClips::waitForBuild() {
  if (!builder_.joinable()) return buildSeconds_;
  builder_.join();
  for (auto& [name, e] : entries_)
    if (!e->error.empty()) {
      log::error("audio", e->error);
      e->error.clear();
    }
  return buildSeconds_;
}

ClipPtr AudioClips::find(std::string_view name) {
  auto it = entries_.find(name);
  // The default file is loaded on the first miss, unless some load has already been tried.
  if (it == entries_.end() && !defaultTried_) {
    loadFile();
    it = entries_.find(name);
  }
  if (it == entries_.end()) {
    // Each missing name is warned about once, as a game may ask for it every frame.
    if (std::find(missingLogged_.begin(), missingLogged_.end(), name) == missingLogged_.end()) {
      missingLogged_.emplace_back(name);
      log::warn("audio", "no sound named \"" + std::string(name) + "\"");
    }
    return nullptr;
  }
  return clipOf(it->first, *it->second);
}

ClipPtr AudioClips::findIfReady(std::string_view name) {
  auto it = entries_.find(name);
  // An entry still to be built gives null instead of blocking, and the caller asks again later, as
  // MusicPlayer::update does. Unknown names go on to find for its warning, and with no build
  // pending or held find may render at once.
  if ((held_ || builder_.joinable()) && it != entries_.end() && !it->second->ready) return nullptr;
  return find(name);
}

// The pointer belongs to the map and holds until that arrangement is replaced, erased or cleared.
const audio::Arrangement* AudioClips::arrangement(std::string_view name) {
  if (!defaultTried_) loadFile();
  auto it = arrangements_.find(name);
  return it == arrangements_.end() ? nullptr : it->second.get();
}

std::vector<std::string> AudioClips::arrangementNames() const {
  std::vector<std::string> out;
  for (const auto& [name, a] : arrangements_) out.push_back(name);
  return out;
}

bool AudioClips::contains(std::string_view name) const { return entries_.find(name) != entries_.end(); }

void AudioClips::add(ClipPtr clip) {
  if (!clip) return;
  // Workers hold raw pointers to entries, and the assignment below may destroy one of them.
  waitForBuild();
  auto e = std::make_unique<Entry>();
  e->clip = clip;
  e->ready = true;
  entries_[clip->name()] = std::move(e);
}

std::vector<std::string> AudioClips::names() const {
  std::vector<std::string> out;
  for (const auto& [name, e] : entries_) out.push_back(name);
  return out;
}

void AudioClips::clear() {
  waitForBuild();
  entries_.clear();
  arrangements_.clear();
  missingLogged_.clear();
  // The next find or arrangement lookup may load the default file again.
  defaultTried_ = false;
  held_ = false;
}

// ---- export ----

namespace audio {
int exportAllClips(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    log::error("audio", "cannot create " + dir.string() + ": " + ec.message());
    return 0;
  }
  AudioClips& clips = AudioClips::instance();
  if (clips.names().empty()) clips.loadFile();
  int written = 0;
  for (const std::string& name : clips.names()) {
    // Renders on this thread whatever has not been built yet, so an export needs no build
    // beforehand.
    const ClipPtr clip = clips.find(name);
    if (!clip) continue;
    std::string file;
    // Other characters become underscores, so "ui/click" is written as ui_click.wav and not into a
    // subfolder. The cast matters because isalnum is undefined for negative char values.
    for (char c : name) file += (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-') ? c : '_';
    if (writeWav(dir / (file + ".wav"), clip->sampleRate(), clip->samples())) ++written;
  }
  // Clips rendered through find do not pass the end of a build, where this memory is otherwise
  // released.
  releaseWorkMemory();
  log::info("audio", "exported " + std::to_string(written) + " sounds to " + dir.string());
  return written;
}
}  // namespace audio

}  // namespace engine
