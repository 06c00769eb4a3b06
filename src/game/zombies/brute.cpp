/*
 * Gives animations two methods to call by name: a boss's blow, which vibrates the phone and then
 * strikes through zombieBlow, and removal of its own object.
 */
#include "game/zombies/brute.h"

#include "engine/core/services.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/zombies/enemy.h"

namespace game {

ROTLINE_BEHAVIOUR(Brute) {
  t.method("MobileShake", &Brute::MobileShake);
  t.method("Destroyer", &Brute::Destroyer);
}

void Brute::MobileShake() {
  engine::services::vibrate();
  zombieBlow(*this, true);
}

void Brute::Destroyer() { world().destroy(&gameObject()); }

}  // namespace game
