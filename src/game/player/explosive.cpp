/*
 * Runs a charge that blows up when its hit points run out, pushing and hurting what is in reach.
 * Damage() only lowers the number; the blast comes from update(), which also lets the grenade
 * button set the points to zero and so use the same path. grenadeBarrel decides what follows: a
 * grenade refills its points and can go off again, while a barrel is destroyed for good.
 */
#include "game/player/explosive.h"

#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/world.h"
#include "engine/ui/graphic.h"
#include "game/player/explosion_force.h"
#include "game/session/damage_manager.h"
#include "game/session/zombie_ui_manager.h"
#include "game/state/achievements.h"
#include "game/state/game_configuration.h"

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

// Several hits before the next update() still make one blast: 10 points less 25 and 5 is -20, and
// the test there is for zero or below.
void explosive::Damage(float damage) { hitpoints -= damage; }

void explosive::WaitOver() { waitOver = true; }

void explosive::SetGrenadeBarrel(bool on) { grenadeBarrel = on; }

void explosive::update() {
  if (gone_) return;
  if (hitpoints <= 0.0f) explode();
  if (gone_) return;
  // The grenade button: the blast goes off on the next frame.
  if (!grenadeBarrel || !waitOver || !world().system<engine::Input>().getKey(engine::Key::K)) return;
  const int stock = GameConfiguration::GetIntegerGameKeyValue(GameConfiguration::gameGrenadeKey);
  if (stock <= 0) return;
  // getKey() stays true while the key is held, so this flag keeps one press from spending stock
  // every frame until WaitOver() sets it again.
  waitOver = false;
  hitpoints = 0.0f;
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

  // Every part is gathered before any is hurt: a zombie that dies is swapped for its ragdoll
  // at once, which changes what the overlap saw. One blow per rigid-body part, so a zombie
  // with several parts in reach takes several.
  struct Part {
    // Handles, not pointers: an earlier blow may remove a later part, whose get() then gives null
    // and is skipped.
    engine::Handle<engine::Rigidbody> body;
    engine::Handle<DamageManager> zombie;
  };
  std::vector<Part> parts;
  for (engine::Collider* c : engine::physics(world()).overlapSphere(at, radius)) {
    if (!c) continue;
    engine::Rigidbody* body = c->attachedRigidbody();
    if (!body) continue;
    // The manager is looked for from the collider upward; a body without one is pushed but not
    // hurt.
    parts.push_back({body, c->gameObject().getComponentInParent<DamageManager>()});
  }
  for (const Part& p : parts) {
    if (engine::Rigidbody* body = p.body.get()) body->addExplosionForce(power, at, radius, kBlastLift);
    if (DamageManager* zombie = p.zombie.get()) zombie->ApplyDamage(kBlastDamage, engine::Vec3(0.0f), true, false);
  }

  if (grenadeBarrel) {
    Achievements::SetIntegerGameKeyValue(Achievements::grenadeCountKey,
                                         Achievements::GetIntegerGameKeyValue(Achievements::grenadeCountKey) + 1);
    // Left at zero or below, the next update() would set it off again.
    hitpoints = kFullHitpoints;
  } else {
    Achievements::SetIntegerGameKeyValue(Achievements::barrelCountKey,
                                         Achievements::GetIntegerGameKeyValue(Achievements::barrelCountKey) + 1);
    // The points stay at or below zero here, so this flag is what stops a second blast if update()
    // runs again before the object is gone.
    gone_ = true;
    world().destroy(&self);
  }
}

}  // namespace game
