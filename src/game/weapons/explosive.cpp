/*
 * Turns lost hitpoints into an explosion: Damage and the grenade button merely lower hitpoints,
 * and update calls explode once they reach zero. explode spawns the debris and the effect, runs
 * the shared blast, then either refills a grenade charge or removes a barrel. Two flags prevent
 * repeats: gone_ for a barrel awaiting removal and waitOver for a charge that is rearming.
 */
#include "game/weapons/explosive.h"

#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/world.h"
#include "engine/ui/graphic.h"
#include "game/session/zombie_ui_manager.h"
#include "game/state/achievements.h"
#include "game/state/game_configuration.h"
#include "game/weapons/explosion_force.h"
#include "game/weapons/projectile.h"

namespace game {

ROTLINE_BEHAVIOUR(explosive) {
  t.field("waitOver", &explosive::waitOver);
  t.field("grenadeBarrel", &explosive::grenadeBarrel);
  t.field("hitpoints", &explosive::hitpoints).range(-1000000, 1000000);
  t.field("spawnobject", &explosive::spawnobject);
  t.field("explosion", &explosive::explosion);
  t.field("radius", &explosive::radius).range(0, 1000);
  t.field("power", &explosive::power).range(0, 1000000);
  t.method("Damage", &explosive::Damage);
  t.method("WaitOver", &explosive::WaitOver);
  t.method("SetGrenadeBarrel", &explosive::SetGrenadeBarrel);
}

// Nothing explodes here, so hits within one frame add up to one blast, and a chain of barrels runs
// through their updates instead of nested calls. A default barrel hit for 150 goes from 50 to -100
// and blows up in its next update.
void explosive::Damage(float damage) { hitpoints -= damage; }

void explosive::WaitOver() { waitOver = true; }

void explosive::SetGrenadeBarrel(bool on) { grenadeBarrel = on; }

void explosive::update() {
  if (gone_) return;
  if (hitpoints <= 0.0f) explode();
  // Asked again because explode may just have removed the barrel.
  if (gone_) return;
  // The grenade button: the blast goes off on the next frame.
  if (!grenadeBarrel || !waitOver || !world().system<engine::Input>().getKey(engine::Key::K)) return;
  const int stock = GameConfiguration::GetIntegerGameKeyValue(GameConfiguration::gameGrenadeKey);
  if (stock <= 0) return;
  waitOver = false;
  hitpoints = 0.0f;
  // The button is ignored until this calls WaitOver 3 seconds later, so a key held down does not
  // spend a grenade every frame.
  invoke("WaitOver", kRearmDelay);
  GameConfiguration::SetIntegerGameKeyValue(GameConfiguration::gameGrenadeKey, stock - 1);
  if (ZombieUIManager* hud = ZombieUIManager::instance.get())
    if (engine::ui::Text* label = hud->grenadeText.get()) label->text = std::to_string(stock - 1);
}

void explosive::explode() {
  engine::GameObject& self = gameObject();
  const engine::Vec3 at = self.position();
  if (!spawnobject.empty()) engine::instantiate(world(), spawnobject, at, self.rotation());
  if (!explosion.empty())
    if (engine::GameObject* effect = engine::instantiate(world(), explosion, at))
      // The effect's own "Damage" would set the charge off again at once.
      for (explosionForce* force : effect->getComponentsInChildren<explosionForce>(true)) force->source = &self;

  // One blow per rigid-body part in reach, so a zombie with several parts takes several.
  blast(world(), {.centre = at,
                  .radius = radius,
                  .power = power,
                  .lift = kBlastLift,
                  .damage = kBlastDamage,
                  .eachPart = true,
                  .spare = &self});

  if (grenadeBarrel) {
    Achievements::SetIntegerGameKeyValue(Achievements::grenadeCountKey,
                                         Achievements::GetIntegerGameKeyValue(Achievements::grenadeCountKey) + 1);
    // Set after the blast, so damage the charge took during it is wiped out.
    hitpoints = kFullHitpoints;
  } else {
    Achievements::SetIntegerGameKeyValue(Achievements::barrelCountKey,
                                         Achievements::GetIntegerGameKeyValue(Achievements::barrelCountKey) + 1);
    // Raised so that update does nothing if it still runs before the removal takes effect.
    gone_ = true;
    world().destroy(&self);
  }
}

}  // namespace game
