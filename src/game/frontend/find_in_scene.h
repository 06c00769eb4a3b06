#pragma once
// The first live behaviour of a kind in the scene, switched on or not: the top bar is
// switched off on the screens that hide it, and still has to hear a redraw.
#include "engine/scene/world.h"

namespace game {

template <class T>
T* findInScene(const engine::World& world) {
  for (engine::GameObject* o : world.objects())
    if (o->alive())
      if (T* c = o->getComponent<T>()) return c;
  return nullptr;
}

}  // namespace game
