#pragma once
// The events of a boss's animations: its blow (which also shakes the phone) and the end of
// an animated death. Sits next to the boss's Animator.
#include "engine/scene/behaviour.h"

namespace game {

class Brute : public engine::Behaviour {
 public:
  void MobileShake();
  // Destroys the object this behaviour is on.
  void Destroyer();
};

}  // namespace game
