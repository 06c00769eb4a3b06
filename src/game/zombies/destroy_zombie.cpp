#include "game/zombies/destroy_zombie.h"

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/session/wave_manager.h"

namespace game {

ROTLINE_BEHAVIOUR(DestroyZombie) {}

void DestroyZombie::onTriggerEnter(engine::Collider& other) {
  // A zombie's colliders sit on its bones, under the body on its root that carries the tag.
  engine::GameObject* o = &other.gameObject();
  if (!o->compareTag("Enemy"))
    if (engine::Rigidbody* body = other.attachedRigidbody()) o = &body->gameObject();
  // Each bone enters on its own: the zombie counts once, however many follow before it is gone.
  if (!o->compareTag("Enemy") || !o->alive()) return;
  world().destroy(o);
  if (WaveManager* wm = WaveManager::instance.get()) --wm->bonusZombieSpawned;
}

}  // namespace game
