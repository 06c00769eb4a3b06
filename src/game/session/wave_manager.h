#pragma once
// The controller of one play session: picks the environment, places the player, sets the
// zombies' toughness from the mode and the player's level, and spawns zombies in waves
// (stage and survival) or against a countdown (bonus). One per gameplay scene.
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/field_traits.h"
#include "engine/scene/object.h"
#include "engine/scene/routine.h"
#include "engine/ui/graphic.h"
#include "game/session/mission_items.h"

namespace game {

enum class LevelType { Stage = 0, Bonus = 1, Survival = 2 };
// Any stored value other than 1 and 2 plays as a stage mission.
LevelType levelTypeFromKey(int stored);

class WaveManager : public engine::Behaviour {
 public:
  static inline engine::Handle<WaveManager> instance;

  // Scene data.
  std::vector<MissionItems> missions;
  MissionItems BonusMission;
  std::vector<engine::TemplateRef> zombies;
  std::vector<engine::TemplateRef> zombieBoss;
  engine::Handle<engine::ui::Text> startText;
  std::vector<engine::Handle<engine::GameObject>> deactiveForBonus;
  std::vector<engine::Handle<engine::GameObject>> activeForBonus;
  engine::Handle<engine::GameObject> weaponRoot;
  engine::TemplateRef bloodExplosion;
  engine::TemplateRef bloodHead;
  engine::Handle<engine::AudioSource> headshotSound;
  int simpleZombieHp = 100;
  int bossHp = 200;
  float simpleZombieDamage = 5.0f;
  float bossDamage = 10.0f;
  int num_Waves = 1;
  int num_zombies_first_wave = 1;
  int max_zombies = 1;
  float bonusTimeLeft = 30.0f;

  // Session state.
  int level = 1;
  int mission_num = 0;
  engine::Handle<engine::GameObject> player;
  engine::Handle<engine::GameObject> player_spawnPoint;
  int curr_wave = 1;
  int zombies_spawned = 0;
  int zombies_in_scene = 0;
  int zombiesLeft_currWave = 0;
  int total_zombies = 0;
  int zombiesKilled = 0;
  int bonusZombieSpawned = 0;
  // Every zombie this session has spawned, whatever the mode (total_zombies counts kills in a
  // bonus session).
  int spawnedInSession = 0;
  // Zombies taken out of a wave because they stood stuck, out of the player's reach: they
  // count as neither kills nor alive.
  int zombiesRemoved = 0;
  bool bonusGameOver = false;
  bool isSlow = false;
  // No zombie template could be built: the session cannot play and goes back to the menu.
  bool noZombiesToPlay = false;
  LevelType levelType = LevelType::Stage;

  void awake() override;
  void start() override;
  void update() override;

  void ZombieSpawn();
  void BonusZombieSpawn();
  void currentWaveZombiesSpawned();
  engine::Routine WarningShow();
  void SlowTime();
  // The death bookkeeping, once for every zombie that dies.
  void ZombieDied();

  // A zombie that has moved less than kStuckMove in kStuckSeconds while farther than
  // kStuckDistance from the player is put back on a spawn point; after kStuckTries of those
  // it is removed, so that a wave always ends.
  // At most this many zombies of a wave stand at once: survival waves grow without end, and
  // the spawns of a wave wait (a second at a time) while the count is there.
  static constexpr int kMaxZombiesAtOnce = 40;
  static constexpr float kStuckSeconds = 45.0f;
  static constexpr float kStuckMove = 2.0f;
  static constexpr float kStuckDistance = 5.0f;
  static constexpr int kStuckTries = 2;

  // The environment of this session.
  const MissionItems* environment() const;

 private:
  void placePlayer(const MissionItems& env);
  void swapBonusObjects();
  void setDifficulty();
  void updateCountLabel();
  // Leaves out of the draw every template that does not build, with a message naming it.
  void dropBrokenTemplates();
  // Leaves out a template whose spawn failed after the wake check, with a message.
  void spawnFailed(std::vector<engine::TemplateRef>& list, const engine::TemplateRef& tpl, const char* what);
  // Puts back or removes the zombies that stand stuck (stage and survival).
  void watchStuckZombies();
  engine::GameObject* spawnZombie(const engine::TemplateRef& tpl, const engine::Vec3& at, const engine::Quat& rot,
                                  int hp);

  struct Watched {
    engine::Handle<engine::GameObject> zombie;
    engine::Vec3 from{0.0f};  // where it stood when the watch last began
    float seconds = 0.0f;     // since then
    int replaced = 0;
  };
  // The spawned zombies still counted; no longer than the zombies alive.
  std::vector<Watched> watched_;
  float watchClock_ = 0.0f;
};

}  // namespace game
