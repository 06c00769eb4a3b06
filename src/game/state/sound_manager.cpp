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

ROTLINE_BEHAVIOUR(DisableObject) {
  t.field("time", &DisableObject::time).range(0, 3600);
  t.method("off", &DisableObject::off);
  t.method("InstantOff", &DisableObject::InstantOff);
}

ROTLINE_BEHAVIOUR(AnimationSounds) { t.method("PlayRankSound", &AnimationSounds::PlayRankSound); }

bool SoundManager::soundOn() { return GameKeys::GetIntegerGameKeyValue("Sound") == 0; }

void SoundManager::awake() {
  if (!instance) instance = this;
  auto found = gameObject().getComponents<engine::AudioSource>();
  if (!found.empty()) {
    sources.clear();
    for (auto* s : found) sources.emplace_back(s);
  }
}

void SoundManager::start() { PlayBGMusic(); }

engine::AudioSource* SoundManager::channel(std::size_t i) {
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
  if (!music || static_cast<int>(sounds.size()) <= index) return;
  music->setClip(sounds[static_cast<std::size_t>(index)]);
  music->loop = true;
  music->play();
}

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

void SoundManager::StopBGMusic() {
  if (engine::AudioSource* music = channel(0)) music->stop();
}

void DisableObject::onEnable() {
  // One pending switch-off per enable: a quick off-on does not leave two behind.
  cancelInvoke("off");
  invoke("off", time);
}

void DisableObject::off() {
  if (SoundManager* s = SoundManager::instance.get()) s->StopSound();
  gameObject().setActive(false);
}

void DisableObject::InstantOff() { gameObject().setActive(false); }

void AnimationSounds::PlayRankSound() {
  SoundManager* s = SoundManager::instance.get();
  auto* source = gameObject().getComponent<engine::AudioSource>();
  if (s && source) source->playOneShot(s->rankSound);
}

}  // namespace game
