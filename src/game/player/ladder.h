#pragma once
// On a ladder's trigger volume: while the player stands in it, feeds the player the point of
// the ladder's line at the player's height, the climbing direction and the facing.
#include "engine/core/math.h"
#include "engine/physics/physics_events.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/object.h"

namespace game {

class Ladder : public engine::Behaviour, public engine::TriggerListener {
 public:
  engine::Handle<engine::GameObject> ladderTop;
  engine::Handle<engine::GameObject> ladderBottom;
  engine::Vec3 direction{0.0f, 1.0f, 0.0f};  // unit vector bottom to top

  // Of the last contact.
  float ControllerY = 0.0f;
  engine::Vec3 delta{0.0f};
  float lengthDiagonal = 0.0f;
  float lengthB = 0.0f;
  float wantedX = 0.0f;
  float wantedZ = 0.0f;
  engine::Vec3 wantedLadderposition{0.0f};

  void start() override;
  void onTriggerStay(engine::Collider& other) override;
  void onTriggerExit(engine::Collider& other) override;

 private:
  bool usable_ = false;
};

}  // namespace game
