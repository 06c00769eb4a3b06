#pragma once
// A zombie's hit points and damage entry. Until the zombies' own damage and death land this
// holds the hit points the wave system gives each zombie.
#include "engine/scene/behaviour.h"

namespace game {

class DamageManager : public engine::Behaviour {
 public:
  int hp = 100;
};

}  // namespace game
