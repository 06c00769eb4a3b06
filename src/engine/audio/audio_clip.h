#pragma once
// Sound clips: named mono PCM buffers, and the registry that builds them once from the
// recipes of a data file (data/sounds.json) and hands them out by name. Scene data names a
// clip with an engine::AssetRef.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace engine {
namespace audio {
struct Arrangement;
}

// Mono, 16-bit. Rates are what the synthesiser writes (22050 or 44100 Hz) or what a loaded
// file had. Immutable once made, so voices can share it.
class AudioClip {
 public:
  // bodyFrames: for a section of a piece, where its bars end and its ring begins (0: no ring).
  AudioClip(std::string name, int sampleRate, std::vector<std::int16_t> samples, std::size_t bodyFrames = 0);
  // Converts from floats in [-1, 1] (values beyond are clamped).
  static std::shared_ptr<AudioClip> fromFloat(std::string name, int sampleRate, std::span<const float> samples,
                                              std::size_t bodyFrames = 0);
  static std::shared_ptr<AudioClip> silent(std::string name, int sampleRate, float seconds);
  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  const std::string& name() const { return name_; }
  int sampleRate() const { return sampleRate_; }
  const std::vector<std::int16_t>& samples() const { return samples_; }
  std::size_t frameCount() const { return samples_.size(); }
  // A section's bars: what the next section follows on from (the whole clip for others).
  std::size_t bodyFrames() const { return bodyFrames_ ? std::min(bodyFrames_, samples_.size()) : samples_.size(); }
  // Seconds at pitch 1.
  float length() const { return sampleRate_ > 0 ? static_cast<float>(samples_.size()) / sampleRate_ : 0.0f; }
  // Unique for the process: backends key their uploaded buffers on it.
  std::uint64_t id() const { return id_; }

 private:
  std::string name_;
  int sampleRate_;
  std::vector<std::int16_t> samples_;
  std::size_t bodyFrames_ = 0;
  std::uint64_t id_;
};

using ClipPtr = std::shared_ptr<const AudioClip>;

// Every named clip of the game. Recipes are read (and checked) when a file is loaded and
// rendered when first asked for, or all at once by buildAll() or, beside the caller's own
// start-up work, startBuildAll(). A recipe that does not validate is logged with the sound's
// name and the offending field, and the name gets a silent clip so the game goes on. Called
// from the main thread only (the build's workers are its own).
class AudioClips {
 public:
  static AudioClips& instance();

  // Reads a sounds document ({"instruments": {...}, "sounds": {name: recipe}, "music": {name:
  // arrangement}}) named file
  // (for messages). Recipes of names already known replace them. Returns how many recipes
  // failed to validate.
  int loadRecipes(const nlohmann::json& doc, const std::string& file);
  // The same from a data file under the asset root; a missing or unparsable file is logged
  // and counts as one failure.
  int loadFile(const std::string& relativePath = "data/sounds.json");
  // Renders every recipe not rendered yet; returns the seconds it took (start budget).
  double buildAll();
  // The same on worker threads, returning at once; find() waits for just the clip it asks
  // for (rendering it itself when no worker has begun it), so lookups give the same clips
  // as after buildAll(). Nothing happens while a build is under way.
  void startBuildAll();
  // Holds the build back until startBuildAll(): meanwhile findIfReady() gives null for a clip
  // not rendered yet, as while a build is under way (a windowed run builds after its first
  // frame, so the music waits for it instead of rendering on the caller's thread).
  void holdBuild() { held_ = true; }
  // Waits for the build startBuildAll() began (if any) and logs its failures; returns the
  // seconds the last build took from its start.
  double waitForBuild();

  // The clip of that name, rendering it now if needed; null (logged once per name) when no
  // clip or recipe has the name. The first lookup loads data/sounds.json when nothing was
  // loaded yet, so scenes work without an explicit load.
  ClipPtr find(std::string_view name);
  // The same without waiting: null while a build under way has not made the clip yet (the
  // music asks each frame, so a piece starts once its first section is there and the first
  // frame never waits for it).
  ClipPtr findIfReady(std::string_view name);
  // A piece of music arranged from sections (the "music" object of the sounds file), or null;
  // like find(), the first lookup loads data/sounds.json when nothing was loaded yet.
  const audio::Arrangement* arrangement(std::string_view name);
  std::vector<std::string> arrangementNames() const;
  bool contains(std::string_view name) const;
  // Adds or replaces a clip made in code (tests, loaded files).
  void add(ClipPtr clip);
  std::vector<std::string> names() const;
  // Forgets every clip and recipe (tests); the next lookup loads the default file again.
  void clear();
  // Marks the default file as loaded without reading it (tests that want only their clips).
  void skipDefaultFile() { defaultTried_ = true; }

 private:
  AudioClips();
  ~AudioClips();
  struct Entry;
  static void renderEntry(const std::string& name, Entry& e);
  ClipPtr clipOf(const std::string& name, Entry& e);
  std::map<std::string, std::unique_ptr<Entry>, std::less<>> entries_;
  std::map<std::string, std::shared_ptr<const audio::Arrangement>, std::less<>> arrangements_;
  std::thread builder_;
  double buildSeconds_ = 0.0;
  std::vector<std::string> missingLogged_;
  bool defaultTried_ = false;
  bool held_ = false;
};

namespace audio {
// Writes every named clip as <dir>/<name>.wav (16-bit mono) for a person to listen to;
// returns the number written (failures are logged).
int exportAllClips(const std::filesystem::path& dir);
}  // namespace audio

}  // namespace engine
