#pragma once
// A trigger volume at the edge of the bonus area: a zombie walking into it is removed, not
// killed (no kill is counted, no death bookkeeping), and makes room for the next bonus spawn.
#include "engine/physics/physics_events.h"
#include "engine/scene/behaviour.h"

namespace game {

class DestroyZombie : public engine::Behaviour, public engine::TriggerListener {
 public:
  void onTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
