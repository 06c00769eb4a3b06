#pragma once
// A barrel that blows up when shot, or the player's grenade charge (the same barrel in grenade
// mode). Either way the blast throws every rigid body within its radius outward and hands each
// zombie part it reaches a lethal blow; the explosion effect it leaves then sets off the
// barrels next to it. A barrel is gone after its blast; the charge stays and is set off again
// by the grenade button (the K key), paid for with a stored grenade.
#include "engine/scene/behaviour.h"
#include "engine/scene/field_traits.h"

namespace game {

class explosive : public engine::Behaviour {
 public:
  bool waitOver = true;  // the charge may be set off again
  bool grenadeBarrel = false;
  float hitpoints = 50.0f;
  engine::TemplateRef spawnobject;  // debris, optional
  engine::TemplateRef explosion;    // the effect left at its place
  float radius = 3.0f;
  float power = 100.0f;

  static constexpr float kFullHitpoints = 50.0f;
  static constexpr int kBlastDamage = 1000;
  static constexpr float kBlastLift = 3.0f;
  static constexpr float kRearmDelay = 3.0f;

  void update() override;

  void Damage(float damage);
  void WaitOver();
  void SetGrenadeBarrel(bool on);
  void explode();

 private:
  bool gone_ = false;  // an ordinary barrel after its blast, until it is removed
};

}  // namespace game
