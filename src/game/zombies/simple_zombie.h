#pragma once
// The blow of an ordinary zombie, raised by its attack animation at the moment the arm lands.
// Sits next to the zombie's Animator.
#include "engine/scene/behaviour.h"

namespace game {

class SimpleZombie : public engine::Behaviour {
 public:
  void PlayerDamage();
};

}  // namespace game
