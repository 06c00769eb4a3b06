#include "game/state/button_click.h"

#include "engine/audio/audio_source.h"
#include "engine/scene/world.h"

namespace game {

void playButtonClick() {
  engine::World* world = engine::World::current();
  if (!world) return;
  engine::GameObject* click = world->find("ButtonClick");
  if (!click) return;
  // The click keeps the clip and settings the scene gave its source.
  if (auto* source = click->getComponent<engine::AudioSource>()) source->play();
}

}  // namespace game
