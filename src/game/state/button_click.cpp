#include "game/state/button_click.h"

#include "engine/scene/world.h"

namespace game {

void playButtonClick() {
  engine::World* world = engine::World::current();
  if (!world) return;
  engine::GameObject* click = world->find("ButtonClick");
  if (!click) return;
  // The click object's sound component answers "Play"; without one the click is silent.
  click->sendMessage("Play");
}

}  // namespace game
