#pragma once
// A zombie's mind: it drives the zombie's animator and navigation agent so that it walks or
// runs at the player, strikes when close, flinches when hit, and on death does the session's
// bookkeeping before handing the body to the ragdoll death of its DamageManager.
//
// Movement comes from the animations' root motion (the agent's own speed is 0 once the
// zombie is up); the agent plans the way to the player and keeps every step on the walkable
// area. In stage and survival sessions the zombie faces the player when nothing stands in
// between, and otherwise the next corner of its path, so it goes round walls instead of
// pressing into them. Bonus zombies keep the heading they were spawned with.
#include "engine/anim/animation_system.h"
#include "engine/anim/animator.h"
#include "engine/core/math.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/object.h"
#include "engine/scene/routine.h"
#include "game/session/wave_manager.h"

namespace game {

class DamageManager;

class Enemy : public engine::Behaviour, public engine::RootMotionReceiver {
 public:
  // How close the player must be for a strike; a brute swings from farther away.
  static constexpr float kAttackRange = 2.0f;
  static constexpr float kBruteAttackRange = 4.0f;

  engine::Handle<engine::GameObject> Player;  // found at start when not set
  bool walkingZombie = false;
  bool runningZombie = false;
  bool bruteBoss = false;
  bool pilotBoss = false;
  int secondAnim = 7;  // "animState" while chasing
  int thirdAnim = 3;   // "animState" while attacking
  float initialWaitTime = 2.3f;
  bool walking = true;
  bool attacking = false;
  bool lookPlayer = false;
  engine::Vec3 hitPos{0.0f};
  engine::Handle<engine::NavMeshAgent> agent;
  engine::Handle<engine::Animator> animator;

  void start() override;
  void update() override;

  // After DamageManager has taken the damage off: kills at 0 hit points or below, else flinches.
  void GotHit(engine::Vec3 pos, bool isHeadshot, bool isRocket);
  void Dead(bool isHeadshot, bool isRocket);
  void applyRoot();
  void applyBonusRoot();
  void CallGameComplete();

  void onAnimatorMove(engine::Vec3 deltaPosition, engine::Quat deltaRotation) override;

  bool isBoss() const { return bruteBoss || pilotBoss; }
  bool dead() const { return dead_; }

 private:
  engine::Routine chaseRoutine();
  void switchToRootMotion(bool facePlayer);
  float attackRange() const { return bruteBoss ? kBruteAttackRange : kAttackRange; }
  void attack();
  void face(engine::GameObject& player);
  void faceTowards(const engine::Vec3& target);
  void setAnimState(int value);
  DamageManager* damageManager() const;

  LevelType levelType_ = LevelType::Stage;
  bool dead_ = false;
};

// The blow of whichever zombie the animation event fired on: the damage entry of the player,
// then the attack sound on the nearest audio source of the striking object or its parents.
void zombieBlow(engine::Behaviour& from, bool boss);

}  // namespace game
