#pragma once
// A grenade lying in the level: the player walking into its trigger takes it.
#include "engine/physics/physics_events.h"
#include "engine/scene/behaviour.h"

namespace game {

class grenadepickup : public engine::Behaviour, public engine::TriggerListener {
 public:
  void onTriggerEnter(engine::Collider& other) override;

 private:
  bool taken_ = false;  // one grenade even if two of the player's colliders enter in one step
};

}  // namespace game
