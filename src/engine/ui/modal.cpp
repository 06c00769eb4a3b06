/*
 * Keeps a per-world count of enabled modals through their enable and disable hooks, and answers
 * whether one is shown or encloses an object.
 */
#include "engine/ui/modal.h"

#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"

namespace engine::ui {

ROTLINE_BEHAVIOUR(Modal) {}

void Modal::onEnable() { ++world().system<ModalState>().shown; }

void Modal::onDisable() {
  int& shown = world().system<ModalState>().shown;
  if (shown > 0) --shown;
}

bool modalShown(const World& world) {
  // A world without a ModalState counts as showing no modal.
  const ModalState* state = world.findSystem<ModalState>();
  return state && state->shown > 0;
}

bool inShownModal(const GameObject& object) {
  for (const GameObject* o = &object; o; o = o->parent())
    if (o->getComponent<Modal>() && o->activeInHierarchy()) return true;
  return false;
}

}  // namespace engine::ui
