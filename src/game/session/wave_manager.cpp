/*
 * Runs one play session from environment choice to its end. awake reads the stored mode, drops
 * templates that cannot be built and picks the environment; start then places the player, fixes
 * the difficulty and schedules the first spawn. In stage and survival ZombieSpawn reschedules
 * itself until the wave is full, and ZombieDied, reached by kills and by the removal of stuck
 * zombies, starts the next wave or completes the mission. Bonus play has no waves: a repeating
 * spawn runs against the countdown in update. The wave counters tie these together, so each spawn
 * and each loss must be counted exactly once.
 */
#include "game/session/wave_manager.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "engine/core/log.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/world.h"
#include "game/player/find_player.h"
#include "game/session/zombie_ui_manager.h"
#include "game/state/game_configuration.h"

namespace game {

ROTLINE_BEHAVIOUR(WaveManager) {
  t.field("missions", &WaveManager::missions);
  t.field("BonusMission", &WaveManager::BonusMission);
  t.field("zombies", &WaveManager::zombies);
  t.field("zombieBoss", &WaveManager::zombieBoss);
  t.field("startText", &WaveManager::startText);
  t.field("deactiveForBonus", &WaveManager::deactiveForBonus);
  t.field("activeForBonus", &WaveManager::activeForBonus);
  t.field("weaponRoot", &WaveManager::weaponRoot);
  t.field("bloodExplosion", &WaveManager::bloodExplosion);
  t.field("bloodHead", &WaveManager::bloodHead);
  t.field("simpleZombieHp", &WaveManager::simpleZombieHp).range(1, 100000);
  t.field("bossHp", &WaveManager::bossHp).range(1, 100000);
  t.field("simpleZombieDamage", &WaveManager::simpleZombieDamage).range(0, 1000);
  t.field("bossDamage", &WaveManager::bossDamage).range(0, 1000);
  t.field("num_Waves", &WaveManager::num_Waves).range(1, 100000);
  t.field("num_zombies_first_wave", &WaveManager::num_zombies_first_wave).range(1, 1000);
  t.field("max_zombies", &WaveManager::max_zombies).range(1, 100);
  t.field("bonusTimeLeft", &WaveManager::bonusTimeLeft).range(0, 3600);
  // ZombieSpawn and BonusZombieSpawn are scheduled by these strings through invoke and
  // invokeRepeating, so a rename has to change both places.
  t.method("ZombieSpawn", &WaveManager::ZombieSpawn);
  t.method("BonusZombieSpawn", &WaveManager::BonusZombieSpawn);
  t.method("SlowTime", &WaveManager::SlowTime);
}

LevelType levelTypeFromKey(int stored) {
  if (stored == 1) return LevelType::Bonus;
  if (stored == 2) return LevelType::Survival;
  return LevelType::Stage;
}

namespace {
void show(const engine::Handle<engine::GameObject>& o, bool on) {
  if (o) o->setActive(on);
}
}  // namespace

// Null when mission_num is no index into missions, which includes an empty list; callers test for
// it. A bonus session ignores mission_num.
const MissionItems* WaveManager::environment() const {
  if (levelType == LevelType::Bonus) return &BonusMission;
  if (mission_num >= 0 && mission_num < static_cast<int>(missions.size()))
    return &missions[static_cast<std::size_t>(mission_num)];
  return nullptr;
}

// The map keeps one verdict per file, shared by both lists: a path listed three times is built and
// reported once.
void WaveManager::dropBrokenTemplates() {
  std::map<std::string, bool> builds;  // by file: a list may name one template many times
  // Those the scene's load found broken were named then.
  if (const auto* broken = world().findSystem<engine::BrokenTemplates>())
    for (const std::string& path : broken->paths()) builds.emplace(path, false);
  for (auto* list : {&zombies, &zombieBoss}) {
    const char* what = list == &zombies ? "zombie" : "boss";
    std::erase_if(*list, [&](const engine::TemplateRef& t) {
      // try_emplace leaves an existing verdict alone, so a path already known as broken is dropped
      // without a second check or message.
      auto [at, first] = builds.try_emplace(t.path, true);
      if (first) {
        std::string error;
        at->second = engine::checkTemplate(world(), t, error);
        if (!at->second)
          engine::log::error("session",
                             std::string("leaving a broken ") + what + " template out of the waves: " + error);
      }
      return !at->second;
    });
  }
}

void WaveManager::awake() {
  const int storedType = GameConfiguration::GetIntegerGameKeyValue(GameConfiguration::gameLevelTypeKey);
  levelType = levelTypeFromKey(storedType);
  if (storedType < 0 || storedType > 2)
    engine::log::warn("session", std::string("stored \"") + GameConfiguration::gameLevelTypeKey + "\" is " +
                                     std::to_string(storedType) + ", no mode: played as a stage mission");
  // Checked once here: a template that fails at every spawn would leave a wave that never ends.
  dropBrokenTemplates();
  // Only the flag is set here; start acts on it by sending the player home, and update skips the
  // stuck watch while it is set.
  if (zombies.empty()) {
    noZombiesToPlay = true;
    engine::log::error("session", "no zombie template can be built: this session cannot be played; back to the menu");
  }
  // The sound is not among the registered fields, so it comes from this object's own audio source
  // unless something has already set it.
  if (!headshotSound) headshotSound = gameObject().getComponent<engine::AudioSource>();
  show(weaponRoot, true);
  player = findPlayer(world()).object;

  if (levelType == LevelType::Bonus) {
    mission_num = 0;
    show(BonusMission.spawnParentObj, true);
  } else if (missions.empty()) {
    engine::log::error("session", "the wave manager has no environments: nothing to play");
  } else {
    // With three environments and a stored 1, the draw below repeats until it gives 0 or 2.
    const int prev = GameConfiguration::GetIntegerGameKeyValue("PrevEnv");
    const int count = static_cast<int>(missions.size());
    if (prev < 0 || prev >= count)
      engine::log::warn("session", "stored \"PrevEnv\" is " + std::to_string(prev) + ", no environment of " +
                                       std::to_string(count) + ": any one may be played");
    // This case must stay apart from the draw: with a count of 1 and a stored 0, the loop could
    // draw nothing but 0 and would never end.
    if (count == 1) {
      // One environment cannot differ from the last one; play it anyway.
      engine::log::warn("session", "only one environment: it is played every session");
      mission_num = 0;
    } else {
      // A stored index outside the list (an old or tampered save) lets the first draw stand.
      do mission_num = random().range(0, count);
      while (mission_num == prev);
    }
    // Stored as soon as the environment is chosen, so a session that is abandoned still counts as
    // the last one played.
    GameConfiguration::SetIntegerGameKeyValue("PrevEnv", mission_num);
    show(missions[static_cast<std::size_t>(mission_num)].spawnParentObj, true);
  }
  // Comes after both the player lookup and the environment choice, since it needs the two of them.
  if (const MissionItems* env = environment(); env && player)
    player->broadcastMessage("SetStartAngles", env->startRotAngles);
}

void WaveManager::start() {
  if (!instance) instance = this;
  if (noZombiesToPlay) {
    if (ZombieUIManager* hud = ZombieUIManager::instance.get()) hud->Home();
    return;
  }
  const MissionItems* env = environment();
  switch (levelType) {
    case LevelType::Survival:
      if (env) placePlayer(*env);
      // Survival overrides the scene's values with fixed ones. level keeps its default of 1 here,
      // so the boss test in ZombieSpawn does not pass.
      simpleZombieDamage = 5;
      bossDamage = 10;
      simpleZombieHp = 100;
      num_Waves = 1000;
      num_zombies_first_wave = 12;
      max_zombies = 6;
      // The first survival wave gets its count like every later one, so the HUD is never blank.
      zombiesLeft_currWave = num_zombies_first_wave;
      updateCountLabel();
      // Survival uses the same object swap as bonus play, despite the name.
      swapBonusObjects();
      invoke("ZombieSpawn", 9.0f);
      break;
    case LevelType::Bonus:
      if (startText) startText->gameObject().setActive(true);
      placePlayer(BonusMission);
      swapBonusObjects();
      // The repeat is not cancelled here; BonusZombieSpawn returns early once its quota is reached
      // or the countdown is over.
      invokeRepeating("BonusZombieSpawn", 2.0f, 1.0f);
      break;
    case LevelType::Stage:
      if (env) {
        placePlayer(*env);
        if (env->barrel) env->barrel->sendMessage("SetGrenadeBarrel", true);
      }
      // A level of 0 is stored as 1 before it is read back below, so a new player's first mission
      // plays and saves as level 1.
      if (GameConfiguration::GetIntegerGameKeyValue(GameConfiguration::gamePlayerLevelKey) == 0)
        GameConfiguration::SetIntegerGameKeyValue(GameConfiguration::gamePlayerLevelKey, 1);
      level = GameConfiguration::GetIntegerGameKeyValue(GameConfiguration::gamePlayerLevelKey);
      if (level < 1) {
        // The stored level is left for the player's progress to mend; this session plays level 1.
        engine::log::warn("session", std::string("stored \"") + GameConfiguration::gamePlayerLevelKey + "\" is " +
                                         std::to_string(level) + ": this mission plays as level 1");
        level = 1;
      }
      // Must run before the counter and label are set, because it decides num_zombies_first_wave.
      setDifficulty();
      zombiesLeft_currWave = num_zombies_first_wave;
      updateCountLabel();
      invoke("ZombieSpawn", 3.0f);
      break;
  }
}

// If the player or the spawn point is missing, the player stays where the scene put it.
void WaveManager::placePlayer(const MissionItems& env) {
  player_spawnPoint = env.player_spawn_point;
  if (player && player_spawnPoint) player->setPosition(player_spawnPoint->position());
}

void WaveManager::swapBonusObjects() {
  for (const auto& o : deactiveForBonus) show(o, false);
  for (const auto& o : activeForBonus) show(o, true);
}

void WaveManager::setDifficulty() {
  struct Row {
    int upTo;        // highest level of the row
    int hp, bossHp;  // bossHp 0: unchanged
    float damage, bossDamage;
    int waves, firstWave, maxZombies;
  };
  // Rows must stay in ascending order of upTo, because the first match wins. Level 5 skips the
  // rows for 1 and 3 and takes the one for 6: 100 hit points, damage 7, three waves, the first of
  // 12 zombies.
  static constexpr Row kRows[] = {
      {1, 80, 0, 5, 10, 2, 10, 5},
      {3, 80, 0, 5, 10, 2, 11, 5},
      {6, 100, 160, 7, 10, 3, 12, 6},
      {10, 120, 180, 8, 10, 4, 12, 6},
  };
  for (const Row& r : kRows)
    if (level <= r.upTo) {
      simpleZombieHp = r.hp;
      // The rows with 0 cover levels 1 to 3, where no boss appears; the scene's value simply
      // stays.
      if (r.bossHp) bossHp = r.bossHp;
      simpleZombieDamage = r.damage;
      bossDamage = r.bossDamage;
      num_Waves = r.waves;
      num_zombies_first_wave = r.firstWave;
      max_zombies = r.maxZombies;
      return;
    }
  // Levels above 10 have no row. The upper bound of a draw is exclusive, so a boss gets 200 to 249
  // hit points and the first wave 12 to 14 zombies.
  simpleZombieHp = 180;
  bossHp = random().range(200, 250);
  simpleZombieDamage = 10;
  bossDamage = 12;
  num_Waves = 4;
  num_zombies_first_wave = random().range(12, 15);
  max_zombies = 6;
}

// "left/size" on the HUD. Bonus sessions count no waves, so their label is left alone.
void WaveManager::updateCountLabel() {
  if (levelType == LevelType::Bonus) return;
  if (ZombieUIManager* hud = ZombieUIManager::instance.get())
    hud->setZombieCount(std::to_string(zombiesLeft_currWave) + "/" + std::to_string(num_zombies_first_wave));
}

// Returns null when the template does not build, with nothing counted or watched. The wave and
// bonus counters are left to the callers.
engine::GameObject* WaveManager::spawnZombie(const engine::TemplateRef& tpl, const engine::Vec3& at,
                                             const engine::Quat& rot, int hp) {
  engine::GameObject* z = engine::instantiate(world(), tpl, at, rot);
  if (!z) return nullptr;
  ++spawnedInSession;
  // A bonus session ends by its countdown, so a stuck zombie cannot hold it up and needs no
  // watching.
  if (levelType != LevelType::Bonus) watched_.push_back({z, at});
  // The zombie's DamageManager sits on its root and takes its hit points by name.
  z->sendMessage("SetHitPoints", hp);
  return z;
}

// Spawns at most one ordinary zombie per call, plus the boss when its turn comes, then schedules
// itself again. The chain stops when the wave is full; currentWaveZombiesSpawned starts it anew.
void WaveManager::ZombieSpawn() {
  const MissionItems* env = levelType == LevelType::Bonus ? nullptr : environment();
  if (!env || env->zombie_spawnPoints.empty() || zombies.empty()) {
    engine::log::error("session", "cannot spawn: the environment has no spawn points or there are no zombie templates");
    return;
  }
  // The wave is only postponed: nothing is counted, and the same spawn is tried again a second
  // later.
  if (zombies_in_scene >= kMaxZombiesAtOnce) {
    invoke("ZombieSpawn", 1.0f);
    return;
  }
  const auto& points = env->zombie_spawnPoints;
  // An unset entry in the spawn point list yields the world origin.
  auto pointAt = [&](int i) {
    const auto& p = points[static_cast<std::size_t>(i)];
    return p ? p->position() : engine::Vec3(0.0f);
  };
  // max_zombies limits the variety, not the number alive: with 5 and a list of eight templates,
  // only the first five entries are drawn. The order of the list therefore matters.
  const int kinds = std::min<int>(max_zombies, static_cast<int>(zombies.size()));
  const int point = random().range(0, static_cast<int>(points.size()));
  const int kind = random().range(0, kinds);
  // A copy, not a reference: spawnFailed erases matching entries from this same list while it
  // still uses the template.
  const engine::TemplateRef picked = zombies[static_cast<std::size_t>(kind)];
  if (spawnZombie(picked, pointAt(point), engine::Quat(1, 0, 0, 0), simpleZombieHp)) {
    ++total_zombies;
    ++zombies_in_scene;
    ++zombies_spawned;
  } else {
    // It built when the session woke; now it does not (its file changed under the game). A
    // zombie that is not there must not be counted, or the wave would wait for it for good.
    spawnFailed(zombies, picked, "zombie");
    if (zombies.empty()) {
      noZombiesToPlay = true;
      engine::log::error("session", "no zombie template can be built any more: back to the menu");
      if (ZombieUIManager* hud = ZombieUIManager::instance.get()) hud->Home();
      return;
    }
  }

  // The boss follows the fourth zombie and takes a place in the wave, so a wave of 12 is 11
  // ordinary zombies and one boss. Levels 4 to 7 get the first boss in the list; from level 8 it
  // is drawn. The count restarts with each wave, so each wave can bring a boss.
  if (zombies_spawned == 4 && level >= 4 && !zombieBoss.empty()) {
    const int bossKind = level >= 8 ? random().range(0, static_cast<int>(zombieBoss.size())) : 0;
    const int bossPoint = random().range(0, static_cast<int>(points.size()));
    const engine::TemplateRef boss = zombieBoss[static_cast<std::size_t>(bossKind)];
    if (spawnZombie(boss, pointAt(bossPoint), engine::Quat(1, 0, 0, 0), bossHp)) {
      ++total_zombies;
      ++zombies_in_scene;
      ++zombies_spawned;
    } else {
      // The boss's place goes to the next ordinary zombie.
      spawnFailed(zombieBoss, boss, "boss");
    }
  }
  // A failed spawn leaves the count unchanged, so the chain goes on and another template gets the
  // place.
  if (zombies_spawned != num_zombies_first_wave) invoke("ZombieSpawn", random().range(1.7f, 2.7f));
}

void WaveManager::spawnFailed(std::vector<engine::TemplateRef>& list, const engine::TemplateRef& tpl,
                              const char* what) {
  engine::log::error("session", std::string("the ") + what + " template " + tpl.path +
                                    " no longer builds; left out of the waves, nothing counted for it");
  // Removes every entry equal to the template, not just the drawn one, so later draws cannot pick
  // it again.
  std::erase(list, tpl);
}

void WaveManager::BonusZombieSpawn() {
  // The count runs from 0 to 24 before a spawn, which allows 25 zombies in a session.
  if (bonusZombieSpawned > 24 || bonusGameOver) return;
  const auto& points = BonusMission.zombie_spawnPoints;
  if (points.empty() || zombies.empty()) {
    engine::log::error("session", "cannot spawn: the bonus environment has no spawn points or no zombie templates");
    return;
  }
  ++bonusZombieSpawned;
  const int index = random().range(0, static_cast<int>(points.size()));
  // The facing depends on the order of the bonus spawn points: the first two face yaw 0, the third
  // 90, and the fourth and later ones -90 degrees.
  const float yaw = index <= 1 ? 0.0f : index == 2 ? 90.0f : -90.0f;
  // Bonus play draws from the whole list; max_zombies does not apply.
  const int kind = random().range(0, static_cast<int>(zombies.size()));
  const auto& p = points[static_cast<std::size_t>(index)];
  const engine::TemplateRef picked = zombies[static_cast<std::size_t>(kind)];
  if (!spawnZombie(picked, p ? p->position() : engine::Vec3(0.0f), engine::eulerDegrees({0, yaw, 0}), simpleZombieHp)) {
    --bonusZombieSpawned;
    spawnFailed(zombies, picked, "zombie");
  }
}

void WaveManager::watchStuckZombies() {
  constexpr float kEvery = 1.0f;
  watchClock_ += time().deltaTime;
  if (watchClock_ < kEvery) return;
  // The real time since the last check is kept, not a flat second, so long frames do not slow the
  // stuck timers.
  const float elapsed = watchClock_;
  watchClock_ = 0.0f;
  // A zombie that died is switched off at once and destroyed soon after: no longer watched.
  std::erase_if(watched_, [](const Watched& w) { return !w.zombie || !w.zombie->activeInHierarchy(); });
  engine::GameObject* target = player.get();
  const MissionItems* env = environment();
  if (!target || !env || env->zombie_spawnPoints.empty()) return;
  // Removal waits until the loop is over, because it erases from watched_ and would invalidate the
  // iteration.
  std::vector<engine::GameObject*> gone;
  for (Watched& w : watched_) {
    engine::GameObject& z = *w.zombie;
    // Either enough movement or closeness to the player restarts the timer from the present
    // position. The replaced count is kept, so put-backs add up over the zombie's life.
    if (glm::distance(z.position(), w.from) >= kStuckMove ||
        glm::distance(z.position(), target->position()) <= kStuckDistance) {
      w.from = z.position();
      w.seconds = 0.0f;
      continue;
    }
    w.seconds += elapsed;
    if (w.seconds < kStuckSeconds) continue;
    w.seconds = 0.0f;
    // A zombie that never gets going is put back after about 45 and 90 seconds and removed at
    // about 135, when replaced has reached 2.
    if (w.replaced >= kStuckTries) {
      gone.push_back(&z);
      continue;
    }
    // The spawn points lie on the navigation mesh with a way to the player; taken in turn, so
    // the random draws of the session stay as they were.
    const auto& points = env->zombie_spawnPoints;
    // With four points and nothing removed yet, a zombie's first put-back uses point 0 and its
    // second point 1; each removal shifts the start by one.
    const auto& point = points[static_cast<std::size_t>(w.replaced + zombiesRemoved) % points.size()];
    // Counted before the point is tested, so an unset point still brings the zombie closer to
    // removal.
    ++w.replaced;
    engine::log::warn("session", "\"" + z.name() + "\" stood stuck for " + std::to_string(int(kStuckSeconds)) +
                                     " s out of reach; put back on a spawn point");
    if (!point) continue;
    // An active agent is moved through its own warp; the plain position is set only when there is
    // no enabled agent or the warp fails.
    if (auto* agent = z.getComponent<engine::NavMeshAgent>(); agent && agent->enabled()) {
      if (!agent->warp(point->position())) z.setPosition(point->position());
    } else {
      z.setPosition(point->position());
    }
    // The new place becomes the reference, so the jump itself is not taken for walking at the next
    // check.
    w.from = z.position();
  }
  for (engine::GameObject* z : gone) {
    std::erase_if(watched_, [&](const Watched& w) { return w.zombie.get() == z; });
    engine::log::warn("session", "\"" + z->name() + "\" stayed stuck out of reach; removed from the wave, not a kill");
    z->setActive(false);
    world().destroy(z);
    ++zombiesRemoved;
    // Does the same bookkeeping as a death. Without it zombies_in_scene could not reach 0 and the
    // wave would not end. It comes last because it may start the next wave or complete the
    // mission.
    ZombieDied();
  }
}

void WaveManager::update() {
  if (levelType != LevelType::Bonus) {
    if (!noZombiesToPlay) watchStuckZombies();
    return;
  }
  if (bonusGameOver) return;
  bonusTimeLeft -= time().deltaTime;
  // Rounds to the nearest second, so the label already reads 0 during the last half second, while
  // the countdown still runs.
  if (startText) startText->text = std::to_string(static_cast<int>(std::nearbyint(bonusTimeLeft)));
  if (bonusTimeLeft < 0.0f) {
    if (startText) startText->gameObject().setActive(false);
    if (ZombieUIManager* hud = ZombieUIManager::instance.get()) startRoutine(hud->BonusMissionComplete());
    // Makes the ending happen once and also stops further bonus spawns.
    bonusGameOver = true;
  }
}

void WaveManager::ZombieDied() {
  --zombies_in_scene;
  --zombiesLeft_currWave;
  updateCountLabel();
  // Both tests are needed: if 6 of 10 zombies have spawned and all are dead, the scene is empty
  // but the wave is not over. In bonus play zombies_spawned stays 0, so no wave end is found.
  if (zombies_spawned == num_zombies_first_wave && zombies_in_scene == 0) {
    // curr_wave starts at 1, so with num_Waves 2 the first cleared wave starts another and the
    // second completes the mission.
    if (curr_wave < num_Waves)
      currentWaveZombiesSpawned();
    else if (ZombieUIManager* hud = ZombieUIManager::instance.get())
      hud->MissionComplete();
  }
}

// Starts the next wave, once the last zombie of the present one is gone.
void WaveManager::currentWaveZombiesSpawned() {
  ++curr_wave;
  startRoutine(WarningShow());
  zombies_spawned = 0;
  // Despite its name this holds the current wave's size. It grows by 3 to 5 each time: a first
  // wave of 12 is followed by one of 15 to 17.
  num_zombies_first_wave += random().range(3, 6);
  zombiesLeft_currWave = num_zombies_first_wave;
  updateCountLabel();
  // Nothing else refills a survival gun, and a wave ends only by kills: without this a long
  // run spends its last round around the eighth wave and the waves stop ending.
  if (levelType == LevelType::Survival)
    if (engine::GameObject* p = player.get()) p->sendMessage("SurvivalResupply");
  // The warning shows after 2 seconds, which leaves about 3 before the first zombie.
  invoke("ZombieSpawn", 5.0f);
}

engine::Routine WaveManager::WarningShow() {
  co_await engine::wait(2.0f);
  // The HUD is looked up after the wait, so one that has gone in the meantime is not used.
  if (ZombieUIManager* hud = ZombieUIManager::instance.get()) hud->WarningShow();
}

void WaveManager::SlowTime() {
  isSlow = true;
  world().time().timeScale = 0.2f;
  // The fixed step shrinks by the same factor as the time scale, to 0.004, so there are still
  // about 50 fixed steps per real second. Both values are absolute, so a second call slows nothing
  // further.
  world().time().fixedDeltaTime = 0.2f * 0.02f;
}

}  // namespace game
