/*
 * Ties a ladder's trigger volume to the player's climbing state. The start check decides once
 * whether the ladder is usable; after that each contact writes the climb direction, facing and
 * nearest line point straight into the playercontroller, which reads them in its own update while
 * climbladder is set. Leaving the volume clears only that flag.
 */
#include "game/player/ladder.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/player/player_controller.h"

namespace game {

ROTLINE_BEHAVIOUR(Ladder) {
  t.field("ladderTop", &Ladder::ladderTop);
  t.field("ladderBottom", &Ladder::ladderBottom);
}

void Ladder::start() {
  usable_ = false;
  if (!ladderTop || !ladderBottom) {
    engine::log::error("player", "Ladder on \"" + gameObject().path() +
                                     "\" needs both ladderTop and ladderBottom: nobody can climb it");
    return;
  }
  const engine::Vec3 d = ladderTop->position() - ladderBottom->position();
  // Contacts divide by this height difference, so level ends are refused. The negated test refuses
  // a not-a-number height too.
  if (!(std::abs(d.y) > 1.0e-4f)) {
    engine::log::error("player", "Ladder on \"" + gameObject().path() +
                                     "\": ladderTop is not above or below ladderBottom: nobody can climb it");
    return;
  }
  direction = glm::normalize(d);
  usable_ = true;
}

void Ladder::onTriggerStay(engine::Collider& other) {
  if (!usable_ || !ladderTop || !ladderBottom || other.tag() != "Player") return;
  playercontroller* player = other.gameObject().getComponentInParent<playercontroller>();
  if (!player) return;
  const engine::Vec3 top = ladderTop->position();
  const engine::Vec3 bottom = ladderBottom->position();
  ControllerY = other.gameObject().position().y;
  delta = top - bottom;
  lengthDiagonal = std::sqrt(delta.x * delta.x + delta.z * delta.z);
  // A vertical ladder has no ground length to divide by; its line stands over the bottom end.
  if (lengthDiagonal == 0.0f) {
    wantedX = bottom.x;
    wantedZ = bottom.z;
  } else {
    // How far along the ground the line has come at the climber's height.
    lengthB = lengthDiagonal * (ControllerY - bottom.y) / (top.y - bottom.y);
    // With delta (3, 10, 4) and a climber 2 above the bottom, lengthDiagonal is 5 and lengthB 1,
    // giving offsets 0.6 and 0.8.
    wantedX = bottom.x + delta.x * lengthB / lengthDiagonal;
    wantedZ = bottom.z + delta.z * lengthB / lengthDiagonal;
  }
  wantedLadderposition = engine::Vec3(wantedX, ControllerY, wantedZ);
  player->climbdirection = direction;
  player->climbladder = true;
  player->ladderposition = wantedLadderposition;
  player->ladderforward = -gameObject().forward();
}

void Ladder::onTriggerExit(engine::Collider& other) {
  if (other.tag() != "Player") return;
  if (playercontroller* player = other.gameObject().getComponentInParent<playercontroller>())
    player->climbladder = false;
}

}  // namespace game
