// Voices on OpenAL Soft. Distance and panning are worked out by the audio layer (so a
// partial 2D/3D blend and the silent backend agree with it); OpenAL gets relative positions
// with its distance model off.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/efx.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/log.h"

namespace engine::audio {
namespace {

using PauseDeviceFn = void(ALC_APIENTRY*)(ALCdevice*);

class OpenAlBackend : public Backend {
 public:
  OpenAlBackend(ALCdevice* device, ALCcontext* context, std::vector<ALuint> sources)
      : device_(device), context_(context), sources_(std::move(sources)) {
    // The plain specifier names only the library; the "all devices" one names the output.
    const ALCenum which =
        alcIsExtensionPresent(device_, "ALC_ENUMERATE_ALL_EXT") ? ALC_ALL_DEVICES_SPECIFIER : ALC_DEVICE_SPECIFIER;
    if (const ALCchar* n = alcGetString(device_, which)) deviceName_ = n;
    if (alcIsExtensionPresent(device_, "ALC_SOFT_pause_device")) {
      pauseDevice_ = reinterpret_cast<PauseDeviceFn>(alcGetProcAddress(device_, "alcDevicePauseSOFT"));
      resumeDevice_ = reinterpret_cast<PauseDeviceFn>(alcGetProcAddress(device_, "alcDeviceResumeSOFT"));
    }
    alDistanceModel(AL_NONE);
    for (ALuint s : sources_) {
      alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
      alSource3f(s, AL_POSITION, 0.0f, 0.0f, 0.0f);
    }
    check("setting up sources");
  }

  ~OpenAlBackend() override {
    for (ALuint s : sources_) {
      alSourceStop(s);
      alSourcei(s, AL_BUFFER, 0);
    }
    alDeleteSources(static_cast<ALsizei>(sources_.size()), sources_.data());
    for (auto& [id, buffer] : buffers_) alDeleteBuffers(1, &buffer);
    for (ALuint b : doomed_) alDeleteBuffers(1, &b);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    // Closing is what makes the wave writer finish its file header.
    alcCloseDevice(device_);
  }

  std::string name() const override { return "openal:" + deviceName_; }
  bool isDevice() const override { return true; }
  int voiceCount() const override { return static_cast<int>(sources_.size()); }

  void start(int voice, const AudioClip& clip, float offsetSeconds, const VoiceParams& p) override {
    const ALuint s = sources_.at(static_cast<std::size_t>(voice));
    alSourceStop(s);
    alSourcei(s, AL_BUFFER, 0);
    queued_[s] = 0;
    const ALuint buffer = bufferFor(clip);
    if (!buffer) return;
    // Queued rather than attached, so that more clips can follow it (the music's sections).
    alSourceQueueBuffers(s, 1, &buffer);
    apply(s, p);
    if (offsetSeconds > 0.0f && offsetSeconds < clip.length()) alSourcef(s, AL_SEC_OFFSET, offsetSeconds);
    alSourcePlay(s);
    check("starting a voice");
  }

  void enqueue(int voice, const AudioClip& clip) override {
    const ALuint s = sources_.at(static_cast<std::size_t>(voice));
    unqueueProcessed(s);
    const ALuint buffer = bufferFor(clip);
    if (!buffer) return;
    alSourceQueueBuffers(s, 1, &buffer);
    ++queued_[s];
    // A voice that ran dry before the clip came stops; it starts again on the new clip.
    ALint state = 0;
    alGetSourcei(s, AL_SOURCE_STATE, &state);
    if (state == AL_STOPPED) alSourcePlay(s);
    check("queueing a clip");
  }

  void update(int voice, const VoiceParams& p) override {
    const ALuint s = sources_.at(static_cast<std::size_t>(voice));
    unqueueProcessed(s);
    apply(s, p);
  }

  void setPaused(int voice, bool paused) override {
    const ALuint s = sources_.at(static_cast<std::size_t>(voice));
    ALint state = 0;
    alGetSourcei(s, AL_SOURCE_STATE, &state);
    if (paused && state == AL_PLAYING) alSourcePause(s);
    if (!paused && state == AL_PAUSED) alSourcePlay(s);
  }

  void stop(int voice) override {
    const ALuint s = sources_.at(static_cast<std::size_t>(voice));
    alSourceStop(s);
    alSourcei(s, AL_BUFFER, 0);
    if (!doomed_.empty()) reapDoomed();
  }

  void setListenerGain(float gain) override {
    alListenerf(AL_GAIN, gain);
    check("setting the listener gain");
  }

  float listenerGain() const override {
    ALfloat g = 0.0f;
    alGetListenerf(AL_GAIN, &g);
    return g;
  }

  void suspend(bool suspended) override {
    if (pauseDevice_ && resumeDevice_) {
      (suspended ? pauseDevice_ : resumeDevice_)(device_);
      return;
    }
    // Without the extension, hold each playing source and restart exactly those.
    if (suspended) {
      held_.clear();
      for (ALuint s : sources_) {
        ALint state = 0;
        alGetSourcei(s, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) {
          alSourcePause(s);
          held_.push_back(s);
        }
      }
    } else {
      for (ALuint s : held_) alSourcePlay(s);
      held_.clear();
    }
  }

  void releaseClip(std::uint64_t clipId) override {
    auto it = buffers_.find(clipId);
    if (it == buffers_.end()) return;
    const ALuint buffer = it->second;
    buffers_.erase(it);
    // A buffer still queued on a source cannot be deleted. A voice that plays it alone stops;
    // one that has it in a queue of sections (the device a little behind the frame clock)
    // plays it on, and it is deleted once played through.
    for (ALuint s : sources_) {
      unqueueProcessed(s);
      ALint b = 0, queued = 0;
      alGetSourcei(s, AL_BUFFER, &b);
      alGetSourcei(s, AL_BUFFERS_QUEUED, &queued);
      if (static_cast<ALuint>(b) == buffer && queued <= 1) {
        alSourceStop(s);
        alSourcei(s, AL_BUFFER, 0);
      }
    }
    check("releasing a clip");
    alDeleteBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) doomed_.push_back(buffer);
  }

  VoiceReport report(int voice) const override {
    const ALuint s = sources_.at(static_cast<std::size_t>(voice));
    VoiceReport r;
    ALint state = 0, buffer = 0, loop = 0;
    alGetSourcei(s, AL_SOURCE_STATE, &state);
    alGetSourcei(s, AL_BUFFER, &buffer);
    alGetSourcei(s, AL_LOOPING, &loop);
    alGetSourcef(s, AL_GAIN, &r.gain);
    alGetSourcef(s, AL_PITCH, &r.pitch);
    r.playing = state == AL_PLAYING;
    r.paused = state == AL_PAUSED;
    r.loop = loop == AL_TRUE;
    if (auto it = queued_.find(s); it != queued_.end()) r.queued = it->second;
    for (const auto& [id, b] : buffers_)
      if (static_cast<ALint>(b) == buffer) r.clip = id;
    return r;
  }

 private:
  // Buffers a source has played through stay on its queue until taken off.
  void unqueueProcessed(ALuint s) {
    ALint type = 0, done = 0;
    alGetSourcei(s, AL_SOURCE_TYPE, &type);
    if (type != AL_STREAMING) return;
    alGetSourcei(s, AL_BUFFERS_PROCESSED, &done);
    bool freed = false;
    while (done-- > 0) {
      ALuint b = 0;
      alSourceUnqueueBuffers(s, 1, &b);
      freed = freed || std::find(doomed_.begin(), doomed_.end(), b) != doomed_.end();
    }
    if (freed) reapDoomed();
  }

  // Released clips whose buffers were still queued: deletes those no queue holds now.
  void reapDoomed() {
    alGetError();
    std::erase_if(doomed_, [](ALuint b) {
      alDeleteBuffers(1, &b);
      return alGetError() == AL_NO_ERROR;
    });
  }

  void apply(ALuint s, const VoiceParams& p) {
    alSourcef(s, AL_GAIN, p.gain);
    alSourcef(s, AL_PITCH, p.pitch);
    alSourcei(s, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
    alSource3f(s, AL_POSITION, p.pan.x, p.pan.y, p.pan.z);
  }

  ALuint bufferFor(const AudioClip& clip) {
    if (auto it = buffers_.find(clip.id()); it != buffers_.end()) return it->second;
    if (clip.samples().empty()) return 0;
    ALuint b = 0;
    alGenBuffers(1, &b);
    alBufferData(b, AL_FORMAT_MONO16, clip.samples().data(), static_cast<ALsizei>(clip.samples().size() * 2),
                 clip.sampleRate());
    if (!check("uploading clip \"" + clip.name() + "\"")) {
      alDeleteBuffers(1, &b);
      return 0;
    }
    buffers_.emplace(clip.id(), b);
    return b;
  }

  // Logs an OpenAL error once per kind of operation; false when there was one.
  bool check(const std::string& what) {
    const ALenum e = alGetError();
    if (e == AL_NO_ERROR) return true;
    if (reported_.emplace(what, true).second) {
      const ALchar* text = alGetString(e);
      log::warn("audio", "OpenAL error while " + what + ": " + (text ? text : std::to_string(e)));
    }
    return false;
  }

  ALCdevice* device_;
  ALCcontext* context_;
  std::vector<ALuint> sources_;
  std::unordered_map<std::uint64_t, ALuint> buffers_;
  std::vector<ALuint> held_;
  std::unordered_map<ALuint, int> queued_;
  std::vector<ALuint> doomed_;
  std::unordered_map<std::string, bool> reported_;
  std::string deviceName_;
  PauseDeviceFn pauseDevice_ = nullptr;
  PauseDeviceFn resumeDevice_ = nullptr;
};

}  // namespace

std::unique_ptr<Backend> openOpenAl(int voices) {
  ALCdevice* device = alcOpenDevice(nullptr);
  if (!device) return nullptr;
  // Only as many sources as the game mixes, all mono, and no effect sends (it uses none):
  // OpenAL Soft sizes each voice's mixing state by its sends (about 0.8 MB of its 8.5 MB
  // here), and newer versions size their voices by the sources asked for. A device that
  // refuses the attributes gets its defaults.
  const ALCint attributes[] = {ALC_MONO_SOURCES, voices, ALC_STEREO_SOURCES, 0, ALC_MAX_AUXILIARY_SENDS, 0, 0};
  ALCcontext* context = alcCreateContext(device, attributes);
  if (!context) context = alcCreateContext(device, nullptr);
  if (!context || !alcMakeContextCurrent(context)) {
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    return nullptr;
  }
  std::vector<ALuint> sources;
  alGetError();
  for (int i = 0; i < voices; ++i) {
    ALuint s = 0;
    alGenSources(1, &s);
    if (alGetError() != AL_NO_ERROR) break;  // the device allows fewer; use what it gives
    sources.push_back(s);
  }
  if (sources.empty()) {
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
    return nullptr;
  }
  return std::make_unique<OpenAlBackend>(device, context, std::move(sources));
}

}  // namespace engine::audio
