/*
 * Adds one grenade to the inventory of the player who enters the trigger, then removes the pickup.
 */
#include "game/weapons/grenade_pickup.h"

#include "engine/physics/collider.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/player/find_player.h"
#include "game/weapons/weapon_selector.h"

namespace game {

ROTLINE_BEHAVIOUR(grenadepickup) {}

void grenadepickup::onTriggerEnter(engine::Collider& other) {
  if (taken_ || other.gameObject().tag() != "Player") return;
  weaponselector* inventory = other.gameObject().getComponentInParent<weaponselector>();
  // The scene's player is the fallback when no inventory sits above the tagged collider.
  if (!inventory)
    if (engine::GameObject* player = findPlayer(world()).object) inventory = player->getComponent<weaponselector>();
  if (!inventory) return;
  // Set only once an inventory is found, so a failed touch leaves the pickup usable.
  taken_ = true;
  inventory->grenade += 1;
  inventory->playSwithSound();
  world().destroy(&gameObject());
}

}  // namespace game
