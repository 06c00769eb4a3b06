#pragma once
// The session's sound service: a music channel and an effects channel (the first two audio
// sources on its object) and the clips the session plays. Every start of music or of an
// effect is gated by the "Sound" setting (0 or absent means on); the global listener volume
// mutes everything else. A music track that names an arrangement (the "music" of the sounds
// file) is played section after section by a music player; any other clip loops.
//
// Ambience: each arena's root carries an Ambience, a quiet loop (wind, crickets, a buzzing
// light) that plays while the arena is shown and holds while the game is frozen.
#include <cstdint>
#include <vector>

#include "engine/audio/arrangement.h"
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
  void update() override;

  void PlayBGMusic();
  void PlaySound(const engine::AssetRef& clip, bool loop, float vol);
  void StopSound();
  void StopBGMusic();

  // The "Sound" setting reads on (0 or absent).
  static bool soundOn();
  // The arranged music now playing (tests, diagnostics); inactive for a looped clip.
  const engine::audio::MusicPlayer& musicPlayer() const { return music_; }

 private:
  engine::AudioSource* channel(std::size_t i);
  engine::audio::MusicPlayer music_;
  bool warned_ = false;
  // Music starts of the process: each start arranges its piece afresh.
  static inline std::uint64_t musicStarts_ = 0;
};

// A quiet loop for its arena, on an audio source of its object (made if missing). It plays
// while the object is active (the arena is shown) and the "Sound" setting is on, and holds
// while the time scale is 0 (paused or frozen behind a panel).
class Ambience : public engine::Behaviour {
 public:
  engine::AssetRef clip;
  float volume = 0.2f;

  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void update() override;

 private:
  engine::Handle<engine::AudioSource> source_;
  bool wanted_ = false;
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
