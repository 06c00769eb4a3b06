/*
 * Settles on the object first and then reads both look controls from it, so an object found by its
 * tag alone still yields them while body stays null.
 */
#include "game/player/find_player.h"

#include "engine/scene/world.h"
#include "game/player/camera_rotate.h"
#include "game/player/player_controller.h"
#include "game/player/player_rotate.h"

namespace game {

PlayerParts findPlayer(const engine::World& world) {
  PlayerParts p;
  if (playercontroller* body = world.findObjectOfType<playercontroller>()) {
    p.body = body;
    p.object = &body->gameObject();
  } else {
    const auto tagged = world.findWithTag("Player");
    if (tagged.empty()) return p;
    p.object = tagged.front();
  }
  p.yawLook = p.object->getComponent<playerrotate>();
  p.pitchLook = p.object->getComponentInChildren<camerarotate>();
  return p;
}

}  // namespace game
