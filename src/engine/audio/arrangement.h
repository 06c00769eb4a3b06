#pragma once
// Music arranged at play time from short sections synthesised once: a piece is a form of
// slots (intro, verse, chorus, breakdown...), each slot plays one to a few sections drawn
// from its choices by a seeded generator, and the music player hands them to one audio
// source back to back, sample for sample. Each section's ring (reverb, echoes, a held note's
// release) is laid over the start of the section that follows, as if the piece had been
// played in one take. Minutes of music cost the memory of a few short sections.
//
// Data shape (the "music" object of data/sounds.json):
//   "name": {"form": [{"pick": ["section_a", "section_b"], "times": 2 | [1, 3]}, ...],
//            "loopFrom": 1, "maxRepeat": 1}
// A pass plays every slot once; later passes start at slot loopFrom (the intro plays only
// at the start); no section plays more than maxRepeat times in a row.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/audio/audio_clip.h"
#include "engine/scene/object.h"

namespace engine {
class AudioSource;
}

namespace engine::audio {

struct Arrangement {
  struct Slot {
    std::vector<std::string> pick;
    int minTimes = 1, maxTimes = 1;
  };
  std::string name;
  std::vector<Slot> form;
  int loopFrom = 0;
  int maxRepeat = 1;
  // Every section any slot may pick, once each.
  std::vector<std::string> sectionNames() const;
};

// Reads and checks one arrangement; throws engine::DataError naming the file and the JSON
// pointer. A form that could be forced to repeat a section beyond maxRepeat is refused.
Arrangement parseArrangement(const nlohmann::json& j, const std::string& file, const std::string& pointer);

// The sections of one pass, in order. pass 0 starts at the first slot, later ones at loopFrom;
// previous is the section played just before (the last one of the pass before), so a pass
// does not open on a repeat of it. The same seed and pass give the same sections.
std::vector<std::string> arrangePass(const Arrangement& a, std::uint64_t seed, int pass,
                                     const std::string& previous = "");

// The bars of next with the ring of prev (its samples past its bars) added over their start;
// the clip is exactly next's bars long, so clips made this way play end to end with no gap.
ClipPtr joinSections(const AudioClip* prev, const AudioClip& next);
// The whole of one pass as one clip (export, tests): its sections joined end to end.
ClipPtr renderPass(const std::string& name, const std::vector<ClipPtr>& sections);

// What exportMusic wrote for one piece.
struct ExportedMusic {
  std::string name;
  double seconds = 0.0;
  std::vector<std::string> sections;
};
// Writes each arrangement's first pass (seed 1) as <dir>/<name>.wav, the whole piece as it
// plays before it comes round; failures are logged.
std::vector<ExportedMusic> exportMusic(const std::filesystem::path& dir);

// Plays an arrangement on one source, pass after pass. It keeps one section queued behind the
// one playing, so the device always has the next bars; a section still being built is waited
// for without blocking (the music starts late rather than the frame).
class MusicPlayer {
 public:
  void start(AudioSource& source, std::shared_ptr<const Arrangement> arrangement, std::uint64_t seed);
  void stop();
  // Once a frame: starts the music when its first section is there, queues the next one.
  void update();
  bool active() const { return arrangement_ != nullptr; }
  // Sections handed to the source so far, in order (tests, diagnostics).
  const std::vector<std::string>& played() const { return played_; }

 private:
  const std::string* peekNext();
  Handle<AudioSource> source_;
  std::shared_ptr<const Arrangement> arrangement_;
  std::uint64_t seed_ = 0;
  int pass_ = 0;
  std::deque<std::string> plan_;
  std::string last_;
  ClipPtr previous_;
  std::vector<std::string> played_;
  bool started_ = false;
};

}  // namespace engine::audio
