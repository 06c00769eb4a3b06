/*
 * Plays a source's clip, its queue and its one-shots against a frame clock, and mirrors that onto
 * voices borrowed from the Mixer. The clock is what counts: advance() moves positions and decides
 * when a clip ends, while sync() later passes gain, pan and pitch to the device. A playing clip
 * can therefore have no voice (voice_ is -1) and still run to its end. Voices go back through
 * release(), or are withdrawn by the mixer, which reports it through voiceTaken(). onEnable() has
 * to set system_ before anything can be played.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_system.h"
#include "engine/audio/mixer.h"
#include "engine/core/log.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"

namespace engine {

using audio::detail::Mixer;

ROTLINE_BEHAVIOUR(AudioSource) {
  t.field("clip", &AudioSource::clip);
  t.field("loop", &AudioSource::loop);
  t.field("volume", &AudioSource::volume).range(0, 1);
  t.field("pitch", &AudioSource::pitch).range(0.05, 4);
  t.field("playOnAwake", &AudioSource::playOnAwake);
  t.field("spatialBlend", &AudioSource::spatialBlend).range(0, 1);
  t.field("minDistance", &AudioSource::minDistance).range(0.01, 100000);
  t.field("maxDistance", &AudioSource::maxDistance).range(0.01, 100000);
  t.method("play", &AudioSource::play);
  t.method("stop", &AudioSource::stop);
  t.method("pause", &AudioSource::pause);
  t.method("unPause", &AudioSource::unPause);
}

ROTLINE_BEHAVIOUR(AudioListener) {}

float AudioSource::clampedPitch() const { return std::clamp(pitch, 0.01f, 4.0f); }

// Reads the gain_ and pan_ left by the last spatialise(), so a new sound needs refreshSpatial()
// first or it would start with stale values.
audio::VoiceParams AudioSource::params(float scale) const {
  audio::VoiceParams p;
  p.gain = gain_ * std::max(scale, 0.0f);
  p.pitch = clampedPitch();
  p.pan = pan_;
  return p;
}

void AudioSource::play() {
  if (!isActiveAndEnabled() || !system_) {
    log::debug("audio", "\"" + gameObject().name() + "\": play() on a source that is switched off");
    return;
  }
  // An empty clip field still goes through playClip() as null, which cuts what was playing.
  playClip(clip.empty() ? nullptr : AudioClips::instance().find(clip.name));
}

void AudioSource::playClip(ClipPtr c) {
  if (!isActiveAndEnabled() || !system_) {
    log::debug("audio", "\"" + gameObject().name() + "\": play() on a source that is switched off");
    return;
  }
  stopClip();
  // Holds the field's name, not the name of c, which may be a clip made in code. advance()
  // compares it with the field to notice a change.
  currentName_ = clip.name;
  current_ = std::move(c);
  if (!current_) return;
  playing_ = true;
  paused_ = false;
  position_ = 0.0;
  refreshSpatial();
  // This may take the voice of a one-shot, even one of this source's own. With no voice to be had
  // the clip runs unheard and sync() asks again each frame.
  voice_ = Mixer::get().acquire(id(), 0, false, true);
  startVoice(0.0f);
}

void AudioSource::queue(ClipPtr c) {
  if (!c) return;
  if (!playing_ || !current_) {
    playClip(std::move(c));
    return;
  }
  // Pushed before the update below, because clipParams() drops the loop flag only once the queue
  // has something in it.
  queue_.push_back(c);
  if (voice_ >= 0) {
    Mixer::get().backend().enqueue(voice_, *c);
    Mixer::get().backend().update(voice_, clipParams());
  }
}

// Hands the device the clip from offsetSeconds and everything queued behind it.
void AudioSource::startVoice(float offsetSeconds) {
  // Also used after a seek or when a voice is regained, hence the offset, the whole queue and the
  // pause state being handed over again.
  if (voice_ < 0 || !current_) return;
  Mixer::get().backend().start(voice_, *current_, offsetSeconds, clipParams());
  for (const ClipPtr& q : queue_) Mixer::get().backend().enqueue(voice_, *q);
  if (paused_) Mixer::get().backend().setPaused(voice_, true);
}

audio::VoiceParams AudioSource::clipParams() const {
  audio::VoiceParams p = params(1.0f);
  p.loop = loop && queue_.empty();
  return p;
}

void AudioSource::refreshSpatial() {
  AudioListener* l = system_ ? system_->listener() : nullptr;
  if (l)
    spatialise(l->gameObject().position(), l->gameObject().rotation());
  else
    spatialise(Vec3(0.0f), Quat(1, 0, 0, 0));
}

// current_ is kept, so playingClip() still names the last clip; playing_ tells whether it runs.
void AudioSource::stopClip() {
  if (voice_ >= 0) Mixer::get().release(voice_);
  voice_ = -1;
  playing_ = false;
  paused_ = false;
  position_ = 0.0;
  queue_.clear();
}

// Erasing shifts later entries down, so loops that call this go from the back.
void AudioSource::stopOneShot(std::size_t index) {
  if (oneShots_[index].voice >= 0) Mixer::get().release(oneShots_[index].voice);
  oneShots_.erase(oneShots_.begin() + static_cast<std::ptrdiff_t>(index));
}

void AudioSource::stop() {
  stopClip();
  while (!oneShots_.empty()) stopOneShot(oneShots_.size() - 1);
}

void AudioSource::pause() {
  if (!playing_ || paused_) return;
  paused_ = true;
  if (voice_ >= 0) Mixer::get().backend().setPaused(voice_, true);
}

void AudioSource::unPause() {
  if (!playing_ || !paused_) return;
  paused_ = false;
  if (voice_ >= 0) Mixer::get().backend().setPaused(voice_, false);
}

bool AudioSource::isPlaying() const { return playing_ && !paused_; }

void AudioSource::playOneShot(const AssetRef& ref, float volumeScale) {
  if (ref.empty()) return;
  playOneShot(AudioClips::instance().find(ref.name), volumeScale);
}

void AudioSource::playOneShot(ClipPtr c, float volumeScale) {
  if (!c) return;
  if (!isActiveAndEnabled() || !system_) {
    log::debug("audio", "\"" + gameObject().name() + "\": playOneShot() on a source that is switched off");
    return;
  }
  // The tag identifies the one-shot to the mixer, since its index changes as others end.
  const std::uint32_t tag = nextTag_++;
  if (nextTag_ == 0) nextTag_ = 1;  // 0 stands for the main clip
  refreshSpatial();
  // Acquired before the new entry is added: taking a voice can call back into voiceTaken(), which
  // erases from oneShots_. Without a voice the one-shot is dropped, unlike the main clip.
  const int voice = Mixer::get().acquire(id(), tag, true, true);
  if (voice < 0) {
    log::debug("audio", "one-shot \"" + c->name() + "\" dropped: every voice holds a clip");
    return;
  }
  oneShots_.push_back({c, volumeScale, 0.0, voice, tag});
  Mixer::get().backend().start(voice, *c, 0.0f, params(volumeScale));
}

void AudioSource::setClip(const AssetRef& ref) {
  if (ref == clip) return;
  clip = ref;
  if (playing_) stopClip();
}

float AudioSource::time() const { return static_cast<float>(position_); }

// Seeking to the end or beyond stops at the clip's length, and the next advance() then moves on,
// wraps or stops.
void AudioSource::setTime(float seconds) {
  if (!current_) return;
  position_ = std::clamp(static_cast<double>(seconds), 0.0, static_cast<double>(current_->length()));
  if (playing_) startVoice(static_cast<float>(position_));
}

void AudioSource::advance(double dt) {
  // Positions count clip seconds, so a 0.016 s frame at pitch 2 moves them by 0.032.
  const double rate = dt * clampedPitch();
  if (playing_ && !paused_ && current_) {
    if (clip.name != currentName_) {
      // The clip field was changed while it played: as setClip, that stops it.
      stopClip();
    } else {
      position_ += rate;
      // On to the queued clips, carrying the time over: the device plays them end to end.
      while (!queue_.empty() && position_ >= current_->length()) {
        // Subtracted while current_ is still the finished clip. At 2.03 s in a 2 s clip, the next
        // one begins at 0.03 s.
        position_ -= current_->length();
        finished_ = std::move(current_);
        current_ = queue_.front();
        queue_.erase(queue_.begin());
      }
      const double len = current_->length();
      if (position_ >= len) {
        // The length check keeps fmod from dividing by zero; an empty clip stops even when
        // looping. With a 2 s clip, 2.5 wraps to 0.5.
        if (loop && len > 0.0)
          position_ = std::fmod(position_, len);
        else
          stopClip();
      }
    }
  }
  // One-shots advance even while the main clip is paused, and run backwards here because finished
  // ones are erased.
  for (std::size_t i = oneShots_.size(); i-- > 0;) {
    OneShot& o = oneShots_[i];
    o.position += rate;
    if (o.position >= o.clip->length()) stopOneShot(i);
  }
}

void AudioSource::spatialise(const Vec3& listenerPos, const Quat& listenerRot) {
  // Distance fall-off and direction, blended by how 3D the source is.
  const float blend = std::clamp(spatialBlend, 0.0f, 1.0f);
  float fall = 1.0f;
  pan_ = Vec3(0.0f);
  if (blend > 0.0f) {
    // The inverse rotation turns the world offset into the listener's own axes.
    const Vec3 rel = glm::inverse(listenerRot) * (gameObject().position() - listenerPos);
    const float d = glm::length(rel);
    // The floor avoids dividing by zero, and hi is kept at or above lo because std::clamp requires
    // it.
    const float lo = std::max(minDistance, 0.01f);
    const float hi = std::max(maxDistance, lo);
    fall = lo / std::clamp(d, lo, hi);
    // Our +z is ahead; OpenAL's listener looks down -z.
    if (d > 1e-4f) pan_ = Vec3(rel.x, rel.y, -rel.z) / d * blend;
  }
  // With minDistance 1, an object 4 away has fall 0.25; at blend 0.5 the volume is multiplied by 1
  // + (0.25 - 1) * 0.5 = 0.625.
  gain_ = std::clamp(volume, 0.0f, 1.0f) * (1.0f + (fall - 1.0f) * blend);
}

// A clip without a voice asks for a free one only (mayTake is false), so its return does not cut
// off somebody's one-shot.
void AudioSource::sync(const Vec3& listenerPos, const Quat& listenerRot) {
  spatialise(listenerPos, listenerRot);
  Mixer& mixer = Mixer::get();
  if (playing_ && current_) {
    const audio::VoiceParams p = clipParams();
    if (voice_ < 0) {
      // Back from a full pool (or a reopened device): pick up where the clock is.
      voice_ = mixer.acquire(id(), 0, false, false);
      startVoice(static_cast<float>(position_));
    } else {
      mixer.backend().update(voice_, p);
    }
  }
  for (const OneShot& o : oneShots_)
    if (o.voice >= 0) mixer.backend().update(o.voice, params(o.scale));
}

// The mixer has already stopped the voice and emptied its slot, so nothing is released here. The
// main clip loses just its voice and keeps its clock; a one-shot is forgotten altogether.
void AudioSource::voiceTaken(int voice, std::uint32_t tag) {
  if (tag == 0) {
    if (voice == voice_) voice_ = -1;
    return;
  }
  for (std::size_t i = 0; i < oneShots_.size(); ++i)
    if (oneShots_[i].tag == tag) {
      oneShots_.erase(oneShots_.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
}

// system_ is set before play(), which refuses to start without it.
void AudioSource::onEnable() {
  system_ = &world().system<AudioSystem>();
  system_->add(*this);
  if (playOnAwake) play();
}

// system_ may already be null here if the AudioSystem was destroyed first.
void AudioSource::onDisable() {
  stop();
  if (system_) system_->remove(*this);
  system_ = nullptr;
}

void AudioSource::onDestroy() { stop(); }

void AudioListener::onEnable() {
  system_ = &world().system<AudioSystem>();
  system_->add(*this);
}

void AudioListener::onDisable() {
  if (system_) system_->remove(*this);
  system_ = nullptr;
}

}  // namespace engine
