/*
 * Registers PlayerDamage under its name and forwards each call to zombieBlow with false.
 */
#include "game/zombies/simple_zombie.h"

#include "engine/scene/registry.h"
#include "game/zombies/enemy.h"

namespace game {

ROTLINE_BEHAVIOUR(SimpleZombie) { t.method("PlayerDamage", &SimpleZombie::PlayerDamage); }

void SimpleZombie::PlayerDamage() { zombieBlow(*this, false); }

}  // namespace game
