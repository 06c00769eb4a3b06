/*
 * Plays music and effects through two audio sources on one object, and holds small behaviours for
 * ambience, timed switch-off and the rank sound. Source 0 carries music, either as a plain clip or
 * as an arrangement that music_ drives from update(); source 1 carries effects, one at a time.
 * Other behaviours reach the service through SoundManager::instance and must allow for it being
 * null.
 */
#include "game/state/sound_manager.h"

#include "engine/core/log.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/state/game_keys.h"

namespace game {

ROTLINE_BEHAVIOUR(SoundManager) {
  t.field("sounds", &SoundManager::sounds);
  t.field("rankSound", &SoundManager::rankSound);
  t.field("warning_snd", &SoundManager::warning_snd);
  t.field("zombieAttack", &SoundManager::zombieAttack);
  t.field("zombieDie", &SoundManager::zombieDie);
  t.method("PlayBGMusic", &SoundManager::PlayBGMusic);
  t.method("StopSound", &SoundManager::StopSound);
  t.method("StopBGMusic", &SoundManager::StopBGMusic);
}

ROTLINE_BEHAVIOUR(Ambience) {
  t.field("clip", &Ambience::clip);
  t.field("volume", &Ambience::volume).range(0, 1);
}

ROTLINE_BEHAVIOUR(DisableObject) {
  t.field("time", &DisableObject::time).range(0, 3600);
  t.method("off", &DisableObject::off);
  t.method("InstantOff", &DisableObject::InstantOff);
}

ROTLINE_BEHAVIOUR(AnimationSounds) { t.method("PlayRankSound", &AnimationSounds::PlayRankSound); }

bool SoundManager::soundOn() { return GameKeys::GetIntegerGameKeyValue("Sound") == 0; }

void SoundManager::awake() {
  // The first live service keeps the role; a later one does not replace it while the handle is
  // valid.
  if (!instance) instance = this;
  auto found = gameObject().getComponents<engine::AudioSource>();
  // Sources found on the object replace the list, in the order getComponents returns them, which
  // decides which is music and which is effects. If none is found, the list stays as it was.
  if (!found.empty()) {
    sources.clear();
    for (auto* s : found) sources.emplace_back(s);
  }
}

void SoundManager::start() { PlayBGMusic(); }

void SoundManager::update() { music_.update(); }

engine::AudioSource* SoundManager::channel(std::size_t i) {
  // Null both for an index past the end and for a source that no longer exists, so callers must
  // check the result.
  engine::AudioSource* s = i < sources.size() ? sources[i].get() : nullptr;
  if (!s && !warned_) {
    // The scene is meant to give the service two sources; say so once and stay quiet.
    warned_ = true;
    engine::log::warn("sound", "the sound service's object has fewer than two audio sources; some sounds are dropped");
  }
  return s;
}

void SoundManager::PlayBGMusic() {
  if (!soundOn()) return;
  const int index = random().range(0, 2);
  engine::AudioSource* music = channel(0);
  // Returning here comes before anything is stopped, so music already playing goes on when the
  // drawn index has no track.
  if (!music || static_cast<int>(sounds.size()) <= index) return;
  const engine::AssetRef& track = sounds[static_cast<std::size_t>(index)];
  // Both ways of playing use the same source, so a running arrangement is ended before either
  // takes it over.
  music_.stop();
  if (const engine::audio::Arrangement* piece = engine::AudioClips::instance().arrangement(track.name)) {
    // The world's draws stay as they were: the arrangement's seed comes from the run's seed.
    const std::uint64_t seed = random().seed() * 1000003u + musicStarts_++;
    music->stop();
    music_.start(*music, std::make_shared<engine::audio::Arrangement>(*piece), seed);
    return;
  }
  music->setClip(track);
  music->loop = true;
  music->play();
}

// Effects share one source, so a new sound replaces the clip, volume and loop setting of the one
// before it.
void SoundManager::PlaySound(const engine::AssetRef& clip, bool loop, float vol) {
  if (!soundOn()) return;
  engine::AudioSource* fx = channel(1);
  if (!fx) return;
  fx->volume = vol;
  fx->setClip(clip);
  fx->loop = loop;
  fx->play();
}

void SoundManager::StopSound() {
  if (!soundOn()) return;
  if (engine::AudioSource* fx = channel(1)) fx->stop();
}

// Has no soundOn() test, so music can still be stopped after the setting is switched off. Both the
// arrangement player and the source are stopped, as either may be in use.
void SoundManager::StopBGMusic() {
  music_.stop();
  if (engine::AudioSource* music = channel(0)) music->stop();
}

void Ambience::awake() {
  engine::AudioSource* s = gameObject().getComponent<engine::AudioSource>();
  if (!s) s = gameObject().addComponent<engine::AudioSource>();
  source_ = s;
}

// The setting is sampled here, so a change made while this is enabled counts from the next enable.
void Ambience::onEnable() { wanted_ = SoundManager::soundOn() && !clip.empty(); }

void Ambience::onDisable() {
  wanted_ = false;
  if (engine::AudioSource* s = source_.get()) s->stop();
}

void Ambience::update() {
  engine::AudioSource* s = source_.get();
  if (!s || !wanted_) return;
  // A paused source must not count as stopped, or ambience frozen below would be started afresh on
  // the next frame.
  if (!s->isPlaying() && !s->isPaused()) {
    // Started here rather than at enable: the source may be enabled after this behaviour.
    s->setClip(clip);
    s->loop = true;
    s->volume = volume;
    s->play();
    // A clip that does not resolve is logged by the lookup; stay quiet after that.
    if (!s->isPlaying()) wanted_ = false;
  }
  // Comes after the start above, so ambience begun while time is stopped is paused in the same
  // update and resumes once timeScale is above 0.
  const bool frozen = world().time().timeScale <= 0.0f;
  if (frozen && s->isPlaying()) s->pause();
  if (!frozen && s->isPaused()) s->unPause();
}

void DisableObject::onEnable() {
  // One pending switch-off per enable: a quick off-on does not leave two behind.
  cancelInvoke("off");
  invoke("off", time);
}

// Stops whatever is on the shared effects source before switching the object off; InstantOff()
// leaves that sound playing.
void DisableObject::off() {
  if (SoundManager* s = SoundManager::instance.get()) s->StopSound();
  gameObject().setActive(false);
}

void DisableObject::InstantOff() { gameObject().setActive(false); }

void AnimationSounds::PlayRankSound() {
  SoundManager* s = SoundManager::instance.get();
  auto* source = gameObject().getComponent<engine::AudioSource>();
  // Plays the service's clip on this object's own source, so the effect on the shared source is
  // not cut off.
  if (s && source) source->playOneShot(s->rankSound);
}

}  // namespace game
