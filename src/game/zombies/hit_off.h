#pragma once
// The end of a zombie's flinch: the hit animation's last event clears "Hit" on the Animator
// of this object.
#include "engine/scene/behaviour.h"

namespace game {

class HitOff : public engine::Behaviour {
 public:
  void HitBoolOff();
};

}  // namespace game
