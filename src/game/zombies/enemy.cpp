/*
 * Runs a zombie from its spawn to its death. After start has found the player and the components,
 * update switches between chase and attack by distance and turns the zombie, while onAnimatorMove
 * applies the steps of the animation. Damage comes in through GotHit once DamageManager has
 * lowered hp, and leads to a flinch or to Dead. Dead raises dead_, which from then on stops
 * update, root motion, further hits and the blows sent through zombieBlow.
 */
#include "game/zombies/enemy.h"

#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/nav/navigation.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/player/find_player.h"
#include "game/player/player_controller.h"
#include "game/session/zombie_ui_manager.h"
#include "game/state/achievements.h"
#include "game/state/game_configuration.h"
#include "game/state/sound_manager.h"
#include "game/zombies/damage_manager.h"

namespace game {

ROTLINE_BEHAVIOUR(Enemy) {
  t.field("Player", &Enemy::Player);
  t.field("walkingZombie", &Enemy::walkingZombie);
  t.field("runningZombie", &Enemy::runningZombie);
  t.field("bruteBoss", &Enemy::bruteBoss);
  t.field("pilotBoss", &Enemy::pilotBoss);
  t.field("secondAnim", &Enemy::secondAnim);
  t.field("thirdAnim", &Enemy::thirdAnim);
  t.field("initialWaitTime", &Enemy::initialWaitTime).range(0, 60);
  t.field("lookPlayer", &Enemy::lookPlayer);
  // start hands this name and the next to invoke as strings, so a renamed method has to be changed
  // there as well.
  t.method("applyRoot", &Enemy::applyRoot);
  t.method("applyBonusRoot", &Enemy::applyBonusRoot);
  t.method("CallGameComplete", &Enemy::CallGameComplete);
}

namespace {

constexpr const char* kTag = "zombie";

// Counters are raised by a read, an addition and a write.
void raiseCounter(const char* key) { GameKeys::SetIntegerGameKeyValue(key, GameKeys::GetIntegerGameKeyValue(key) + 1); }

float flatLength(const engine::Vec3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

// The angle is measured from +z towards +x: a direction of (1, 0, 0) gives a turn of 90 degrees
// about the y axis.
engine::Quat yawTowards(const engine::Vec3& dir) {
  return glm::angleAxis(std::atan2(dir.x, dir.z), engine::Vec3(0, 1, 0));
}

}  // namespace

void Enemy::start() {
  levelType_ = levelTypeFromKey(GameConfiguration::GetIntegerGameKeyValue(GameConfiguration::gameLevelTypeKey));
  if (!Player) Player = findPlayer(world()).object;

  agent = gameObject().getComponent<engine::NavMeshAgent>();
  // These flags override the animation numbers and the wait set on the object, and running wins if
  // both are set. With neither flag, the object's own values stay.
  if (runningZombie) {
    secondAnim = 8;
    thirdAnim = 3;
    initialWaitTime = 2.3f;
  } else if (walkingZombie) {
    secondAnim = 0;
    thirdAnim = 3;
    initialWaitTime = 1.3f;
  }
  animator = gameObject().getComponentInChildren<engine::Animator>();
  if (!agent)
    engine::log::warn(kTag, "\"" + gameObject().name() + "\" has no navigation agent; it cannot find its way");
  if (!animator) engine::log::warn(kTag, "\"" + gameObject().name() + "\" has no animator; it will not move");

  startRoutine(chaseRoutine());
  invoke(levelType_ == LevelType::Bonus ? "applyBonusRoot" : "applyRoot", 0.0f);
}

engine::Routine Enemy::chaseRoutine() {
  co_await engine::wait(initialWaitTime);
  // Read after the wait, since the player's object may have gone in the meantime.
  engine::GameObject* player = Player.get();
  // A zombie already swinging at the player keeps swinging: renewing the chase here would
  // leave it walking into the player with its attack flag still up, never striking.
  if (!player || attacking) co_return;
  if (agent) agent->setDestination(player->position());
  setAnimState(secondAnim);
}

void Enemy::applyRoot() { switchToRootMotion(true); }
void Enemy::applyBonusRoot() { switchToRootMotion(false); }

// The agent's speed goes to 0 so that only the animation's steps carry the zombie. With facePlayer
// false, update neither turns it nor renews its path on each frame.
void Enemy::switchToRootMotion(bool facePlayer) {
  if (agent) agent->speed = 0.0f;
  if (animator) animator->applyRootMotion = true;
  lookPlayer = facePlayer;
}

void Enemy::update() {
  if (dead_) return;
  engine::GameObject* player = Player.get();
  if (!player) return;
  const float d = glm::distance(gameObject().position(), player->position());
  // The attack starts once on coming into range, and the attacking flag keeps later frames from
  // restarting it. At a distance of 3 a brute strikes (range 4), while any other zombie keeps
  // chasing (range 2).
  if (d < attackRange()) {
    if (!attacking) attack();
  } else if (walking) {
    // Here walking means that the chase is due to resume: attack raises it and this branch clears
    // it, so the chase animation is set once for each return to the chase.
    attacking = false;
    if (agent) agent->setDestination(player->position());
    setAnimState(secondAnim);
    walking = false;
  }
  // While chasing, the path follows the player wherever they go; the agent budgets the searches.
  if (lookPlayer && !attacking && agent) agent->setDestination(player->position());
  if (lookPlayer) face(*player);
}

void Enemy::attack() {
  setAnimState(thirdAnim);
  // Its own position as the destination ends the walk, so the agent does not pull towards the
  // player during the swing.
  if (agent) agent->setDestination(gameObject().position());
  walking = true;
  attacking = true;
}

void Enemy::face(engine::GameObject& player) {
  const engine::Vec3 eyes = player.children().empty() ? player.position() : player.children().front()->position();
  if (!attacking && agent && agent->hasPath()) {
    const engine::Navigation* nav = world().findSystem<engine::Navigation>();
    if (nav && nav->mesh()) {
      // The ray runs over the navigation mesh. With no path, no mesh or no valid ray, the zombie
      // falls back to facing the player directly.
      const engine::NavRaycastHit line = nav->raycast(gameObject().position(), player.position());
      const engine::Vec3 heading = agent->desiredVelocity();
      // Something is in between: go by the path, turning as fast as the agent may.
      if (line.valid && line.hit && flatLength(heading) > 1e-4f) {
        faceTowards(gameObject().position() + heading);
        return;
      }
    }
  }
  // Only the heading counts, so height is dropped and the zombie stays upright. This turn is made
  // at once, unlike the limited one in faceTowards. When both stand on the same spot there is no
  // direction, and the old heading stays.
  engine::Vec3 dir = eyes - gameObject().position();
  dir.y = 0.0f;
  if (flatLength(dir) > 1e-4f) gameObject().setRotation(yawTowards(dir));
}

void Enemy::faceTowards(const engine::Vec3& target) {
  engine::GameObject& self = gameObject();
  engine::Vec3 dir = target - self.position();
  dir.y = 0.0f;
  if (flatLength(dir) < 1e-4f) return;
  const engine::Vec3 fwd = self.forward();
  const float current = std::atan2(fwd.x, fwd.z) * engine::kRadToDeg;
  const float wanted = std::atan2(dir.x, dir.z) * engine::kRadToDeg;
  // Degrees allowed in this frame: an angular speed of 120 and a frame of 0.02 s allow 2.4.
  const float maxTurn = (agent ? agent->angularSpeed : 360.0f) * time().deltaTime;
  // Headings run from -180 to 180, so a plain subtraction will not do: from 170 to -170 it gives
  // -340, where the short way round is 20.
  const float turn = std::clamp(engine::deltaAngle(current, wanted), -maxTurn, maxTurn);
  self.setRotation(glm::angleAxis((current + turn) * engine::kDegToRad, engine::Vec3(0, 1, 0)));
}

void Enemy::setAnimState(int value) {
  if (animator) animator->setInteger("animState", value);
}

DamageManager* Enemy::damageManager() const { return gameObject().getComponent<DamageManager>(); }

void Enemy::onAnimatorMove(engine::Vec3 deltaPosition, engine::Quat deltaRotation) {
  if (dead_) return;
  engine::GameObject& self = gameObject();
  // The agent steps after the animation and pulls this move back onto the walkable area.
  self.setPosition(self.position() + deltaPosition);
  // Multiplying from the left applies the turn about the world's axes; a frame without any turn
  // leaves the rotation alone.
  if (deltaRotation != engine::Quat(1, 0, 0, 0)) self.setRotation(deltaRotation * self.rotation());
}

// Relies on hp being lowered already. Without a DamageManager the zombie can flinch here but not
// die.
void Enemy::GotHit(engine::Vec3 pos, bool isHeadshot, bool isRocket) {
  hitPos = pos;
  if (dead_) return;
  DamageManager* dm = damageManager();
  if (dm && dm->hp <= 0) {
    // A bonus round is over when its countdown ends: kills after that count for nothing, so the
    // HUD's count stays the one the panel pays for.
    if (WaveManager* wm = WaveManager::instance.get(); wm && !(levelType_ == LevelType::Bonus && wm->bonusGameOver)) {
      ++wm->zombiesKilled;
      if (ZombieUIManager* hud = ZombieUIManager::instance.get(); hud && hud->zombiesKilled_txt)
        hud->zombiesKilled_txt->text = std::to_string(wm->zombiesKilled);
      if (levelType_ == LevelType::Bonus) {
        // The kill frees a place among the spawned bonus zombies and is added to the round's
        // total.
        --wm->bonusZombieSpawned;
        ++wm->total_zombies;
      }
    }
    // Outside the block above on purpose: a kill that no longer counts must still remove the
    // zombie.
    Dead(isHeadshot, isRocket);
    return;
  }
  if (!isBoss()) {
    // The flag stays up until HitOff::HitBoolOff clears it. Bosses never get here, so hits do not
    // interrupt them.
    if (animator) animator->setBool("Hit", true);
    if (agent) agent->speed = 0.0f;
  }
}

void Enemy::Dead(bool isHeadshot, bool /*isRocket*/) {
  if (dead_) return;
  // Raised before anything else, so that nothing called below can count the same death twice.
  dead_ = true;
  if (agent) agent->speed = 0.0f;
  // A chase still waiting in chaseRoutine would otherwise give the dead zombie a new destination
  // and animation.
  stopAllRoutines();
  if (WaveManager* wm = WaveManager::instance.get()) wm->ZombieDied();
  raiseCounter(Achievements::zombiesKilledKey);
  DamageManager* dm = damageManager();
  if (!isHeadshot) {
    if (dm) dm->RagdollDie(false);
  } else if (!dm || !dm->isDead) {
    raiseCounter(Achievements::headshotCountKey);
    if (ZombieUIManager* hud = ZombieUIManager::instance.get(); hud && hud->hdshot_img)
      hud->hdshot_img->setActive(true);
    if (WaveManager* wm = WaveManager::instance.get(); wm && wm->headshotSound) wm->headshotSound->play();
    if (dm) {
      dm->RagdollDie(true);
      dm->isDead = true;
    }
  }
  // RagdollDie already asks for removal after 1 s; this later call covers the deaths that did not
  // go through it.
  world().destroy(&gameObject(), 5.0f);
}

void Enemy::CallGameComplete() {
  if (ZombieUIManager* hud = ZombieUIManager::instance.get()) hud->MissionComplete();
}

void zombieBlow(engine::Behaviour& from, bool boss) {
  engine::GameObject& self = from.gameObject();
  // The event may fire on a child that holds the Animator, so the Enemy is looked for up the
  // parents. A dead zombie whose animation still plays neither hurts nor makes a sound.
  const Enemy* enemy = self.getComponentInParent<Enemy>();
  if (enemy && enemy->dead()) return;
  playercontroller* pc = findPlayer(from.world()).body;
  // A complete bonus round can no longer be lost: its zombies strike at nothing.
  if (WaveManager* wm = WaveManager::instance.get(); wm && pc && !wm->bonusGameOver) {
    const engine::Vec3 at = pc->gameObject().position();
    // The direction runs level from zombie to player with length 1. It is left at zero when they
    // are on the same spot, which avoids a division by zero.
    engine::Vec3 along = at - self.position();
    along.y = 0.0f;
    pc->ApplyDamage1({.amount = boss ? wm->bossDamage : wm->simpleZombieDamage,
                      .point = at,
                      .direction = flatLength(along) > 1e-4f ? along / flatLength(along) : engine::Vec3(0.0f),
                      .kind = boss ? HitKind::bossBlow : HitKind::zombieBlow});
  }
  engine::AudioSource* source = self.getComponentInParent<engine::AudioSource>();
  const SoundManager* sounds = SoundManager::instance.get();
  if (source && sounds) {
    // The sound is played even when no damage was dealt, for instance after a completed bonus
    // round.
    source->setClip(sounds->zombieAttack);
    source->loop = false;
    source->play();
  }
}

}  // namespace game
