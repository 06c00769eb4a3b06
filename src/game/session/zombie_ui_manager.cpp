#include "game/session/zombie_ui_manager.h"

#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/session/wave_manager.h"
#include "game/state/game_configuration.h"
#include "game/state/sound_manager.h"

namespace game {

ROTLINE_BEHAVIOUR(ZombieUIManager) {
  t.field("wave_system", &ZombieUIManager::wave_system);
  t.field("zombieCount", &ZombieUIManager::zombieCount);
  t.field("zombiesKilled_txt", &ZombieUIManager::zombiesKilled_txt);
  t.field("LevelText", &ZombieUIManager::LevelText);
  t.field("warningImg", &ZombieUIManager::warningImg);
  t.field("enemyHealth", &ZombieUIManager::enemyHealth);
  t.field("textss", &ZombieUIManager::textss);
  t.field("hdshot_img", &ZombieUIManager::hdshot_img);
  t.field("grenadeText", &ZombieUIManager::grenadeText);
  t.method("WarningShow", &ZombieUIManager::WarningShow);
  t.method("MissionComplete", &ZombieUIManager::MissionComplete);
  t.method("ActivateWaveSystem", &ZombieUIManager::ActivateWaveSystem);
}

void ZombieUIManager::awake() {
  world().time().timeScale = 1.0f;
  if (!instance) instance = this;
  invoke("WarningShow", 5.0f);
}

// The listener volume follows the sound setting; the wave system wakes 0.5 s in.
void ZombieUIManager::start() {
  engine::audio::setListenerVolume(GameConfiguration::GetIntegerGameKeyValue("Sound") == 0 ? 1.0f : 0.0f);
  if (grenadeText)
    grenadeText->text = std::to_string(GameConfiguration::GetIntegerGameKeyValue(GameConfiguration::gameGrenadeKey));
  invoke("ActivateWaveSystem", 0.5f);
}

void ZombieUIManager::ActivateWaveSystem() {
  if (wave_system) wave_system->gameObject().setActive(true);
}

void ZombieUIManager::setZombieCount(const std::string& text) {
  if (zombieCount) zombieCount->text = text;
}

void ZombieUIManager::WarningShow() {
  ++warningsShown;
  if (LevelText && wave_system) LevelText->text = "WAVE " + std::to_string(wave_system->curr_wave);
  if (warningImg) warningImg->setActive(true);
  if (SoundManager* sound = SoundManager::instance.get()) sound->PlaySound(sound->warning_snd, true, 0.4f);
}

void ZombieUIManager::MissionComplete() {
  ++missionCompleteCalls;
  engine::log::info("session", "mission complete");
}

engine::Routine ZombieUIManager::BonusMissionComplete() {
  ++bonusCompleteCalls;
  engine::log::info("session", "bonus round over");
  co_return;
}

}  // namespace game

namespace game {
engine::Routine ZombieUIManager::MissionFailed() {
  ++missionFailedCalls;
  engine::log::info("session", "mission failed");
  co_return;
}
}  // namespace game
