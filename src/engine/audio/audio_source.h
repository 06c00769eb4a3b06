#pragma once
// Behaviours that make and hear sound. An AudioSource plays one clip at a time (play() starts
// it from the start, cutting what it played) plus any number of overlapping one-shots; an
// AudioListener on the camera's object is where the world is heard from, and its static
// volume is the global listener volume (0 mutes every source at once).
//
// The source keeps its own state whatever the device: isPlaying() turns false once a
// non-looping clip's length has passed on the frame clock (pitch 2 halves it), so headless
// runs and tests can ask what is playing. A source on an inactive object plays nothing;
// switching its object off stops it.
#include <cstdint>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/field_traits.h"

namespace engine {

class AudioSystem;
namespace audio {
struct VoiceParams;
namespace detail {
class Mixer;
}
}  // namespace audio

class AudioSource : public Behaviour {
 public:
  // --- data fields ---
  AssetRef clip;
  bool loop = false;
  float volume = 1.0f;  // 0..1
  float pitch = 1.0f;   // playback rate, also of one-shots
  // Plays the clip each time the source is enabled (off unless the scene asks: a click or a
  // jingle that started by itself at scene load would be a bug that is easy to miss).
  bool playOnAwake = false;
  float spatialBlend = 0.0f;   // 0 heard the same everywhere (2D), 1 placed at the object (3D)
  float minDistance = 1.0f;    // 3D: full volume up to here, then falling as minDistance / distance
  float maxDistance = 500.0f;  // 3D: no further fall beyond here

  // --- control ---
  // Starts the clip from the start; what was playing (the clip, not the one-shots) is cut.
  void play();
  // The same with a clip made in code (the music's joined sections) instead of the field's.
  void playClip(ClipPtr clip);
  // Plays clip right after the clip playing (and whatever was queued before it), sample for
  // sample: the device is handed both at once. A source with a queue does not loop until the
  // queue has played. Nothing playing: the clip starts now.
  void queue(ClipPtr clip);
  // Clips waiting behind the one playing.
  int queuedCount() const { return static_cast<int>(queue_.size()); }
  // Stops the clip and every one-shot.
  void stop();
  void pause();
  void unPause();
  // The clip is playing (not paused, not finished). One-shots do not count: see oneShotCount.
  bool isPlaying() const;
  bool isPaused() const { return playing_ && paused_; }
  // Plays a clip once over whatever plays; volumeScale multiplies the source's volume.
  void playOneShot(const AssetRef& clip, float volumeScale = 1.0f);
  void playOneShot(ClipPtr clip, float volumeScale = 1.0f);
  // A different clip stops the one playing (the next play() starts the new one).
  void setClip(const AssetRef& clip);
  // Position in the clip, seconds (at pitch 1, as the clip's own length).
  float time() const;
  void setTime(float seconds);

  // --- what plays (tests, diagnostics) ---
  int oneShotCount() const { return static_cast<int>(oneShots_.size()); }
  // The clip last started, or null.
  const ClipPtr& playingClip() const { return current_; }
  // What the device is given for this source before the listener volume: volume times
  // distance fall-off (3D part only).
  float effectiveGain() const { return gain_; }
  // True while the clip holds a device voice (false when the pool is full: it still runs).
  bool hasVoice() const { return voice_ >= 0; }

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  friend class AudioSystem;
  friend class audio::detail::Mixer;
  struct OneShot {
    ClipPtr clip;
    float scale = 1.0f;
    double position = 0.0;
    int voice = -1;
    std::uint32_t tag = 0;
  };
  void advance(double dt);
  void sync(const Vec3& listenerPos, const Quat& listenerRot);
  void spatialise(const Vec3& listenerPos, const Quat& listenerRot);
  void refreshSpatial();
  audio::VoiceParams params(float scale) const;
  audio::VoiceParams clipParams() const;
  void stopClip();
  void startVoice(float offsetSeconds);
  void stopOneShot(std::size_t index);
  // The mixer took a voice back for someone else.
  void voiceTaken(int voice, std::uint32_t tag);
  float clampedPitch() const;

  ClipPtr current_;
  std::vector<ClipPtr> queue_;
  // The clip played through last, kept a little: the device may still be on its last samples
  // when the frame clock has moved on, and its buffer goes with the clip.
  ClipPtr finished_;
  std::string currentName_;
  bool playing_ = false;
  bool paused_ = false;
  double position_ = 0.0;
  int voice_ = -1;
  std::vector<OneShot> oneShots_;
  std::uint32_t nextTag_ = 1;
  float gain_ = 1.0f;
  Vec3 pan_{0.0f};
  AudioSystem* system_ = nullptr;
};

class AudioListener : public Behaviour {
 public:
  // The global listener volume, 0..1. Setting it directly is picked up at the end of the
  // frame; audio::setListenerVolume applies it at once.
  static inline float volume = 1.0f;

  void onEnable() override;
  void onDisable() override;

 private:
  friend class AudioSystem;
  AudioSystem* system_ = nullptr;
};

}  // namespace engine
