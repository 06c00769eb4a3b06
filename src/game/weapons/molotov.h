#pragma once
// The molotov: Fire1 throws a bottle in an arc; where it breaks it leaves a burning patch
// that hurts every zombie standing in it for a few seconds. A bottle is in hand (the clip)
// and the rest are in the bag (the reserve).
#include "engine/physics/physics_events.h"
#include "game/weapons/special_weapon.h"

namespace game {

class molotov : public specialWeapon {
 public:
  engine::TemplateRef projectile;  // the bottle
  float throwSpeed = 14.0f;        // along the view
  float throwLift = 4.0f;          // upward, for the arc
  float releaseDelay = 0.45f;      // into the throw clip
  bool throwing = false;

  molotov() {
    ammo = 4;
    currentammo = 1;
    clipSize = 1;
    reloadTime = 0.5f;
  }

  void update() override;
  void throwBottle();

 protected:
  void onPutAway() override { throwing = false; }

 private:
  engine::Routine throwRoutine();
};

// The thrown bottle: it breaks on the first thing it hits and leaves its fire there, on the
// ground below the break.
class molotovBottle : public engine::Behaviour, public engine::CollisionListener {
 public:
  engine::TemplateRef firePatch;
  float lifetime = 10.0f;

  void awake() override;
  void start() override;
  void onCollisionEnter(const engine::Collision& collision) override;
  bool broken() const { return broken_; }

 private:
  bool broken_ = false;
};

// A burning patch: every tick it hurts each zombie with a collider inside its circle (up to
// its height), then it burns out.
class firePatch : public engine::Behaviour {
 public:
  float radius = 2.5f;
  float height = 2.0f;
  float damage = 20.0f;  // per zombie per tick
  float tick = 0.5f;
  float lifetime = 6.0f;

  void start() override;
  void update() override;
  void burn();

 private:
  double nextBurn_ = 0.0;
};

}  // namespace game
