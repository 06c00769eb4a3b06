#pragma once
// What plays the voices: the OpenAL device (a real output, OpenAL's null output, or its wave
// writer), or a silent stand-in when OpenAL cannot open anything. The audio layer keeps every
// source's state itself and tells the backend what to do, so all backends behave the same to
// the game; the backend only makes (or does not make) the noise.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/math.h"

namespace engine {
class AudioClip;
}

namespace engine::audio {

// What one voice is given. pan is the direction of the sound from the listener in OpenAL's
// listener space (+x right, +y up, -z ahead), length at most 1; distance gain is already in
// gain, which does not include the listener volume.
struct VoiceParams {
  float gain = 1.0f;
  float pitch = 1.0f;
  bool loop = false;
  Vec3 pan{0.0f};
};

// What the backend reports back for a voice (tests, diagnostics).
struct VoiceReport {
  bool playing = false;
  bool paused = false;
  std::uint64_t clip = 0;
  float gain = 0.0f;
  float pitch = 1.0f;
  bool loop = false;
  // Clips handed to the voice after the one it started with.
  int queued = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual std::string name() const = 0;
  // True for an OpenAL device (including null output and the wave writer).
  virtual bool isDevice() const = 0;
  virtual int voiceCount() const = 0;
  virtual void start(int voice, const AudioClip& clip, float offsetSeconds, const VoiceParams& params) = 0;
  // Adds a clip behind what the voice plays, to follow it with no gap.
  virtual void enqueue(int voice, const AudioClip& clip) = 0;
  virtual void update(int voice, const VoiceParams& params) = 0;
  virtual void setPaused(int voice, bool paused) = 0;
  virtual void stop(int voice) = 0;
  virtual void setListenerGain(float gain) = 0;
  // Read back from the device, not from our own copy.
  virtual float listenerGain() const = 0;
  // App pause: every voice holds where it is.
  virtual void suspend(bool suspended) = 0;
  // The clip is gone; free whatever was uploaded for it.
  virtual void releaseClip(std::uint64_t clipId) = 0;
  virtual VoiceReport report(int voice) const = 0;
};

// The default OpenAL device with up to voices sources; null when OpenAL cannot open one.
std::unique_ptr<Backend> openOpenAl(int voices);
std::unique_ptr<Backend> makeSilentBackend(int voices);

}  // namespace engine::audio
