#pragma once
// The session's sound service: a music channel and an effects channel (the first two audio
// sources on its object) and the clips the session plays. Every start of music or of an
// effect is gated by the "Sound" setting (0 or absent means on); the global listener volume
// mutes everything else.
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/field_traits.h"
#include "engine/scene/object.h"

namespace game {

class SoundManager : public engine::Behaviour {
 public:
  static inline engine::Handle<SoundManager> instance;

  // Scene data: [0], [1] music tracks, [2] stage complete, [3] mission failed.
  std::vector<engine::AssetRef> sounds;
  engine::AssetRef rankSound;
  engine::AssetRef warning_snd;
  engine::AssetRef zombieAttack;
  engine::AssetRef zombieDie;
  // Every audio source on this object, in order: [0] music, [1] effects.
  std::vector<engine::Handle<engine::AudioSource>> sources;

  void awake() override;
  void start() override;

  void PlayBGMusic();
  void PlaySound(const engine::AssetRef& clip, bool loop, float vol);
  void StopSound();
  void StopBGMusic();

  // The "Sound" setting reads on (0 or absent).
  static bool soundOn();

 private:
  engine::AudioSource* channel(std::size_t i);
  bool warned_ = false;
};

// Switches its object off `time` seconds after each enable, stopping the current effect.
class DisableObject : public engine::Behaviour {
 public:
  float time = 1.0f;
  void onEnable() override;
  void off();
  void InstantOff();
};

// Plays the rank sound, raised by name from the object's animation.
class AnimationSounds : public engine::Behaviour {
 public:
  void PlayRankSound();
};

}  // namespace game
