// The stand-in when there is no device at all: it remembers what it was told, so the game
// and its tests see the same voices and levels as with a device, and makes no sound.
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip.h"

namespace engine::audio {
namespace {

class SilentBackend : public Backend {
 public:
  explicit SilentBackend(int voices) : voices_(static_cast<std::size_t>(voices)) {}
  std::string name() const override { return "silent"; }
  bool isDevice() const override { return false; }
  int voiceCount() const override { return static_cast<int>(voices_.size()); }
  void start(int voice, const AudioClip& clip, float, const VoiceParams& p) override {
    VoiceReport& v = voices_.at(static_cast<std::size_t>(voice));
    v = {true, false, clip.id(), p.gain, p.pitch, p.loop};
  }
  void enqueue(int voice, const AudioClip&) override { ++voices_.at(static_cast<std::size_t>(voice)).queued; }
  void update(int voice, const VoiceParams& p) override {
    VoiceReport& v = voices_.at(static_cast<std::size_t>(voice));
    v.gain = p.gain;
    v.pitch = p.pitch;
    v.loop = p.loop;
  }
  void setPaused(int voice, bool paused) override { voices_.at(static_cast<std::size_t>(voice)).paused = paused; }
  void stop(int voice) override { voices_.at(static_cast<std::size_t>(voice)) = {}; }
  void setListenerGain(float gain) override { listenerGain_ = gain; }
  float listenerGain() const override { return listenerGain_; }
  void suspend(bool) override {}
  void releaseClip(std::uint64_t) override {}
  VoiceReport report(int voice) const override { return voices_.at(static_cast<std::size_t>(voice)); }

 private:
  std::vector<VoiceReport> voices_;
  float listenerGain_ = 1.0f;
};

}  // namespace

std::unique_ptr<Backend> makeSilentBackend(int voices) { return std::make_unique<SilentBackend>(voices); }

}  // namespace engine::audio
