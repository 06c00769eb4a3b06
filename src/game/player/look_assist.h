#pragma once
// The look's hook for aim assist. The assist needs the zombies, which the player module may not
// see, so it lives above them (game/weapons/aim_assist.h) and sets `compute` here; the two look
// behaviours ask for the frame's assist before they apply their input. Without a hook, or
// when the assist has nothing to say, the look runs exactly as it would without one.
#include <cstdint>
#include <functional>

#include "engine/scene/system.h"

namespace engine {
class World;
}

namespace game {

struct LookAssist {
  bool active = false;      // false: leave the look alone
  float speedScale = 1.0f;  // what the look input is multiplied by (below 1 near a head)
  float yaw = 0.0f;         // degrees added to the turn this frame, positive to the right
  float pitch = 0.0f;       // degrees added to the tilt this frame, positive up
};

class LookAssistHook final : public engine::System {
 public:
  explicit LookAssistHook(engine::World& world) : world_(world) {}
  std::function<LookAssist()> compute;
  // The frame's assist, worked out once per frame however many ask.
  LookAssist current();

 private:
  engine::World& world_;
  std::int64_t frame_ = -1;
  LookAssist cached_;
};

}  // namespace game
